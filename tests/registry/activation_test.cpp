// From a ProgID to a class identifier and from a registered class to an
// object: in a separate host process through the real module, and the
// errors of each step.
#include <dlfcn.h>
#include <spawn.h>

#include <string>

#include "platform/strings.h"
#include "registry_fixture.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

const std::string kClassKey = "CLSID\\{857BF8AF-401B-4DE6-A096-E14F82131A1F}";

TEST_F(RegistryTest, HostProcessCreatesTheObjectByProgId) {
  EXPECT_NE(RunHost({"create"}), 0);  // nothing registered yet
  ASSERT_EQ(RunHost({"register"}), 0);
  EXPECT_EQ(RunHost({"create"}), 0);
  ASSERT_EQ(RunHost({"unregister"}), 0);
  EXPECT_NE(RunHost({"create"}), 0);
}

TEST_F(RegistryTest, ProgIdsLeadToTheClass) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Vorlane.VideoTransform", &clsid), CO_E_CLASSSTRING);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const char16_t* progId : {u"Vorlane.VideoTransform", u"Vorlane.VideoTransform.1", u"VORLANE.videotransform"}) {
    clsid = IID_NULL;
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VideoTransform);
  }
  SetDefaultValue("Broken\\CLSID", "{not a guid}");
  for (const char16_t* progId : {u"Broken", u"", u"Vorlane.VideoTransform\\CLSID", u"CLSID", u"Nothing"})
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  // A registry that cannot be read is not taken for one without the ProgID.
  WriteText("not a registry\n");
  EXPECT_EQ(CLSIDFromProgID(u"Vorlane.VideoTransform", &clsid), HRESULT_FROM_WIN32(ERROR_BADDB));
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            HRESULT_FROM_WIN32(ERROR_BADDB));
  EXPECT_EQ(CLSIDFromProgID(u"Vorlane.VideoTransform", nullptr), E_INVALIDARG);
}

// The path of the file that holds `symbol` (a library without DllGetClassObject).
std::string LibraryOf(void* symbol) {
  Dl_info info{};
  EXPECT_NE(dladdr(symbol, &info), 0);
  return info.dli_fname;
}

TEST_F(RegistryTest, CoCreateInstanceLoadsTheRegisteredModule) {
  IVideoTransform* object = reinterpret_cast<IVideoTransform*>(0x1);
  EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoTransform,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoTransform, nullptr),
            E_POINTER);

  struct Case {
    std::string module;
    HRESULT expected;
  } cases[] = {
      {(folder_ / "no-such-module.so").string(), CO_E_DLLNOTFOUND},
      {LibraryOf(reinterpret_cast<void*>(&posix_spawn)), CO_E_ERRORINDLL},
      {VORLANE_MODULE_FILE, S_OK},
  };
  for (const Case& c : cases) {
    SetDefaultValue(kClassKey + "\\InprocServer32", c.module);
    object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoTransform,
                               reinterpret_cast<void**>(&object)),
              c.expected)
        << c.module;
    EXPECT_EQ(object == nullptr, FAILED(c.expected));
    if (object != nullptr) {
      VARIANT_BOOL mask = VARIANT_TRUE;
      EXPECT_EQ(object->get_UseMask(&mask), S_OK);
      EXPECT_EQ(mask, VARIANT_FALSE);
      object->Release();
    }
  }
  // Only in-process servers exist; the class object's own refusals come back.
  constexpr DWORD kLocalServer = 0x4;
  EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, kLocalServer, IID_IVideoTransform,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_VideoTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                             reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  SetDefaultValue("CLSID\\" + platform::GuidToString(other) + "\\InprocServer32", VORLANE_MODULE_FILE);
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST(GuidStrings, RoundTripAndRejectOtherForms) {
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(CLSID_VideoTransform, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{857BF8AF-401B-4DE6-A096-E14F82131A1F}");
  EXPECT_EQ(StringFromGUID2(CLSID_VideoTransform, text, 38), 0);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VideoTransform);
  EXPECT_EQ(CLSIDFromString(u"{857bf8af-401b-4de6-a096-e14f82131a1f}", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VideoTransform);
  for (const char16_t* bad : {u"", u"857BF8AF-401B-4DE6-A096-E14F82131A1F", u"{857BF8AF-401B-4DE6-A096-E14F82131A1F",
                              u"{857BF8AF-401B-4DE6-A096E-14F82131A1F}", u"{857BF8AG-401B-4DE6-A096-E14F82131A1F}",
                              u"{857BF8AF-401B-4DE6-A096-E14F82131A1F} ", u"{857BF8AF+401B-4DE6-A096-E14F82131A1F}"})
    EXPECT_EQ(CLSIDFromString(bad, &clsid), CO_E_CLASSSTRING) << platform::Utf16ToUtf8(bad);
}

}  // namespace
}  // namespace vorlane::test
