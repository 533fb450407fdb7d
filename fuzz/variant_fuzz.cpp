// VariantChangeType from one variant of the input's choice (any type, by
// value or by reference, any value, strings of any text) to every type,
// with any flags, into a separate variant and in place; VariantCopy too.
#include "fuzz_support.h"

#include <cstring>

using namespace vorlane;
using namespace vorlane::fuzz;

namespace {

// Every type a variant may hold, and some it may not.
constexpr VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE,
                              VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN,
                              VT_DECIMAL, 15, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8,
                              VT_INT, VT_UINT, VT_VOID, VT_HRESULT, VT_PTR, VT_SAFEARRAY,
                              VT_CARRAY, VT_USERDEFINED, VT_LPSTR, VT_LPWSTR, VT_RECORD, VT_FILETIME,
                              VT_CLSID, 0x0FFF};

// Texts that numbers, dates and booleans are read from.
constexpr const char16_t* kTexts[] = {
    u"0", u"-0", u"1", u"-1", u"255", u"256", u"-129", u"32767", u"32768", u"-32769",
    u"2147483647", u"2147483648", u"-2147483649", u"4294967296", u"9223372036854775807",
    u"9223372036854775808", u"18446744073709551616", u"1e308", u"1e309", u"-1e309", u"1e-400",
    u"NaN", u"inf", u"-Infinity", u"0x10", u"&HFF", u"1.5", u"2.5", u"-2.5", u".5", u"5.",
    u"1,000", u"1 000", u" 12 ", u"+7", u"--7", u"1e", u"e5", u"True", u"false", u"#TRUE#",
    u"12/31/1999", u"1899-12-30", u"9999-12-31 23:59:59", u"0.00001", u"79228162514264337593543950335",
    u"79228162514264337593543950336", u"922337203685477.5807", u"922337203685477.5808", u"", u" "};

BSTR AnyNumberText(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return AnyBstr(in, 40);
  std::u16string text = kTexts[in.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)];
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) text += AnyText(in, 6);
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The storage a by-reference source points to.
struct Source {
  VARIANT value;    // the variant converted
  VARIANT place;    // what a by-reference value points to
  BSTR string = nullptr;
  DECIMAL decimal{};
  Source() {
    std::memset(&value, 0, sizeof value);  // VariantInit sets the type only
    std::memset(&place, 0, sizeof place);
  }
  ~Source() {
    if ((value.vt & VT_BYREF) == 0) VariantClear(&value);
    VariantClear(&place);
    SysFreeString(string);
  }
};

void Fill(FuzzedDataProvider& in, Source& s, IUnknown* object) {
  const VARTYPE base = kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)];
  const bool byref = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  VARIANT& v = byref ? s.place : s.value;
  switch (base) {
    case VT_BSTR:
      if (byref) {
        s.string = AnyNumberText(in);
        s.value.pbstrVal = &s.string;
      } else {
        v.bstrVal = AnyNumberText(in);
      }
      v.vt = VT_BSTR;
      break;
    case VT_DISPATCH: case VT_UNKNOWN:
      if (byref) {
        s.value.ppunkVal = &s.place.punkVal;  // the place holds a null interface
      } else {
        v.punkVal = in.ConsumeBool() ? object : nullptr;
        if (v.punkVal != nullptr) v.punkVal->AddRef();
        v.vt = base;
      }
      break;
    case VT_DECIMAL:
      s.decimal.scale = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint8_t>(0, 28) : in.ConsumeIntegral<uint8_t>();
      s.decimal.sign = in.ConsumeBool() ? (in.ConsumeBool() ? DECIMAL_NEG : 0) : in.ConsumeIntegral<uint8_t>();
      s.decimal.Hi32 = in.ConsumeIntegral<ULONG>();
      s.decimal.Lo64 = in.ConsumeIntegral<ULONGLONG>();
      if (byref) s.value.pdecVal = &s.decimal;
      else s.value.decVal = s.decimal;
      break;
    case VT_VARIANT:
      if (byref) {
        // A reference to a variant that holds a number or a string.
        s.place.vt = in.ConsumeBool() ? VT_BSTR : VT_R8;
        if (s.place.vt == VT_BSTR) s.place.bstrVal = AnyNumberText(in);
        else s.place.dblVal = EdgeDouble(in);
        s.value.pvarVal = &s.place;
      }
      break;
    case VT_R8: case VT_DATE: v.dblVal = EdgeDouble(in); break;
    case VT_R4: v.fltVal = static_cast<float>(EdgeDouble(in)); break;
    case VT_BOOL: v.boolVal = AnyBool(in); break;
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_CY: case VT_ERROR: case VT_I1:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
    case VT_HRESULT:
      v.llVal = in.ConsumeBool() ? EdgeLong(in) : in.ConsumeIntegral<LONGLONG>();
      break;
    default: break;  // a type no variant holds: carries nothing
  }
  if (byref) {
    s.value.vt = static_cast<VARTYPE>(base | VT_BYREF);
    if (s.value.byref == nullptr) s.value.byref = &s.place.llVal;
  } else if (base != VT_DECIMAL) {
    s.value.vt = base;
  }
  if (base == VT_DECIMAL && !byref) s.value.vt = VT_DECIMAL;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  IVideoTransform* object = NewTransform();
  Source s;
  Fill(in, s, object);
  const USHORT flags = in.ConsumeBool() ? 0 : in.ConsumeIntegral<USHORT>();
  for (VARTYPE base : kTypes) {
    for (VARTYPE modifier : {VARTYPE{0}, VARTYPE{VT_BYREF}, VARTYPE{VT_ARRAY}}) {
      VARIANT out;
      VariantInit(&out);
      if (VariantChangeType(&out, &s.value, flags, static_cast<VARTYPE>(base | modifier)) == S_OK)
        FUZZ_CHECK(out.vt == static_cast<VARTYPE>(base | modifier) || base == VT_VARIANT);
      VariantClear(&out);
    }
  }
  VARIANT copy;
  VariantInit(&copy);
  VariantCopy(&copy, &s.value);
  VariantClear(&copy);
  // In place: the source is replaced by its conversion (or left as it was).
  if ((s.value.vt & VT_BYREF) == 0) {
    const VARTYPE target = kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)];
    VariantChangeType(&s.value, &s.value, flags, target);
  }
  object->Release();
  return 0;
}
