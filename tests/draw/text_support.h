// Shared by the text and font tests: strings, font objects, and the box of
// the pixels a call changed.
#pragma once

#include <string>

#include "vorlane/font.h"
#include "vorlane_test.h"

namespace vorlane::test {

// Owns a BSTR.
class Text {
 public:
  explicit Text(const std::u16string& s) : bstr_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  ~Text() { SysFreeString(bstr_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_;
};

// A font object made with OleCreateFontIndirect, as its IFontDisp.
inline ComPtr<IFontDisp> MakeFont(const char16_t* face, double points, SHORT weight = FW_NORMAL, bool italic = false,
                                  bool underline = false, bool strikethrough = false) {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = const_cast<LPOLESTR>(face);
  desc.cySize.int64 = static_cast<LONGLONG>(points * 10000);
  desc.sWeight = weight;
  desc.sCharset = DEFAULT_CHARSET;
  desc.fItalic = italic;
  desc.fUnderline = underline;
  desc.fStrikethrough = strikethrough;
  ComPtr<IFontDisp> font;
  EXPECT_EQ(OleCreateFontIndirect(&desc, IID_IFontDisp, reinterpret_cast<void**>(font.put())), S_OK);
  return font;
}

// The box of displayed pixels whose colour differs; empty when none does.
struct Ink {
  int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < left; }
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};

inline Ink InkBox(const Picture& before, const Picture& after) {
  Ink ink;
  bool any = false;
  for (int32_t y = 0; y < before.height; ++y) {
    for (int32_t x = 0; x < before.width; ++x) {
      const uint8_t* a = before.At(x, before.height - 1 - y);
      const uint8_t* b = after.At(x, before.height - 1 - y);
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      if (!any || x < ink.left) ink.left = x;
      if (!any || x > ink.right) ink.right = x;
      if (!any || y < ink.top) ink.top = y;
      if (!any || y > ink.bottom) ink.bottom = y;
      any = true;
    }
  }
  return ink;
}

}  // namespace vorlane::test
