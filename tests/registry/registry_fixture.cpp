#include "registry_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vorlane::test {

void RegistryTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlane-registry-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  file_ = folder_ / "registry.reg";
  setenv("VORLANE_REGISTRY", file_.c_str(), 1);
}

void RegistryTest::TearDown() {
  unsetenv("VORLANE_REGISTRY");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string RegistryTest::ReadText() const {
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RegistryTest::WriteText(const std::string& text) const {
  std::ofstream(file_, std::ios::binary) << text;
}

namespace {

void ReadKey(HKEY key, const std::string& path, Snapshot& out) {
  if (!path.empty()) out[path];
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    char data[4096];
    DWORD dataSize = sizeof data;
    DWORD type = REG_NONE;
    const LSTATUS status = RegEnumValue(key, i, name, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS) << path;
    EXPECT_EQ(type, REG_SZ);
    out[path][name] = data;
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    const LSTATUS status = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS) << path;
    HKEY subkey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(key, name, 0, KEY_READ, &subkey), ERROR_SUCCESS);
    ReadKey(subkey, path.empty() ? name : path + "\\" + name, out);
    RegCloseKey(subkey);
  }
}

}  // namespace

Snapshot ReadRegistry() {
  Snapshot out;
  ReadKey(HKEY_CLASSES_ROOT, "", out);
  return out;
}

std::string DefaultValue(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char data[4096];
  DWORD size = sizeof data;
  const LSTATUS status = RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(data) : "<missing>";
}

void SetDefaultValue(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

pid_t StartHost(const std::vector<std::string>& args) {
  std::vector<std::string> words = {REGISTRY_HOST_FILE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, REGISTRY_HOST_FILE, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int WaitHost(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vorlane::test
