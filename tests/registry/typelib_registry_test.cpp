// Type library registration: the TypeLib layout, loading through the
// registry, and the class information that objects serve from it.
#include <filesystem>
#include <string>

#include "automation/module.h"
#include "platform/wide_path.h"
#include "registry_fixture.h"
#include "vorlane/typelib.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

const std::string kLibraryKey = "TypeLib\\{AB7817BA-D11B-4E4D-83C0-16E3943C614A}";

ComPtr<ITypeLib> ModuleLibrary() {
  std::string path;
  EXPECT_EQ(ModuleFilePath(&path), S_OK);
  ComPtr<ITypeLib> library;
  EXPECT_EQ(LoadTypeLib(platform::PathToWide(path).c_str(), library.put()), S_OK);
  return library;
}

GUID LibraryId(ITypeLib* library) {
  TLIBATTR* attr = nullptr;
  EXPECT_EQ(library->GetLibAttr(&attr), S_OK);
  const GUID id = attr->guid;
  library->ReleaseTLibAttr(attr);
  return id;
}

TEST_F(RegistryTest, TypeLibIsRegisteredInTheUsualLayout) {
  ComPtr<ITypeLib> library = ModuleLibrary();
  ASSERT_TRUE(library);
  const std::u16string file = u"/opt/vorlane/lib/libvorlane.so.1";
  ASSERT_EQ(RegisterTypeLib(library.get(), file.c_str(), nullptr), S_OK);
  const std::string version = kLibraryKey + "\\1.0";
  EXPECT_EQ(ReadRegistry(), (Snapshot{{"TypeLib", {}},
                                      {kLibraryKey, {}},
                                      {version, {{"", "Vorlane 1.0 Type Library"}}},
                                      {version + "\\0", {}},
                                      {version + "\\0\\win64", {{"", "/opt/vorlane/lib/libvorlane.so.1"}}},
                                      {version + "\\FLAGS", {{"", "8"}}},
                                      {version + "\\HELPDIR", {{"", "/opt/vorlane/lib"}}}}));

  ASSERT_EQ(UnRegisterTypeLib(LIBID_Vorlane, 1, 0, 0, SYS_WIN64), S_OK);
  EXPECT_EQ(ReadRegistry(), (Snapshot{{"TypeLib", {}}}));
  EXPECT_EQ(UnRegisterTypeLib(LIBID_Vorlane, 1, 0, 0, SYS_WIN64), S_OK);
  EXPECT_EQ(RegisterTypeLib(nullptr, file.c_str(), nullptr), E_INVALIDARG);
  EXPECT_EQ(RegisterTypeLib(library.get(), nullptr, nullptr), E_INVALIDARG);
}

TEST_F(RegistryTest, UnregisteringOneLocaleKeepsTheOthers) {
  ComPtr<ITypeLib> library = ModuleLibrary();
  std::string module;
  ASSERT_EQ(ModuleFilePath(&module), S_OK);
  ASSERT_EQ(RegisterTypeLib(library.get(), platform::PathToWide(module).c_str(), u"/help"), S_OK);
  SetDefaultValue(kLibraryKey + "\\1.0\\409\\win64", module);
  ASSERT_EQ(UnRegisterTypeLib(LIBID_Vorlane, 1, 0, 0, SYS_WIN64), S_OK);
  const Snapshot registry = ReadRegistry();
  EXPECT_EQ(registry.count(kLibraryKey + "\\1.0\\0"), 0u);
  EXPECT_EQ(registry.count(kLibraryKey + "\\1.0\\409\\win64"), 1u);
  EXPECT_EQ(registry.at(kLibraryKey + "\\1.0\\HELPDIR"), (Values{{"", "/help"}}));
}

TEST_F(RegistryTest, LoadRegTypeLibFindsTheBestRegisteredVersion) {
  ComPtr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_Vorlane, 1, 0, 0, library.put()), TYPE_E_LIBNOTREGISTERED);
  EXPECT_FALSE(library);
  EXPECT_EQ(LoadRegTypeLib(LIBID_Vorlane, 1, 0, 0, nullptr), E_INVALIDARG);

  std::string module;
  ASSERT_EQ(ModuleFilePath(&module), S_OK);
  const std::string missing = (folder_ / "missing.so").string();
  // 1.0 names the real library; 1.a (hex) a file that is not there; 2.0
  // another major version.
  SetDefaultValue(kLibraryKey + "\\1.0\\0\\win64", module);
  SetDefaultValue(kLibraryKey + "\\1.a\\0\\win64", missing);
  SetDefaultValue(kLibraryKey + "\\2.0\\0\\win64", missing);
  SetDefaultValue(kLibraryKey + "\\junk\\0\\win64", missing);
  struct Case {
    WORD major, minor;
    LCID lcid;
    HRESULT expected;
  } cases[] = {
      {1, 0, 0, TYPE_E_CANTLOADLIBRARY},      // the highest minor version wins: 1.a
      {1, 10, 0x409, TYPE_E_CANTLOADLIBRARY},  // the locale falls back to neutral
      {1, 11, 0, TYPE_E_LIBNOTREGISTERED},
      {3, 0, 0, TYPE_E_LIBNOTREGISTERED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadRegTypeLib(LIBID_Vorlane, c.major, c.minor, c.lcid, library.put()), c.expected)
        << c.major << "." << c.minor;
    EXPECT_FALSE(library);
  }
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, (kLibraryKey + "\\1.a").c_str()), ERROR_SUCCESS);
  for (const LCID lcid : {0x0u, 0x409u, 0x809u}) {
    ASSERT_EQ(LoadRegTypeLib(LIBID_Vorlane, 1, 0, lcid, library.put()), S_OK);
    EXPECT_EQ(LibraryId(library.get()), LIBID_Vorlane);
  }
  // The exact locale, then its primary language, come before the neutral one.
  SetDefaultValue(kLibraryKey + "\\1.0\\9\\win64", missing);
  EXPECT_EQ(LoadRegTypeLib(LIBID_Vorlane, 1, 0, 0x409, library.put()), TYPE_E_CANTLOADLIBRARY);
  // A registry that cannot be read is not taken for one without the library.
  WriteText("not a registry\n");
  EXPECT_EQ(LoadRegTypeLib(LIBID_Vorlane, 1, 0, 0, library.put()), HRESULT_FROM_WIN32(ERROR_BADDB));
}

TEST_F(RegistryTest, ClassInfoComesFromTheRegisteredLibraryAndIsKept) {
  ComPtr<IVideoTransform> object = NewTransform();
  ComPtr<IProvideClassInfo> provider;
  ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(provider.put())), S_OK);
  EXPECT_EQ(provider->GetClassInfo(nullptr), E_POINTER);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(0x1);
  EXPECT_EQ(provider->GetClassInfo(&info), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(info, nullptr);

  ASSERT_EQ(DllRegisterServer(), S_OK);
  ComPtr<ITypeInfo> first;
  ASSERT_EQ(provider->GetClassInfo(first.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(first->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->guid, CLSID_VideoTransform);
  first->ReleaseTypeAttr(attr);

  // Kept after the first use: the same object again, even once the library
  // is no longer registered; each caller holds a reference of its own.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  ComPtr<ITypeInfo> second;
  ASSERT_EQ(provider->GetClassInfo(second.put()), S_OK);
  EXPECT_EQ(second.get(), first.get());
  first = ComPtr<ITypeInfo>();
  ASSERT_EQ(second->GetTypeAttr(&attr), S_OK);
  second->ReleaseTypeAttr(attr);
}

}  // namespace
}  // namespace vorlane::test
