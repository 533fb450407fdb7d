// Running out of memory at every allocation of the late-binding paths: each
// call reports it (or succeeds) and leaves nothing half made.
#include "failing_allocations.h"
#include "variant_helpers.h"
#include "vorlane/typelib.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

// Runs `call` with the n-th allocation inside its armed part failing, for
// n = 0, 1, ... until the armed part runs through; `check` sees each status.
// `call` receives `armed`, which runs a callable with the failure armed.
template <class Call, class Check>
void AtEveryAllocation(Call call, Check check) {
  for (long n = 0; n < 100000; ++n) {
    bool failed = false;
    const auto armed = [&](auto&& f) {
      FailAllocationAfter(n);
      const HRESULT hr = f();
      failed = DisarmAllocationFailure();
      return hr;
    };
    const HRESULT hr = call(armed);
    check(hr, failed);
    if (!failed) return;
  }
  ADD_FAILURE() << "the call never ran through";
}

TEST(OutOfMemory, TypeInformation) {
  ComPtr<IVideoTransform> o = NewTransform();
  AtEveryAllocation(
      [&](auto armed) {
        ITypeInfo* info = nullptr;
        const HRESULT hr = armed([&] { return o->GetTypeInfo(0, 0, &info); });
        if (SUCCEEDED(hr)) {
          EXPECT_NE(info, nullptr);
          info->Release();
        } else {
          EXPECT_EQ(info, nullptr);
        }
        return hr;
      },
      [](HRESULT hr, bool failed) { EXPECT_EQ(hr, failed ? E_OUTOFMEMORY : S_OK); });
  UINT count = 9;
  FailAllocationAfter(0);
  EXPECT_EQ(o->GetTypeInfoCount(&count), S_OK);
  DisarmAllocationFailure();
  EXPECT_EQ(count, 0u);
}

TEST(OutOfMemory, Conversions) {
  struct Pair {
    const char* text;
    VARTYPE target;
  };
  for (const Pair& pair : {Pair{"1,234.5e-1", VT_R8}, Pair{"&HFFFF", VT_I2}, Pair{"12.345", VT_DECIMAL},
                           Pair{"1/2/2003 4:05 PM", VT_DATE}}) {
    AtEveryAllocation(
        [&](auto armed) {
          VARIANT source = Str(pair.text);
          VARIANT dest = I4(-5);
          const HRESULT hr = armed([&] { return VariantChangeType(&dest, &source, 0, pair.target); });
          if (FAILED(hr)) {
            EXPECT_EQ(dest.lVal, -5);
          }
          VariantClear(&dest);
          VariantClear(&source);
          return hr;
        },
        [](HRESULT hr, bool failed) { EXPECT_EQ(hr, failed ? E_OUTOFMEMORY : S_OK); });
    AtEveryAllocation(
        [&](auto armed) {
          VARIANT source = R8(-1234.5678);
          VARIANT dest = Empty();
          const HRESULT hr = armed([&] { return VariantChangeType(&dest, &source, 0, VT_BSTR); });
          VariantClear(&dest);
          return hr;
        },
        [](HRESULT hr, bool failed) { EXPECT_EQ(hr, failed ? E_OUTOFMEMORY : S_OK); });
  }
}

TEST(OutOfMemory, InvokeFoldsAFailedConversionIntoATypeMismatch) {
  ComPtr<IVideoTransform> o = NewTransform();
  AtEveryAllocation(
      [&](auto armed) {
        VARIANT args[2] = {Str("-20"), Str("0.5")};
        UINT err = 9;
        DISPPARAMS dp{args, nullptr, 2, 0};
        const HRESULT hr = armed(
            [&] { return o->Invoke(101, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, &err); });
        if (hr == DISP_E_TYPEMISMATCH) {
          EXPECT_LT(err, 2u);
        }
        VariantClear(&args[0]);
        VariantClear(&args[1]);
        return hr;
      },
      [&](HRESULT hr, bool failed) {
        if (failed) EXPECT_TRUE(hr == DISP_E_TYPEMISMATCH || hr == o->AdjustBrightness(0.5, -20)) << hr;
        else EXPECT_EQ(hr, o->AdjustBrightness(0.5, -20));
      });
}

}  // namespace
}  // namespace vorlane::test
