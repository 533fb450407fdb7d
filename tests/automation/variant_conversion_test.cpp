// VariantChangeType with flags 0: a table of sources, targets, values and
// the expected results, and the rules around it (same type copied, references
// read through, the destination untouched on failure, objects).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "variant_helpers.h"

namespace vorlane::test {
namespace {

std::string Describe(const VARIANT& v) {
  std::ostringstream out;
  out << "vt " << v.vt << " ";
  switch (v.vt) {
    case VT_I1: out << int(static_cast<int8_t>(v.cVal)); break;
    case VT_UI1: out << int(v.bVal); break;
    case VT_I2: case VT_BOOL: out << v.iVal; break;
    case VT_UI2: out << v.uiVal; break;
    case VT_I4: case VT_INT: case VT_ERROR: out << v.lVal; break;
    case VT_UI4: case VT_UINT: out << v.ulVal; break;
    case VT_I8: case VT_CY: out << v.llVal; break;
    case VT_UI8: out << v.ullVal; break;
    case VT_R4: out << v.fltVal; break;
    case VT_R8: case VT_DATE: out.precision(17); out << v.dblVal; break;
    case VT_BSTR: out << '"' << Narrow(v.bstrVal) << '"'; break;
    case VT_DECIMAL:
      out << (v.decVal.sign ? "-" : "") << v.decVal.Hi32 << ":" << v.decVal.Lo64 << "e-" << int(v.decVal.scale);
      break;
    default: break;
  }
  return out.str();
}

bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_I1: case VT_UI1: return a.bVal == b.bVal;
    case VT_I2: case VT_UI2: case VT_BOOL: return a.iVal == b.iVal;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return a.lVal == b.lVal;
    case VT_I8: case VT_UI8: case VT_CY: return a.llVal == b.llVal;
    case VT_R4: return std::memcmp(&a.fltVal, &b.fltVal, 4) == 0;
    case VT_R8: case VT_DATE: return std::memcmp(&a.dblVal, &b.dblVal, 8) == 0;
    case VT_BSTR: return Narrow(a.bstrVal) == Narrow(b.bstrVal);
    case VT_DECIMAL:
      return a.decVal.sign == b.decVal.sign && a.decVal.scale == b.decVal.scale &&
             a.decVal.Hi32 == b.decVal.Hi32 && a.decVal.Lo64 == b.decVal.Lo64;
    default: return false;
  }
}

struct Case {
  VARIANT source;
  VARTYPE target;
  HRESULT status;
  VARIANT want;  // VT_EMPTY when the conversion fails
};

constexpr HRESULT OK = S_OK;
constexpr HRESULT OVER = DISP_E_OVERFLOW;
constexpr HRESULT MISMATCH = DISP_E_TYPEMISMATCH;

