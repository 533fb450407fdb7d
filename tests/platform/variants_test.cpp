// Variant lifetime and the conversion to VT_NULL as a host written for the
// platform relies on them: which types VariantClear and VariantCopy take,
// what a copy of a null string holds, and which values may become null.
#include <gtest/gtest.h>

#include <string>

#include "../automation/variant_helpers.h"
#include "platform_objects.h"
#include "vorlane/automation.h"

namespace vorlane::test {
namespace {

constexpr VARTYPE VT_VECTOR_BIT = 0x1000;

TEST(VariantClear, AcceptsTheTypesAVariantMayHold) {
  // A VT_CLSID variant points at a CLSID it does not own; the array forms
  // hold no array here.
  CLSID clsid = IID_IDispatch;
  struct Row {
    VARTYPE vt;
    HRESULT hr;
  };
  const Row rows[] = {
      {VT_CLSID, S_OK},
      {VT_CLSID | VT_BYREF, S_OK},
      {VT_CLSID | VT_ARRAY, S_OK},
      {VT_CLSID | VT_ARRAY | VT_BYREF, S_OK},
      {VT_I4, S_OK},
      {VT_I4 | VT_ARRAY, S_OK},
      {VT_UINT | VT_BYREF, S_OK},
      {VT_EMPTY, S_OK},
      {VT_NULL, S_OK},
      {VT_EMPTY | VT_BYREF, DISP_E_BADVARTYPE},
      {VT_NULL | VT_ARRAY, DISP_E_BADVARTYPE},
      {15, DISP_E_BADVARTYPE},
      {VT_VOID, DISP_E_BADVARTYPE},
      {VT_HRESULT, DISP_E_BADVARTYPE},
      {VT_FILETIME, DISP_E_BADVARTYPE},
      {VT_CF, DISP_E_BADVARTYPE},
      {VT_CLSID + 1, DISP_E_BADVARTYPE},
      {VT_CLSID | VT_VECTOR_BIT, DISP_E_BADVARTYPE},
      {VT_I4 | VT_RESERVED, DISP_E_BADVARTYPE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "VARTYPE 0x" << std::hex << row.vt);
    VARIANT v = Empty();
    v.vt = row.vt;
    v.byref = (row.vt & VT_ARRAY) ? nullptr : &clsid;
    if (row.vt == (VT_CLSID | VT_ARRAY | VT_BYREF)) v.byref = nullptr;
    VARIANT copy = I4(7);
    EXPECT_EQ(VariantCopy(&copy, &v), row.hr);
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(copy.vt, row.vt);
      EXPECT_EQ(copy.byref, v.byref);
      EXPECT_EQ(VariantClear(&copy), S_OK);
    } else {
      EXPECT_EQ(copy.vt, VT_I4);
      EXPECT_EQ(copy.lVal, 7);
    }
    EXPECT_EQ(VariantClear(&v), row.hr);
    EXPECT_EQ(v.vt, SUCCEEDED(row.hr) ? VARTYPE{VT_EMPTY} : row.vt);
    EXPECT_EQ(clsid, IID_IDispatch);
  }
}

TEST(VariantCopy, StringsAreCopiedAndANullStringBecomesAnEmptyOne) {
  BSTR host = SysAllocStringLen(u"x\0y", 3);
  struct Row {
    const char* what;
    VARIANT source;
    std::u16string text;
  };
  Row rows[] = {
      {"null string", Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), u""},
      {"empty string", Str(""), u""},
      {"with a null inside", Str(std::u16string_view(u"a\0b", 3)), std::u16string(u"a\0b", 3)},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    VARIANT copy = Empty();
    ASSERT_EQ(VariantCopy(&copy, &row.source), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    ASSERT_NE(copy.bstrVal, nullptr);
    EXPECT_NE(copy.bstrVal, row.source.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)), row.text);
    EXPECT_EQ(copy.bstrVal[row.text.size()], 0);
    VariantClear(&copy);
    VariantClear(&row.source);
  }
  // By reference the string stays the host's: the copy is the same reference.
  VARIANT ref = Ref(VT_BSTR, &host), copy = Empty();
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  EXPECT_EQ(copy.pbstrVal, &host);
  VariantClear(&copy);
  SysFreeString(host);
}

TEST(VariantChangeType, EveryValueButAnErrorBecomesNull) {
  CountedObject object;
  SCODE code = 5;
  struct Row {
    VARIANT source;
    HRESULT hr;
  };
  Row rows[] = {
      {Empty(), S_OK},
      {Null(), S_OK},
      {I1(-1), S_OK},
      {UI1(2), S_OK},
      {I2(-3), S_OK},
      {UI2(4), S_OK},
      {I4(-5), S_OK},
      {UI4(6), S_OK},
      {I8(-7), S_OK},
      {UI8(8), S_OK},
      {Int(9), S_OK},
      {UInt(10), S_OK},
      {R4(1.5f), S_OK},
      {R8(2.5), S_OK},
      {Cy(30000), S_OK},
      {Date(1.25), S_OK},
      {Dec(125, 2), S_OK},
      {Bool(VARIANT_TRUE), S_OK},
      {Str("12"), S_OK},
      {Make(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = &object; }), S_OK},
      {Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &object; }), S_OK},
      {NullObject(), S_OK},
      {Error(5), DISP_E_TYPEMISMATCH},
      {Error(static_cast<SCODE>(0x80020004)), DISP_E_TYPEMISMATCH},
      {Ref(VT_ERROR, &code), DISP_E_TYPEMISMATCH},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "VARTYPE " << row.source.vt);
    VARIANT dest = I4(-99);
    EXPECT_EQ(VariantChangeType(&dest, &row.source, 0, VT_NULL), row.hr);
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(dest.vt, VT_NULL);
    } else {
      EXPECT_EQ(dest.vt, VT_I4);
      EXPECT_EQ(dest.lVal, -99);
    }
    // The error keeps converting to itself.
    if (row.source.vt == VT_ERROR) {
      ASSERT_EQ(VariantChangeType(&dest, &row.source, 0, VT_ERROR), S_OK);
      EXPECT_EQ(dest.scode, row.source.scode);
    }
    if (row.source.vt == VT_DISPATCH || row.source.vt == VT_UNKNOWN) row.source.vt = VT_EMPTY;
    VariantClear(&row.source);
  }
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
}  // namespace vorlane::test
