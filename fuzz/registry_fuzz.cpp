// The registry file reader on arbitrary bytes: the file is checked, walked
// through the registry calls (keys, subkeys, values, short buffers), and a
// file that reads is changed once and must read back, with the change.
#include "fuzz_support.h"

#include <cstring>

using namespace vorlane;
using namespace vorlane::fuzz;

namespace {

std::string& RegistryFile() {
  static std::string file = ScratchFile("registry.reg");  // fixed for the process
  return file;
}

// Visits `key`'s values and subkeys down to `depth` levels, at most `budget` keys.
void Walk(HKEY key, int depth, int& budget) {
  for (DWORD i = 0;; ++i) {
    char name[300];
    DWORD nameLength = sizeof name;
    BYTE value[64];  // short on purpose: longer values answer ERROR_MORE_DATA
    DWORD valueSize = sizeof value;
    DWORD type = 0;
    const LSTATUS status = RegEnumValue(key, i, name, &nameLength, nullptr, &type, value, &valueSize);
    if (status == ERROR_NO_MORE_ITEMS || (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)) break;
    if (status == ERROR_SUCCESS) FUZZ_CHECK(valueSize <= sizeof value && nameLength < sizeof name);
    DWORD needed = 0;
    RegQueryValueEx(key, name, nullptr, &type, nullptr, &needed);
  }
  for (DWORD i = 0; depth > 0 && budget > 0; ++i) {
    char name[300];
    DWORD length = sizeof name;
    const LSTATUS status = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    FUZZ_CHECK(length == std::strlen(name));
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      --budget;
      Walk(sub, depth - 1, budget);
      RegCloseKey(sub);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VORLANE_REGISTRY", RegistryFile().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteScratch(RegistryFile(), data, size);
  char problem[512];
  const LSTATUS state = RegistryDescribeProblem(problem, sizeof problem);
  FUZZ_CHECK(state == ERROR_SUCCESS || state == ERROR_BADDB || state == ERROR_CANTREAD);
  HKEY root = nullptr;
  const LSTATUS opened = RegOpenKeyEx(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root);
  FUZZ_CHECK((opened == ERROR_SUCCESS) == (state == ERROR_SUCCESS));
  if (opened != ERROR_SUCCESS) return 0;
  int budget = 200;
  Walk(root, 4, budget);
  RegCloseKey(root);
  // A change to a file that reads is written back in a form that reads.
  HKEY key = nullptr;
  DWORD disposition = 0;
  FUZZ_CHECK(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Fuzz\\Key", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition) == ERROR_SUCCESS);
  static constexpr char kValue[] = "value \"quoted\" \\ and\nlines";
  FUZZ_CHECK(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(kValue), sizeof kValue) == ERROR_SUCCESS);
  RegCloseKey(key);
  FUZZ_CHECK(RegistryDescribeProblem(problem, sizeof problem) == ERROR_SUCCESS);
  FUZZ_CHECK(RegOpenKeyEx(HKEY_CLASSES_ROOT, "fuzz\\KEY", 0, KEY_READ, &key) == ERROR_SUCCESS);
  char back[sizeof kValue];
  DWORD backSize = sizeof back;
  DWORD type = 0;
  FUZZ_CHECK(RegQueryValueEx(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(back), &backSize) == ERROR_SUCCESS);
  FUZZ_CHECK(backSize == sizeof kValue && std::memcmp(back, kValue, sizeof kValue) == 0);
  RegCloseKey(key);
  return 0;
}