std::vector<Case> Cases() {
  const VARIANT none = Empty();
  return {
      // Reals to integers: half to even, the range checked after rounding.
      {R8(2.5), VT_I4, OK, I4(2)},
      {R8(3.5), VT_I4, OK, I4(4)},
      {R8(-2.5), VT_I4, OK, I4(-2)},
      {R8(-3.5), VT_I4, OK, I4(-4)},
      {R8(0.5), VT_I2, OK, I2(0)},
      {R8(1.5), VT_I2, OK, I2(2)},
      {R8(2.4999999), VT_I4, OK, I4(2)},
      {R8(-0.5000001), VT_I4, OK, I4(-1)},
      {R8(2147483647.4), VT_I4, OK, I4(2147483647)},
      {R8(2147483647.5), VT_I4, OVER, none},
      {R8(-2147483648.5), VT_I4, OK, I4(-2147483648)},
      {R8(-2147483649.0), VT_I4, OVER, none},
      {R8(255.5), VT_UI1, OVER, none},
      {R8(254.5), VT_UI1, OK, UI1(254)},
      {R8(-0.5), VT_UI1, OK, UI1(0)},
      {R8(-0.6), VT_UI1, OVER, none},
      {R8(32767.5), VT_I2, OVER, none},
      {R8(127.5), VT_I1, OVER, none},
      {R8(-128.5), VT_I1, OK, I1(-128)},
      {R8(65535.4), VT_UI2, OK, UI2(65535)},
      {R8(4294967295.0), VT_UI4, OK, UI4(4294967295u)},
      {R8(9007199254740993.0), VT_I8, OK, I8(9007199254740992)},
      {R8(1e19), VT_UI8, OK, UI8(10000000000000000000ull)},
      {R8(1e19), VT_I8, OVER, none},
      {R8(NAN), VT_I4, OVER, none},
      {R8(INFINITY), VT_I4, OVER, none},
      {R4(2.5f), VT_I4, OK, I4(2)},
      {R4(-7.5f), VT_I2, OK, I2(-8)},
      {Date(1.5), VT_I4, OK, I4(2)},
      {Cy(25000), VT_I4, OK, I4(2)},   // 2.5
      {Cy(35000), VT_I4, OK, I4(4)},   // 3.5
      {Cy(-15001), VT_I4, OK, I4(-2)}, // -1.5001
      {Cy(25001), VT_I2, OK, I2(3)},
      {Dec(25, 1), VT_I4, OK, I4(2)},
      {Dec(35, 1, true), VT_I4, OK, I4(-4)},
      {Dec(2147483648, 0), VT_I4, OVER, none},
      {Dec(21474836475, 1), VT_I4, OVER, none},

      // Integers keep their value or overflow; between the signed and unsigned
      // types of 8, 16 and 32 bits the bits are copied.
      {I4(-1), VT_UI4, OK, UI4(4294967295u)},
      {I4(-1), VT_UINT, OK, UInt(4294967295u)},
      {Int(-2), VT_UI4, OK, UI4(4294967294u)},
      {I2(-1), VT_UI2, OK, UI2(65535)},
      {UI2(65535), VT_I2, OK, I2(-1)},
      {UI2(32768), VT_I2, OK, I2(-32768)},
      {I1(-1), VT_UI1, OK, UI1(255)},
      {UI1(255), VT_I1, OK, I1(-1)},
      {UI1(127), VT_I1, OK, I1(127)},
      {I2(-1), VT_UI1, OVER, none},
      {I2(-1), VT_UI4, OVER, none},
      {I1(-1), VT_UI2, OVER, none},
      {UI2(65535), VT_I1, OVER, none},
      {Bool(-1), VT_UI2, OVER, none},
      {I4(300), VT_UI1, OVER, none},
      {I4(-129), VT_I1, OVER, none},
      {I4(65536), VT_UI2, OVER, none},
      {I4(-32768), VT_I2, OK, I2(-32768)},
      {UI4(4294967295u), VT_I4, OK, I4(-1)},
      {UInt(2147483648u), VT_I4, OK, I4(-2147483647 - 1)},
      {UI4(4294967295u), VT_I2, OVER, none},
      {UI4(70000), VT_I8, OK, I8(70000)},
      {I8(2147483648), VT_I4, OVER, none},
      {UI8(9223372036854775808ull), VT_I8, OVER, none},
      {I8(-1), VT_UI8, OVER, none},
      {I2(-10), VT_I4, OK, I4(-10)},
      {I1(-5), VT_R8, OK, R8(-5)},
      {UI1(200), VT_I1, OK, I1(-56)},
      {Int(-7), VT_I2, OK, I2(-7)},

      // Booleans are their 16-bit value; any non-zero number is true.
      {Bool(-1), VT_I4, OK, I4(-1)},
      {Bool(-1), VT_R8, OK, R8(-1)},
      {Bool(-1), VT_UI1, OVER, none},
      {Bool(1), VT_I2, OK, I2(1)},
      {Bool(-1), VT_BSTR, OK, Str("-1")},
      {Bool(0), VT_BSTR, OK, Str("0")},
      {R8(0.4), VT_BOOL, OK, Bool(-1)},
      {R8(-0.0), VT_BOOL, OK, Bool(0)},
      {I4(2), VT_BOOL, OK, Bool(-1)},
      {Cy(1), VT_BOOL, OK, Bool(-1)},
      {Dec(0, 3), VT_BOOL, OK, Bool(0)},
      {R8(NAN), VT_BOOL, OK, Bool(-1)},

      // Empty is 0, 0.0, false or ""; null and error convert only to themselves.
      {none, VT_I4, OK, I4(0)},
      {none, VT_R8, OK, R8(0)},
      {none, VT_BOOL, OK, Bool(0)},
      {none, VT_BSTR, OK, Str("")},
      {none, VT_CY, OK, Cy(0)},
      {none, VT_DISPATCH, MISMATCH, none},
      {none, VT_UNKNOWN, MISMATCH, none},
      {Null(), VT_I4, MISMATCH, none},
      {Null(), VT_BSTR, MISMATCH, none},
      {Null(), VT_EMPTY, MISMATCH, none},
      {Null(), VT_NULL, OK, Null()},
      {Error(5), VT_I4, MISMATCH, none},
      {Error(5), VT_NULL, MISMATCH, none},
      {I4(5), VT_ERROR, MISMATCH, none},
      // Every other value becomes null.
      {I4(5), VT_NULL, OK, Null()},
      {none, VT_NULL, OK, Null()},
      {Str("abc"), VT_NULL, OK, Null()},
      {Date(1.5), VT_NULL, OK, Null()},
      // No value becomes a variant or a record.
      {I4(5), VT_VARIANT, MISMATCH, none},
      {Str("1"), VT_RECORD, MISMATCH, none},
      {none, VT_VARIANT, MISMATCH, none},

      // Strings to numbers, with US-English rules.
      {Str("0.25"), VT_R8, OK, R8(0.25)},
      {Str("  -12.5  "), VT_R8, OK, R8(-12.5)},
      {Str("12.5-"), VT_R8, OK, R8(-12.5)},
      {Str("+7"), VT_I4, OK, I4(7)},
      {Str("(42)"), VT_I4, OK, I4(-42)},
      {Str("1,234,567"), VT_I4, OK, I4(1234567)},
      {Str("$1,000.50"), VT_R8, OK, R8(1000.5)},
      {Str("-$3"), VT_I4, OK, I4(-3)},
      {Str("$ 11"), VT_I4, OK, I4(11)},
      {Str("11 $"), VT_I4, OK, I4(11)},
      {Str("11$"), VT_R8, OK, R8(11)},
      {Str("$11$$"), VT_I4, OK, I4(11)},
      {Str(" $ 1,000.5 $ "), VT_R8, OK, R8(1000.5)},
      {Str("-$ 11"), VT_I4, OK, I4(-11)},
      {Str("11-$"), VT_I4, OK, I4(-11)},
      {Str("$"), VT_I4, MISMATCH, none},
      {Str("11 2"), VT_I4, MISMATCH, none},
      {Str("1.5e3"), VT_I4, OK, I4(1500)},
      {Str("2E-2"), VT_R8, OK, R8(0.02)},
      {Str(".5"), VT_R8, OK, R8(0.5)},
      {Str("5."), VT_R8, OK, R8(5)},
      {Str("2.5"), VT_I4, OK, I4(2)},
      {Str("3.5"), VT_I4, OK, I4(4)},
      {Str("2.5000000000000000001"), VT_I4, OK, I4(3)},
      {Str("0.1"), VT_R8, OK, R8(0.1)},
      {Str("123456789012345678901234567890"), VT_R8, OK, R8(1.2345678901234568e29)},
      {Str("1e400"), VT_R8, OVER, none},
      {Str("1e-400"), VT_R8, OK, R8(0)},
      {Str("2147483648"), VT_I4, OVER, none},
      {Str("-2147483648"), VT_I4, OK, I4(-2147483647 - 1)},
      {Str("99999999999999999999999999999999999999999"), VT_I4, OVER, none},
      {Str("&HFF"), VT_I4, OK, I4(255)},
      {Str("&hff"), VT_UI1, OK, UI1(255)},
      {Str("&HFFFF"), VT_I2, OK, I2(-1)},
      {Str("&HFFFF"), VT_I4, OK, I4(65535)},
      {Str("&H8000"), VT_I2, OK, I2(-32768)},
      {Str("&H10000"), VT_I2, OVER, none},
      {Str("&HFFFFFFFF"), VT_I4, OK, I4(-1)},
      {Str("&HFFFFFFFF"), VT_UI4, OK, UI4(4294967295u)},
      {Str("&HFF"), VT_I1, OK, I1(-1)},
      {Str("&O17"), VT_I4, OK, I4(15)},
      {Str("&O8"), VT_I4, MISMATCH, none},
      {Str("&HFFFFFFFF"), VT_R8, OK, R8(-1)},
      {Str("&H"), VT_I4, MISMATCH, none},
      {Str(""), VT_I4, MISMATCH, none},
      {Str("   "), VT_R8, MISMATCH, none},
      {Str("abc"), VT_I4, MISMATCH, none},
      {Str("True"), VT_I4, MISMATCH, none},
      {Str("0x10"), VT_I4, MISMATCH, none},
      {Str("1 000"), VT_I4, MISMATCH, none},
      {Str(",5"), VT_I4, MISMATCH, none},
      {Str("1.2.3"), VT_R8, MISMATCH, none},
      {Str("--1"), VT_I4, MISMATCH, none},
      {Str("-1-"), VT_I4, MISMATCH, none},
      {Str("(-1)"), VT_I4, MISMATCH, none},
      {Str("1e"), VT_R8, MISMATCH, none},
      {Str("Infinity"), VT_R8, MISMATCH, none},
      {Str("1,5"), VT_R8, OK, R8(15)},  // a separator, not a decimal point
      {Str("0.0001"), VT_CY, OK, Cy(1)},
      {Str("0.00005"), VT_CY, OK, Cy(0)},
      {Str("0.00015"), VT_CY, OK, Cy(2)},
      {Str("922337203685477.5808"), VT_CY, OVER, none},
      {Str("1.50"), VT_DECIMAL, OK, Dec(15, 1)},
      {Str("-0.001"), VT_DECIMAL, OK, Dec(1, 3, true)},
      {Str("3.4e38"), VT_R4, OK, R4(3.4e38f)},
      {Str("3.5e38"), VT_R4, OVER, none},

      // Strings to booleans.
      {Str("true"), VT_BOOL, OK, Bool(-1)},
      {Str("FALSE"), VT_BOOL, OK, Bool(0)},
      {Str(" True "), VT_BOOL, OK, Bool(-1)},
      {Str("#TRUE#"), VT_BOOL, OK, Bool(-1)},
      {Str("#FALSE#"), VT_BOOL, OK, Bool(0)},
      {Str("#False#"), VT_BOOL, MISMATCH, none},
      {Str("#true#"), VT_BOOL, MISMATCH, none},
      {Str(" #TRUE# "), VT_BOOL, OK, Bool(-1)},
      {Str("fAlSe"), VT_BOOL, OK, Bool(0)},
      {Str("0"), VT_BOOL, OK, Bool(0)},
      {Str("-1"), VT_BOOL, OK, Bool(-1)},
      {Str("0.5"), VT_BOOL, OK, Bool(-1)},
      {Str("yes"), VT_BOOL, MISMATCH, none},

      // Numbers to strings.
      {I4(-42), VT_BSTR, OK, Str("-42")},
      {UI8(18446744073709551615ull), VT_BSTR, OK, Str("18446744073709551615")},
      {R8(0.5), VT_BSTR, OK, Str("0.5")},
      {R8(-2.25), VT_BSTR, OK, Str("-2.25")},
      {R8(0.1 + 0.2), VT_BSTR, OK, Str("0.3")},
      {R8(1.0 / 3.0), VT_BSTR, OK, Str("0.333333333333333")},
      {R8(123456789012345.0), VT_BSTR, OK, Str("123456789012345")},
      {R8(999999999999999.0), VT_BSTR, OK, Str("999999999999999")},
      {R8(1e15), VT_BSTR, OK, Str("1E+15")},
      {R8(1234567890123456789.0), VT_BSTR, OK, Str("1.23456789012346E+18")},
      {R8(1e-11), VT_BSTR, OK, Str("0.00000000001")},
      {R8(1.5e-12), VT_BSTR, OK, Str("1.5E-12")},
      {R8(-1e100), VT_BSTR, OK, Str("-1E+100")},
      {R8(0.0), VT_BSTR, OK, Str("0")},
      {R4(0.1f), VT_BSTR, OK, Str("0.1")},
      {R4(1.0f / 3.0f), VT_BSTR, OK, Str("0.3333333")},
      {R4(12345678.0f), VT_BSTR, OK, Str("1.234568E+07")},
      {R4(1234567.0f), VT_BSTR, OK, Str("1234567")},
      // The seventh digit of a single rounds half away from zero.
      {R4(654322.23456f), VT_BSTR, OK, Str("654322.3")},
      {R4(-654322.25f), VT_BSTR, OK, Str("-654322.3")},
      {R4(1234566.5f), VT_BSTR, OK, Str("1234567")},
      {R4(654322.1875f), VT_BSTR, OK, Str("654322.2")},
      {R4(9999999.5f), VT_BSTR, OK, Str("1E+07")},
      {R8(0.125), VT_BSTR, OK, Str("0.125")},
      {R8(1234567890123.5), VT_BSTR, OK, Str("1234567890123.5")},
      {R8(12345678901234.25), VT_BSTR, OK, Str("12345678901234.2")},
      {Cy(15000), VT_BSTR, OK, Str("1.5")},
      {Cy(-1), VT_BSTR, OK, Str("-0.0001")},
      {Cy(1000000), VT_BSTR, OK, Str("100")},
      {Dec(12345, 2, true), VT_BSTR, OK, Str("-123.45")},
      {Dec(5, 3), VT_BSTR, OK, Str("0.005")},
      {Dec(0, 0, false, 1), VT_BSTR, OK, Str("18446744073709551616")},

      // Between the real, currency and decimal types.
      {I4(7), VT_R4, OK, R4(7)},
      {R8(1e39), VT_R4, OVER, none},
      {R8(0.1), VT_R4, OK, R4(0.1f)},
      {Cy(12345), VT_R8, OK, R8(1.2345)},
      {R8(1.23456), VT_CY, OK, Cy(12346)},
      {R8(0.00005), VT_CY, OK, Cy(0)},
      {R8(0.00015), VT_CY, OK, Cy(1)},  // the product 1.4999999999999998 is rounded
      {R8(1e15), VT_CY, OVER, none},
      {I8(922337203685477), VT_CY, OK, Cy(9223372036854770000)},
      {I8(922337203685478), VT_CY, OVER, none},
      {Cy(15000), VT_DECIMAL, OK, Dec(15000, 4)},
      {R8(0.1), VT_DECIMAL, OK, Dec(1, 1)},
      {R8(1.0 / 3.0), VT_DECIMAL, OK, Dec(333333333333333, 15)},
      {R8(1e30), VT_DECIMAL, OVER, none},
      {I4(-12), VT_DECIMAL, OK, Dec(12, 0, true)},
      {Dec(15, 1), VT_R8, OK, R8(1.5)},
      {Dec(15, 1), VT_CY, OK, Cy(15000)},
      {Dec(123456, 5), VT_CY, OK, Cy(12346)},

      // Dates.
      {R8(2958465.5), VT_DATE, OK, Date(2958465.5)},
      {R8(2958466.0), VT_DATE, OVER, none},
      {R8(-657434.0), VT_DATE, OK, Date(-657434.0)},
      {R8(-657435.0), VT_DATE, OVER, none},
      {Date(36526.0), VT_BSTR, OK, Str("1/1/2000")},
      {Date(36526.75), VT_BSTR, OK, Str("1/1/2000 6:00:00 PM")},
      {Date(0.5), VT_BSTR, OK, Str("12:00:00 PM")},
      {Date(0.0), VT_BSTR, OK, Str("12:00:00 AM")},
      {Date(-1.25), VT_BSTR, OK, Str("12/29/1899 6:00:00 AM")},
      {Str("1/1/2000"), VT_DATE, OK, Date(36526.0)},
      {Str("2000-01-01 18:00"), VT_DATE, OK, Date(36526.75)},
      {Str("12/29/1899 6:00:00 AM"), VT_DATE, OK, Date(-1.25)},
      {Str("2000-1-1 6:00 PM"), VT_DATE, OK, Date(36526.75)},
      {Str("Jan 1, 2000"), VT_DATE, OK, Date(36526.0)},
      {Str("1 January 2000 18:00:00"), VT_DATE, OK, Date(36526.75)},
      {Str("1-jan-00"), VT_DATE, OK, Date(36526.0)},
      {Str("1.1.2000"), VT_DATE, MISMATCH, none},
      {Str("02.01.1970"), VT_DATE, MISMATCH, none},
      {Str("02.01.1970 10:00"), VT_DATE, MISMATCH, none},
      {Str("13-1-1970"), VT_DATE, OK, Date(25581.0)},
      {Str("13/1/1970"), VT_DATE, OK, Date(25581.0)},
      {Str("1-13-1970"), VT_DATE, OK, Date(25581.0)},
      {Str("2-1-1970"), VT_DATE, OK, Date(25600.0)},
      {Str("13-13-1970"), VT_DATE, MISMATCH, none},
      {Str(u"1/2/1970\u30003:00 PM"), VT_DATE, OK, Date(25570.625)},
      {Str(u"\u30001/2/1970"), VT_DATE, OK, Date(25570.0)},
      {Str("6 PM"), VT_DATE, OK, Date(0.75)},
      {Str("18:00"), VT_DATE, OK, Date(0.75)},
      {Str("12/31/9999"), VT_DATE, OK, Date(2958465.0)},
      {Str("1/1/10000"), VT_DATE, OVER, none},
      {Str("13:00 PM"), VT_DATE, OK, Date(13.0 / 24.0)},
      {Str("13:00 AM"), VT_DATE, OK, Date(13.0 / 24.0)},
      {Str("00:00 AM"), VT_DATE, OK, Date(0.0)},
      {Str("00:00 PM"), VT_DATE, OK, Date(0.5)},
      {Str("12:00 AM"), VT_DATE, OK, Date(0.0)},
      {Str("12:30 PM"), VT_DATE, OK, Date(0.5 + 1.0 / 48.0)},
      {Str("24:00 PM"), VT_DATE, MISMATCH, none},
      {Str("1/2"), VT_DATE, MISMATCH, none},
      {Str("1/2-2000"), VT_DATE, MISMATCH, none},
      {Str("2/30/2000"), VT_DATE, MISMATCH, none},
      {Str("noon"), VT_DATE, MISMATCH, none},
  };
}

