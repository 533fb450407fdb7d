// The font object behind the word `font`, made from --font SPEC.
#include <cstdlib>
#include <string>

#include "client.h"

#include "vorlane/font.h"

namespace vorlane::cli {

namespace {
constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr double kDefaultPoints = 24;
}  // namespace

IDispatch* MakeFont(const std::string& spec) {
  std::vector<Token> words = SplitWords(spec);
  double points = kDefaultPoints;
  bool bold = false, italic = false, underline = false, strikethrough = false;
  // Style words and the size are read from the end; the rest is the face.
  while (!words.empty()) {
    const std::string& w = words.back().text;
    char* end = nullptr;
    const double value = std::strtod(w.c_str(), &end);
    if (w == "bold") bold = true;
    else if (w == "italic") italic = true;
    else if (w == "underline") underline = true;
    else if (w == "strikethrough" || w == "strikeout") strikethrough = true;
    else if (!w.empty() && end != nullptr && *end == '\0') {
      if (!(value > 0 && value <= 10000)) UsageError("--font: the size must be 1 to 10000 points");
      points = value;
    } else break;
    words.pop_back();
  }
  std::string face;
  for (const Token& w : words) face += (face.empty() ? "" : " ") + w.text;
  if (face.empty()) face = kDefaultFace;
  std::u16string wideFace = Utf8ToUtf16(face);

  FONTDESC description{};
  description.cbSizeofstruct = sizeof(FONTDESC);
  description.lpstrName = wideFace.data();
  description.cySize.int64 = static_cast<LONGLONG>(points * 10000);
  description.sWeight = static_cast<SHORT>(bold ? FW_BOLD : FW_NORMAL);
  description.sCharset = 0;
  description.fItalic = italic;
  description.fUnderline = underline;
  description.fStrikethrough = strikethrough;
  IDispatch* font = nullptr;
  const HRESULT hr = OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void**>(&font));
  if (FAILED(hr) || font == nullptr) Failure("cannot make the font '" + spec + "': " + DescribeHresult(hr));
  return font;
}

}  // namespace vorlane::cli
