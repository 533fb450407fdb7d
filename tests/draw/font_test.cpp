// The font object, the screen context and the logical-font record.
#include <gtest/gtest.h>

#include <cstring>

#include "draw/text_layout.h"
#include "text_support.h"

namespace vorlane::test {
namespace {

ComPtr<IFont> FontOf(IFontDisp* disp) {
  ComPtr<IFont> font;
  EXPECT_EQ(disp->QueryInterface(IID_IFont, reinterpret_cast<void**>(font.put())), S_OK);
  return font;
}

LOGFONTA RecordOf(IFont* font) {
  HFONT handle = nullptr;
  EXPECT_EQ(font->get_hFont(&handle), S_OK);
  LOGFONTA record;
  std::memset(&record, 0xCC, sizeof record);
  EXPECT_EQ(GetObjectA(handle, sizeof record, &record), 60);
  return record;
}

TEST(FontObject, AnswersItsFourInterfacesWithOneIdentity) {
  const ComPtr<IFontDisp> disp = MakeFont(u"DejaVu Sans", 12);
  ComPtr<IUnknown> a, b;
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.put())), S_OK);
  const ComPtr<IFont> font = FontOf(disp.get());
  ASSERT_EQ(font->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.put())), S_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(font->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())), S_OK);
  void* none = &none;
  EXPECT_EQ(font->QueryInterface(IID_IVideoTransform, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  FONTDESC bad{};
  bad.cbSizeofstruct = 3;
  void* out = nullptr;
  EXPECT_EQ(OleCreateFontIndirect(&bad, IID_IFont, &out), E_INVALIDARG);
  EXPECT_EQ(OleCreateFontIndirect(nullptr, IID_IFont, nullptr), E_POINTER);
  EXPECT_EQ(OleCreateFontIndirect(nullptr, IID_IVideoTransform, &out), E_NOINTERFACE);
  ASSERT_EQ(OleCreateFontIndirect(nullptr, IID_IFont, &out), S_OK);  // the default font
  static_cast<IFont*>(out)->Release();
}

TEST(FontObject, PropertiesReachTheLogicalFontRecord) {
  const ComPtr<IFont> font = FontOf(MakeFont(u"DejaVu Serif", 12, 600, true, false, true).get());
  LOGFONTA record = RecordOf(font.get());
  EXPECT_EQ(record.lfHeight, -16);  // 12 points at 96 dots per inch
  EXPECT_EQ(record.lfWeight, 600);
  EXPECT_EQ(record.lfItalic, 1);
  EXPECT_EQ(record.lfUnderline, 0);
  EXPECT_EQ(record.lfStrikeOut, 1);
  EXPECT_EQ(record.lfCharSet, DEFAULT_CHARSET);
  EXPECT_STREQ(record.lfFaceName, "DejaVu Serif");

  BOOL bold = 0;
  EXPECT_EQ(font->get_Bold(&bold), S_OK);
  EXPECT_TRUE(bold);
  EXPECT_EQ(font->put_Bold(FALSE), S_OK);
  SHORT weight = 0;
  font->get_Weight(&weight);
  EXPECT_EQ(weight, FW_NORMAL);
  CY size;
  size.int64 = 305000;  // 30.5 points: 40.67 pixels
  EXPECT_EQ(font->put_Size(size), S_OK);
  size.int64 = -1;
  EXPECT_EQ(font->put_Size(size), E_INVALIDARG);
  const Text name(u"A face name far longer than thirty-one characters");
  EXPECT_EQ(font->put_Name(name.get()), S_OK);
  EXPECT_EQ(font->put_Underline(TRUE), S_OK);
  record = RecordOf(font.get());
  EXPECT_EQ(record.lfHeight, -41);
  EXPECT_EQ(record.lfWeight, FW_NORMAL);
  EXPECT_EQ(record.lfUnderline, 1);
  EXPECT_EQ(std::strlen(record.lfFaceName), 31u);
  BSTR got = nullptr;
  EXPECT_EQ(font->get_Name(&got), S_OK);
  EXPECT_EQ(std::u16string(got, SysStringLen(got)), u"A face name far longer than thirty-one characters");
  SysFreeString(got);

  ComPtr<IFont> clone;
  ASSERT_EQ(font->Clone(clone.put()), S_OK);
  EXPECT_EQ(font->IsEqual(clone.get()), S_OK);
  clone->put_Italic(FALSE);
  EXPECT_EQ(font->IsEqual(clone.get()), S_FALSE);
}

TEST(FontObject, PropertiesByNameThroughIFontDisp) {
  const ComPtr<IFontDisp> disp = MakeFont(u"DejaVu Sans", 12);
  const char16_t* names[] = {u"size"};
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names), 1, 0, &id), S_OK);
  EXPECT_EQ(id, DISPID_FONT_SIZE);
  const char16_t* unknown[] = {u"Colour"};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(unknown), 1, 0, &id), DISP_E_UNKNOWNNAME);

  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R8;
  value.dblVal = 24;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &put, 1, 1};
  EXPECT_EQ(disp->Invoke(DISPID_FONT_SIZE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  value.vt = VT_BOOL;
  value.boolVal = VARIANT_TRUE;
  EXPECT_EQ(disp->Invoke(DISPID_FONT_BOLD, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  value.vt = VT_DISPATCH;
  EXPECT_EQ(disp->Invoke(DISPID_FONT_BOLD, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            DISP_E_TYPEMISMATCH);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(disp->Invoke(DISPID_FONT_SIZE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_CY);
  EXPECT_EQ(result.cyVal.int64, 240000);
  ASSERT_EQ(disp->Invoke(DISPID_FONT_BOLD, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_EQ(disp->Invoke(DISPID_FONT_NAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)), u"DejaVu Sans");
  VariantClear(&result);
  EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(RecordOf(FontOf(disp.get()).get()).lfHeight, -32);
}

TEST(ScreenContext, Has96DotsPerInchAndADefaultFont) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  LOGFONTA record;
  EXPECT_TRUE(CreateTextFont(nullptr, screen, &record));
  EXPECT_GT(record.lfHeight, 0);
  EXPECT_NE(record.lfFaceName[0], 0);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  int window = 0;
  EXPECT_EQ(GetDC(&window), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
}

TEST(GetObjectA, CopiesTheRecordOnlyFromAFontHandle) {
  const ComPtr<IFont> font = FontOf(MakeFont(u"DejaVu Sans", 12).get());
  HFONT handle = nullptr;
  ASSERT_EQ(font->get_hFont(&handle), S_OK);
  EXPECT_EQ(GetObjectA(handle, 0, nullptr), 60);
  char bytes[8];
  std::memset(bytes, 0x55, sizeof bytes);
  EXPECT_EQ(GetObjectA(handle, 4, bytes), 4);
  EXPECT_EQ(bytes[4], 0x55);
  LONG height;
  std::memcpy(&height, bytes, 4);
  EXPECT_EQ(height, -16);
  EXPECT_EQ(GetObjectA(handle, -5, bytes), 0);
  EXPECT_EQ(GetObjectA(nullptr, 60, bytes), 0);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetObjectA(screen, 60, bytes), 0);  // not a font
  ReleaseDC(nullptr, screen);
}

// A font made from the record keeps its pixel height: a negative height is
// the em height, a positive one the cell height (the text's line height).
TEST(GetObjectA, AFontFromTheRecordKeepsItsPixelHeight) {
  ComPtr<IVideoTransform> object = NewTransform();
  auto* session = static_cast<GraphicsSession*>(Impl(object.get()).State().GraphicsToken);
  const Text text(u"Height");
  LOGFONTA record{};
  std::strcpy(record.lfFaceName, "DejaVu Sans");
  record.lfWeight = FW_NORMAL;
  record.lfHeight = 40;
  EXPECT_NEAR(TextBlock(session, record, text.get()).Box().height, 40, 1);
  record.lfHeight = -40;
  const float em = TextBlock(session, record, text.get()).Box().height;
  EXPECT_GT(em, 44);
  EXPECT_LT(em, 50);
  record.lfHeight = std::numeric_limits<LONG>::min();  // clamped, no overflow
  EXPECT_GT(TextBlock(session, record, text.get()).Box().height, 4000);
  record.lfFaceName[0] = 0;  // no face: the default one
  record.lfHeight = 20;
  EXPECT_NEAR(TextBlock(session, record, text.get()).Box().height, 20, 1);
}

}  // namespace
}  // namespace vorlane::test