TEST(VariantChangeType, ConversionTable) {
  VARIANT untouched = Str("untouched");
  for (Case& c : Cases()) {
    VARIANT dest = Str("untouched");
    const HRESULT hr = VariantChangeType(&dest, &c.source, 0, c.target);
    EXPECT_EQ(hr, c.status) << Describe(c.source) << " to " << c.target;
    if (SUCCEEDED(hr))
      EXPECT_TRUE(SameValue(dest, c.want))
          << Describe(c.source) << " to " << c.target << ": got " << Describe(dest) << ", want "
          << Describe(c.want);
    else
      EXPECT_TRUE(SameValue(dest, untouched)) << "destination changed on failure";
    VariantClear(&dest);
    VariantClear(&c.source);
    VariantClear(&c.want);
  }
  VariantClear(&untouched);
}

TEST(VariantChangeType, SameTypeIsCopiedAndReferencesAreRead) {
  VARIANT dest = Empty();
  VARIANT odd = Bool(1);  // not normalised to -1
  ASSERT_EQ(VariantChangeType(&dest, &odd, 0, VT_BOOL), S_OK);
  EXPECT_EQ(dest.boolVal, 1);

  VARIANT text = Str("abc");
  ASSERT_EQ(VariantChangeType(&dest, &text, 0, VT_BSTR), S_OK);
  EXPECT_NE(dest.bstrVal, text.bstrVal);
  EXPECT_EQ(Narrow(dest.bstrVal), "abc");
  VariantClear(&dest);

  // In place: the source is the destination.
  ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Narrow(text.bstrVal), "abc");
  VariantClear(&text);
  VARIANT number = Str("12");
  ASSERT_EQ(VariantChangeType(&number, &number, 0, VT_I4), S_OK);
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, 12);

  double d = 2.5;
  VARIANT ref = Ref(VT_R8, &d);
  ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 2);
  ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(dest.vt, VT_R8);
  BSTR s = SysAllocString(u"7");
  VARIANT strRef = Ref(VT_BSTR, &s);
  ASSERT_EQ(VariantChangeType(&dest, &strRef, 0, VT_I2), S_OK);
  EXPECT_EQ(dest.iVal, 7);
  SysFreeString(s);
  VARIANT inner = I2(-4);
  VARIANT varRef = Ref(VT_VARIANT, &inner);
  ASSERT_EQ(VariantChangeType(&dest, &varRef, 0, VT_R8), S_OK);
  EXPECT_EQ(dest.dblVal, -4.0);

  dest = I4(99);
  VARIANT nullRef = Ref(VT_I4, nullptr);
  EXPECT_EQ(VariantChangeType(&dest, &nullRef, 0, VT_R8), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(dest.lVal, 99);
  // Nothing converts to a by-reference or array type.
  EXPECT_EQ(VariantChangeType(&dest, &inner, 0, VT_BYREF | VT_I2), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dest, &inner, 0, VT_ARRAY | VT_I2), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dest, &inner, 0, 0x7F), DISP_E_BADVARTYPE);
  VARIANT bad = Make(0x7F, [](VARIANT&) {});
  EXPECT_EQ(VariantChangeType(&dest, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(nullptr, &inner, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(dest.lVal, 99);
}

// An object whose default value (DISPID_VALUE) is a string, or that has none.
class ValueObject final : public IDispatch {
 public:
  explicit ValueObject(const char* value) : value_(value) {}
  int refs = 1;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      ++refs;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (value_ == nullptr || id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET))
      return DISP_E_MEMBERNOTFOUND;
    *result = Str(value_);
    return S_OK;
  }

 private:
  const char* value_;
};

