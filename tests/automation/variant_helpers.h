// Variants for the late-binding tests: made by value, owning what they hold.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorlane/automation.h"

namespace vorlane::test {

inline std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

inline std::string Narrow(BSTR s) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(s); ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

inline VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}
template <class Set>
VARIANT Make(VARTYPE vt, Set set) {
  VARIANT v = Empty();
  v.vt = vt;
  set(v);
  return v;
}
inline VARIANT I1(int8_t x) { return Make(VT_I1, [&](VARIANT& v) { v.cVal = static_cast<CHAR>(x); }); }
inline VARIANT UI1(uint8_t x) { return Make(VT_UI1, [&](VARIANT& v) { v.bVal = x; }); }
inline VARIANT I2(int16_t x) { return Make(VT_I2, [&](VARIANT& v) { v.iVal = x; }); }
inline VARIANT UI2(uint16_t x) { return Make(VT_UI2, [&](VARIANT& v) { v.uiVal = x; }); }
inline VARIANT I4(int32_t x) { return Make(VT_I4, [&](VARIANT& v) { v.lVal = x; }); }
inline VARIANT UI4(uint32_t x) { return Make(VT_UI4, [&](VARIANT& v) { v.ulVal = x; }); }
inline VARIANT Int(int32_t x) { return Make(VT_INT, [&](VARIANT& v) { v.intVal = x; }); }
inline VARIANT UInt(uint32_t x) { return Make(VT_UINT, [&](VARIANT& v) { v.uintVal = x; }); }
inline VARIANT I8(int64_t x) { return Make(VT_I8, [&](VARIANT& v) { v.llVal = x; }); }
inline VARIANT UI8(uint64_t x) { return Make(VT_UI8, [&](VARIANT& v) { v.ullVal = x; }); }
inline VARIANT R4(float x) { return Make(VT_R4, [&](VARIANT& v) { v.fltVal = x; }); }
inline VARIANT R8(double x) { return Make(VT_R8, [&](VARIANT& v) { v.dblVal = x; }); }
inline VARIANT Date(double x) { return Make(VT_DATE, [&](VARIANT& v) { v.date = x; }); }
inline VARIANT Cy(int64_t scaled) { return Make(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = scaled; }); }
inline VARIANT Bool(VARIANT_BOOL x) { return Make(VT_BOOL, [&](VARIANT& v) { v.boolVal = x; }); }
inline VARIANT Error(SCODE x) { return Make(VT_ERROR, [&](VARIANT& v) { v.scode = x; }); }
inline VARIANT Null() { return Make(VT_NULL, [](VARIANT&) {}); }
// No object: how a host passes "no font" (an empty variant is no object).
inline VARIANT NullObject() { return Make(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }); }
inline VARIANT Str(std::u16string_view w) {
  return Make(VT_BSTR, [&](VARIANT& v) {
    v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  });
}
inline VARIANT Str(std::string_view s) { return Str(std::u16string_view(Wide(s))); }
// A decimal: mantissa x 10^-scale.
inline VARIANT Dec(uint64_t mantissa, uint8_t scale, bool negative = false, uint32_t hi = 0) {
  VARIANT v = Empty();
  v.decVal.scale = scale;
  v.decVal.sign = negative ? DECIMAL_NEG : 0;
  v.decVal.Hi32 = hi;
  v.decVal.Lo64 = mantissa;
  v.vt = VT_DECIMAL;
  return v;
}
inline VARIANT Ref(VARTYPE vt, void* p) { return Make(VT_BYREF | vt, [&](VARIANT& v) { v.byref = p; }); }

// Clears the variants of an argument list when the test ends.
struct Cleared {
  VARIANT* args;
  size_t n;
  ~Cleared() {
    for (size_t i = 0; i < n; ++i) VariantClear(&args[i]);
  }
};

}  // namespace vorlane::test
