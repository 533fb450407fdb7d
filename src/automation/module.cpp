// The module's lifetime: its load-time entry point, its lock count and
// DllCanUnloadNow, and the path of its own file.
#include "automation/module.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "vorlane/vorlane.h"

namespace vorlane {
namespace {
std::atomic<long> g_lockCount{0};
}  // namespace

void LockModule() { g_lockCount.fetch_add(1); }
void UnlockModule() { g_lockCount.fetch_sub(1); }
long ModuleLockCount() { return g_lockCount.load(); }

HRESULT ModuleFilePath(std::string* path) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFilePath), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == 0)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  try {
    *path = resolved;
  } catch (...) {
    std::free(resolved);
    return E_OUTOFMEMORY;
  }
  std::free(resolved);
  return S_OK;
}

}  // namespace vorlane

extern "C" {

// The module's own set-up when a process loads it and its clean-up when the
// process lets it go.  Everything the module shares (the lock count and the
// guard around the class object's creation) is initialised before any code of
// the module runs, so there is nothing left that could fail here.
VORLANE_API BOOL DllMain(void*, DWORD, void*) { return 1; }

HRESULT DllCanUnloadNow() { return vorlane::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

}  // extern "C"
