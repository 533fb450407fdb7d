#include "automation/module.h"

#include <atomic>

#include "vorlane/vorlane.h"

namespace vorlane {
namespace {
std::atomic<long> g_lockCount{0};
}  // namespace

void LockModule() { ++g_lockCount; }
void UnlockModule() { --g_lockCount; }
long ModuleLockCount() { return g_lockCount.load(); }

}  // namespace vorlane

extern "C" HRESULT DllCanUnloadNow() { return vorlane::ModuleLockCount() == 0 ? S_OK : S_FALSE; }
