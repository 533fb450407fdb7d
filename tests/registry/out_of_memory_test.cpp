// Allocation failures in the registry, registration and creation: every call
// reports them, and the registry file stays whole.
#include "failing_allocations.h"
#include "registry_fixture.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

TEST(ClassObjectOutOfMemory, CreateInstanceReportsIt) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, reinterpret_cast<void**>(factory.put())),
            S_OK);
  void* out = reinterpret_cast<void*>(0x1);
  FailAllocationAfter(0);
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IVideoTransform, &out);
  ASSERT_TRUE(DisarmAllocationFailure());
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Runs `call` with the n-th allocation failing until it runs through: every
// n up to 64, then every few (a registration makes thousands, each call of
// it writes the file).
template <class Call, class Check>
void EveryAllocationFailing(Call call, Check check) {
  for (long allowed = 0;; allowed += allowed < 64 ? 1 : allowed / 16) {
    FailAllocationAfter(allowed);
    const auto result = call();
    const bool failed = DisarmAllocationFailure();
    check(result, failed);
    if (!failed) break;
    ASSERT_LT(allowed, 100000) << "the call never ran through";
  }
}

TEST_F(RegistryTest, RegistryCallsReportAllocationFailures) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const Snapshot registered = ReadRegistry();
  const std::string before = ReadText();
  HKEY key = nullptr;
  EveryAllocationFailing(
      [&] {
        return RegCreateKeyEx(HKEY_CLASSES_ROOT, "Extra\\Key", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      },
      [&](LSTATUS status, bool failed) {
        EXPECT_EQ(status, failed ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS);
        if (status != ERROR_SUCCESS) return;
        RegCloseKey(key);
        EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "Extra"), ERROR_SUCCESS);
      });
  EXPECT_EQ(ReadRegistry(), registered);

  EveryAllocationFailing([] { return DllUnregisterServer(); },
                         [&](HRESULT hr, bool failed) {
                           if (!failed) EXPECT_EQ(hr, S_OK);
                           else EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
                         });
  EveryAllocationFailing([] { return DllRegisterServer(); },
                         [&](HRESULT hr, bool failed) {
                           if (!failed) EXPECT_EQ(hr, S_OK);
                           else EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
                         });
  EXPECT_EQ(ReadText(), before);
}

}  // namespace
}  // namespace vorlane::test
