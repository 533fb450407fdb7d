// DllRegisterServer and DllUnregisterServer: exactly the module's entries,
// a fresh class key, the CLSID and AppID parents kept, the module's path.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "automation/module.h"
#include "registry_fixture.h"

namespace vorlane::test {
namespace {

const std::string kClsid = "{857BF8AF-401B-4DE6-A096-E14F82131A1F}";
const std::string kLibid = "{AB7817BA-D11B-4E4D-83C0-16E3943C614A}";
const std::string kClassKey = "CLSID\\" + kClsid;

// Everything a registration of the module at `module` writes.
Snapshot Registered(const std::string& module) {
  const std::string library = "TypeLib\\" + kLibid;
  const std::string folder = module.substr(0, module.rfind('/'));
  return {
      {"AppID", {}},
      {"AppID\\" + kLibid, {{"", "Vorlane"}}},
      {"AppID\\Vorlane.DLL", {{"AppID", kLibid}}},
      {"CLSID", {}},
      {kClassKey, {{"", "VideoTransform Object"}, {"AppID", kLibid}}},
      {kClassKey + "\\InprocServer32", {{"", module}, {"ThreadingModel", "apartment"}}},
      {kClassKey + "\\ProgID", {{"", "Vorlane.VideoTransform.1"}}},
      {kClassKey + "\\Programmable", {}},
      {kClassKey + "\\TypeLib", {{"", kLibid}}},
      {kClassKey + "\\VersionIndependentProgID", {{"", "Vorlane.VideoTransform"}}},
      {"TypeLib", {}},
      {library, {}},
      {library + "\\1.0", {{"", "Vorlane 1.0 Type Library"}}},
      {library + "\\1.0\\0", {}},
      {library + "\\1.0\\0\\win64", {{"", module}}},
      {library + "\\1.0\\FLAGS", {{"", "8"}}},  // the library has a disk image
      {library + "\\1.0\\HELPDIR", {{"", folder}}},
      {"Vorlane.VideoTransform", {{"", "VideoTransform Object"}}},
      {"Vorlane.VideoTransform\\CLSID", {{"", kClsid}}},
      {"Vorlane.VideoTransform\\CurVer", {{"", "Vorlane.VideoTransform.1"}}},
      {"Vorlane.VideoTransform.1", {{"", "VideoTransform Object"}}},
      {"Vorlane.VideoTransform.1\\CLSID", {{"", kClsid}}},
  };
}

std::string ThisModule() {
  std::string path;
  EXPECT_EQ(ModuleFilePath(&path), S_OK);
  return path;
}

void AddKey(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RegistrationWritesExactlyTheModulesEntries) {
  EXPECT_EQ(ThisModule(), std::filesystem::canonical("/proc/self/exe").string());
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(ReadRegistry(), Registered(ThisModule()));
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(ReadRegistry(), Registered(ThisModule()));
}

TEST_F(RegistryTest, RegistrationMakesAFreshClassKeyAndRemovalKeepsTheParents) {
  const std::string other = "{00000000-1111-2222-3333-444444444444}";
  for (const std::string& path : {kClassKey + "\\Stale\\Deeper", kClassKey + "\\Programmable\\Old",
                                  "CLSID\\" + other, "AppID\\" + other, std::string("Vorlane.VideoTransform\\Extra")})
    AddKey(path);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  Snapshot expected = Registered(ThisModule());
  expected["CLSID\\" + other];
  expected["AppID\\" + other];
  expected["Vorlane.VideoTransform\\Extra"];
  EXPECT_EQ(ReadRegistry(), expected);

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  const Snapshot remaining = {
      {"AppID", {}}, {"AppID\\" + other, {}}, {"CLSID", {}}, {"CLSID\\" + other, {}}, {"TypeLib", {}}};
  EXPECT_EQ(ReadRegistry(), remaining);
  // Removing what is not there is no error.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(ReadRegistry(), remaining);
}

TEST_F(RegistryTest, RegistrationStopsAtAnUnusableRegistry) {
  std::filesystem::create_directory(file_);
  EXPECT_EQ(DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_CANTREAD));
  EXPECT_EQ(DllUnregisterServer(), HRESULT_FROM_WIN32(ERROR_CANTREAD));
}

using RegisterFunction = HRESULT (*)();

// Registers the shared module loaded from `path`.
HRESULT RegisterModuleAt(const std::filesystem::path& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  if (module == nullptr) return E_FAIL;
  auto registerServer = reinterpret_cast<RegisterFunction>(dlsym(module, "DllRegisterServer"));
  const HRESULT hr = registerServer != nullptr ? registerServer() : E_FAIL;
  dlclose(module);
  return hr;
}

// Registers a copy of the shared module placed at `path`.
HRESULT RegisterCopyAt(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(VORLANE_MODULE_FILE, path, std::filesystem::copy_options::overwrite_existing);
  return RegisterModuleAt(path);
}

TEST_F(RegistryTest, ModulePathIsTheFullPathOfFewerThan260Characters) {
  const std::filesystem::path root = std::filesystem::canonical(folder_);
  const std::string file = "libvorlane.so";
  // root / <folder> / file with exactly `length` characters.
  auto pathOfLength = [&](size_t length) {
    return root / std::string(length - root.string().size() - 2 - file.size(), 'f') / file;
  };
  ASSERT_EQ(RegisterCopyAt(pathOfLength(260)), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(ReadRegistry(), Snapshot{});
  const std::filesystem::path longest = pathOfLength(259);
  ASSERT_EQ(RegisterCopyAt(longest), S_OK);
  EXPECT_EQ(DefaultValue(kClassKey + "\\InprocServer32"), longest.string());

  // Loaded through a symbolic link (as libvorlane.so.1 is), the module
  // registers that path, made absolute and normal.
  const std::filesystem::path real = root / "real" / file;
  const std::filesystem::path link = root / "libvorlane.so.1";
  std::filesystem::create_directories(real.parent_path());
  std::filesystem::copy_file(VORLANE_MODULE_FILE, real);
  std::filesystem::create_symlink(real, link);
  ASSERT_EQ(RegisterModuleAt(root / "real" / ".." / "libvorlane.so.1"), S_OK);
  EXPECT_EQ(DefaultValue(kClassKey + "\\InprocServer32"), link.string());
}

// A copy of the shared module at `module` whose own copy of the type library
// has been taken out.
bool CopyWithoutTypeLib(const std::filesystem::path& module) {
  std::filesystem::create_directories(module.parent_path());
  const std::string strip = "objcopy --remove-section .vorlane_typelib '" + std::string(VORLANE_MODULE_FILE) +
                            "' '" + module.string() + "'";
  return std::system(strip.c_str()) == 0;
}

// The type library the build writes, placed beside `module` as `name`.
void PlaceTypeLibBeside(const std::filesystem::path& module, const std::string& name) {
  std::filesystem::copy_file(std::filesystem::path(VORLANE_MODULE_FILE).parent_path() / "Vorlane.tlb",
                             module.parent_path() / name);
}

TEST_F(RegistryTest, TypeLibIsTakenFromTheModuleOrElseFromVorlaneTlbBesideIt) {
  // A module whose own copy of the library has been taken out.
  const std::filesystem::path root = std::filesystem::canonical(folder_);
  const std::filesystem::path module = root / "bare" / "libvorlane.so";
  ASSERT_TRUE(CopyWithoutTypeLib(module));

  // Without the .tlb, registration writes the module's and the class's entries
  // and stops at the type library.
  EXPECT_EQ(RegisterModuleAt(module), TYPE_E_CANTLOADLIBRARY);
  Snapshot registry = ReadRegistry();
  EXPECT_EQ(registry.count(kClassKey + "\\InprocServer32"), 1u);
  EXPECT_EQ(registry.count("TypeLib"), 0u);

  PlaceTypeLibBeside(module, "Vorlane.tlb");
  EXPECT_EQ(RegisterModuleAt(module), S_OK);
  EXPECT_EQ(DefaultValue("TypeLib\\" + kLibid + "\\1.0\\0\\win64"), module.string());
}

TEST_F(RegistryTest, TypeLibIsAlsoFoundUnderTheModulesBaseNameBesideIt) {
  // A module without its own copy of the library, and the library beside it
  // named after the module: libvorlane.tlb, not Vorlane.tlb.
  const std::filesystem::path root = std::filesystem::canonical(folder_);
  const std::filesystem::path module = root / "named" / "libvorlane.so";
  ASSERT_TRUE(CopyWithoutTypeLib(module));
  PlaceTypeLibBeside(module, "libvorlane.tlb");
  EXPECT_EQ(RegisterModuleAt(module), S_OK);
  EXPECT_EQ(DefaultValue("TypeLib\\" + kLibid + "\\1.0\\0\\win64"), module.string());
}

}  // namespace
}  // namespace vorlane::test
