// The module's lifetime: its load-time entry point, its lock count and
// DllCanUnloadNow, and the path of its own file.
#include "automation/module.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <filesystem>
#include <system_error>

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
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&ModuleFilePath), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  try {
    std::error_code error;
    std::filesystem::path file;
    // The loader lists the program itself without a name.
    if (map->l_name == nullptr || map->l_name[0] == 0) file = std::filesystem::read_symlink("/proc/self/exe", error);
    else file = std::filesystem::absolute(map->l_name, error);
    if (error || file.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *path = file.lexically_normal().string();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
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