TEST(VariantChangeType, ObjectReferences) {
  ValueObject object("41.5"), valueless(nullptr);
  VARIANT dest = Empty();
  VARIANT disp = Make(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = &object; });
  ASSERT_EQ(VariantChangeType(&dest, &disp, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 42);
  ASSERT_EQ(VariantChangeType(&dest, &disp, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Narrow(dest.bstrVal), "41.5");
  VariantClear(&dest);
  VARIANT none = Make(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = &valueless; });
  EXPECT_EQ(VariantChangeType(&dest, &none, 0, VT_R8), DISP_E_TYPEMISMATCH);
  VARIANT nullDisp = Make(VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; });
  EXPECT_EQ(VariantChangeType(&dest, &nullDisp, 0, VT_R8), DISP_E_TYPEMISMATCH);

  // VT_UNKNOWN to VT_DISPATCH asks for IDispatch; a null pointer stays null.
  VARIANT unk = Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &object; });
  ASSERT_EQ(VariantChangeType(&dest, &unk, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(dest.pdispVal, static_cast<IDispatch*>(&object));
  EXPECT_EQ(object.refs, 2);
  VariantClear(&dest);
  EXPECT_EQ(object.refs, 1);
  VARIANT nullUnk = Make(VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; });
  ASSERT_EQ(VariantChangeType(&dest, &nullUnk, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(dest.vt, VT_DISPATCH);
  EXPECT_EQ(dest.pdispVal, nullptr);
  EXPECT_EQ(VariantChangeType(&dest, &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&dest, &unk, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  struct NoDispatch final : IUnknown {
    HRESULT QueryInterface(REFIID, void** p) override { *p = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } plain;
  VARIANT plainUnk = Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &plain; });
  EXPECT_EQ(VariantChangeType(&dest, &plainUnk, 0, VT_DISPATCH), E_NOINTERFACE);
  EXPECT_EQ(object.refs, 1);
}

TEST(VariantChangeType, RandomRealsRoundTripThroughStrings) {
  // 15 significant digits written, read back: the value within that precision,
  // and integers rounded half to even like the real they came from.
  uint64_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double x = static_cast<double>(static_cast<int64_t>(state >> 11) - (int64_t{1} << 52)) /
                     static_cast<double>(int64_t{1} << (state % 40));
    VARIANT src = R8(x), text = Empty(), back = Empty();
    ASSERT_EQ(VariantChangeType(&text, &src, 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_R8), S_OK) << Narrow(text.bstrVal);
    EXPECT_LE(std::fabs(back.dblVal - x), std::fabs(x) * 1e-14) << Narrow(text.bstrVal);
    VARIANT asInt = Empty();
    const HRESULT hr = VariantChangeType(&asInt, &src, 0, VT_I8);
    if (std::fabs(x) < 9e18) {
      ASSERT_EQ(hr, S_OK);
      const double lower = std::floor(x), frac = x - lower;
      const double want = frac > 0.5 ? lower + 1 : frac < 0.5 ? lower
                          : (std::fmod(lower, 2.0) == 0 ? lower : lower + 1);
      EXPECT_EQ(static_cast<double>(asInt.llVal), want) << x;
    }
    VariantClear(&text);
  }
}

// A literal reading of the string forms: `digits` significant digits with
// trailing zeros dropped, plain from 1E-11 up to (not including) 1E+`upper`,
// otherwise one digit, the rest after a point and "E" with a signed exponent
// of at least two digits.
// The printf digits of x rounded to `digits` significant digits: half to even
// by printf itself, or half away from zero by hand from the exact expansion.
std::string ScientificDigits(double x, int digits, bool halfAway) {
  char buffer[1100];
  if (!halfAway) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, x);
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%.1000e", std::fabs(x));
  std::string exact = buffer;  // d.ddd...e±XX, exact
  const size_t e = exact.find('e');
  int exponent = std::atoi(exact.c_str() + e + 1);
  std::string mantissa = exact.substr(0, 1) + exact.substr(2, e - 2);
  const bool up = mantissa[static_cast<size_t>(digits)] >= '5';
  mantissa.resize(static_cast<size_t>(digits));
  // Adds one unit in the last place as a number: "0999" + 1 is "1000".
  if (up) {
    std::string padded = "0" + mantissa;
    for (size_t k = padded.size(); k-- > 0;) {
      if (padded[k] == '9') { padded[k] = '0'; continue; }
      ++padded[k];
      break;
    }
    if (padded[0] != '0') ++exponent;
    mantissa = padded[0] != '0' ? padded.substr(0, static_cast<size_t>(digits)) : padded.substr(1);
  }
  std::snprintf(buffer, sizeof buffer, "%s%c.%se%+03d", x < 0 ? "-" : "", mantissa[0],
                mantissa.substr(1).c_str(), exponent);
  return buffer;
}

std::string ReferenceRealText(double x, int digits, int upper, bool halfAway = false) {
  if (x == 0) return "0";
  char buffer[64];
  std::string s = ScientificDigits(x, digits, halfAway);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string mantissa = s.substr(0, 1) + s.substr(2, e - 2);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string out;
  if (exponent >= upper || exponent < -11) {
    out = mantissa.substr(0, 1) + (mantissa.size() > 1 ? "." + mantissa.substr(1) : "");
    std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += buffer;
  } else if (exponent >= 0) {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    out = mantissa.size() <= whole ? mantissa + std::string(whole - mantissa.size(), '0')
                                   : mantissa.substr(0, whole) + "." + mantissa.substr(whole);
  } else {
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  }
  return negative ? "-" + out : out;
}

TEST(VariantChangeType, RandomRealsFormatAndParseLikeTheReference) {
  // Reals of every magnitude to strings, byte for byte, and decimal strings of
  // 1 to 25 digits back to the nearest real.
  std::mt19937_64 random(11);
  for (int i = 0; i < 4000; ++i) {
    const double scale = std::pow(10.0, static_cast<double>(static_cast<int>(random() % 60) - 30));
    double x = static_cast<double>(random() >> 11) / 9007199254740992.0 * scale * (random() & 1 ? 1 : -1);
    if (i % 4 == 0) x = std::round(x * 1000) / 1000;
    VARIANT real = R8(x), text = Empty();
    ASSERT_EQ(VariantChangeType(&text, &real, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Narrow(text.bstrVal), ReferenceRealText(x, 15, 15)) << std::hexfloat << x;
    VariantClear(&text);
    const float f = static_cast<float>(x);
    VARIANT single = R4(f);
    ASSERT_EQ(VariantChangeType(&text, &single, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Narrow(text.bstrVal), ReferenceRealText(f, 7, 7, true)) << std::hexfloat << f;
    VariantClear(&text);

    // A single whose eighth digit is an exact 5: the two ways of rounding differ.
    const float tie = static_cast<float>(1000000 + random() % 7388607) + 0.5f;
    VARIANT tied = R4(random() & 1 ? tie : -tie);
    ASSERT_EQ(VariantChangeType(&text, &tied, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Narrow(text.bstrVal), ReferenceRealText(tied.fltVal, 7, 7, true)) << tied.fltVal;
    VariantClear(&text);

    char decimal[64];
    std::snprintf(decimal, sizeof decimal, "%.*e", static_cast<int>(random() % 25), x * 1e10);
    VARIANT source = Str(decimal), back = Empty();
    ASSERT_EQ(VariantChangeType(&back, &source, 0, VT_R8), S_OK) << decimal;
    EXPECT_EQ(back.dblVal, std::strtod(decimal, nullptr)) << decimal;
    VariantClear(&source);
  }
}

TEST(VariantChangeType, EveryPairFailsCleanlyOrGivesTheTarget) {
  const VARTYPE types[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR,
                           VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1,
                           VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT, VT_VARIANT, VT_HRESULT,
                           VT_VOID, VT_RECORD, 0x7F};
  const std::vector<std::function<VARIANT()>> values = {
      [] { return Empty(); }, [] { return I2(-1); }, [] { return I4(70000); }, [] { return R8(2.5); },
      [] { return R8(-1e20); }, [] { return R8(NAN); }, [] { return R4(1e38f); }, [] { return Cy(5000); },
      [] { return Date(-700000); }, [] { return Str("1e5"); }, [] { return Str("#TRUE#"); },
      [] { return Str("&O777"); }, [] { return Str("1/2/2003 4:05 PM"); }, [] { return Bool(-1); },
      [] { return Dec(1, 0, false, 0xFFFFFFFF); }, [] { return UI4(0xFFFFFFFF); }, [] { return Null(); },
      [] { return Error(2); }, [] { return UI8(~0ull); }, [] { return I1(-128); },
  };
  const std::set<HRESULT> documented = {S_OK, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE};
  for (const auto& make : values) {
    for (VARTYPE target : types) {
      VARIANT source = make();
      VARIANT dest = I4(-99);
      const HRESULT hr = VariantChangeType(&dest, &source, 0, target);
      EXPECT_TRUE(documented.count(hr)) << Describe(source) << " to " << target << ": " << hr;
      if (SUCCEEDED(hr)) EXPECT_EQ(dest.vt, target);
      else EXPECT_TRUE(SameValue(dest, I4(-99)));
      VariantClear(&dest);
      VariantClear(&source);
    }
  }
}

}  // namespace
}  // namespace vorlane::test
