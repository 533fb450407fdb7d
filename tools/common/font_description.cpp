#include "font_description.h"

#include <cctype>
#include <cstdlib>

#include "utf.h"

namespace vorlane::hosts {

namespace {
constexpr double kLargestPoints = 10000;
}  // namespace

bool ParseFontWords(std::vector<std::string> words, FontDescription& font, std::string& error) {
  FontDescription read;
  while (!words.empty()) {
    const std::string& w = words.back();
    char* end = nullptr;
    const double value = std::strtod(w.c_str(), &end);
    if (w == "bold") read.bold = true;
    else if (w == "italic") read.italic = true;
    else if (w == "underline") read.underline = true;
    else if (w == "strikethrough" || w == "strikeout") read.strikethrough = true;
    else if (!w.empty() && end != nullptr && *end == '\0') {
      if (!(value > 0 && value <= kLargestPoints)) {
        error = "the size must be 1 to 10000 points";
        return false;
      }
      read.points = value;
    } else break;
    words.pop_back();
  }
  std::string face;
  for (const std::string& w : words) face += (face.empty() ? "" : " ") + w;
  if (!face.empty()) read.face = face;
  font = read;
  return true;
}

std::vector<std::string> SplitAtSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

HRESULT CreateFontObject(const FontDescription& wanted, IDispatch** font) {
  std::u16string wideFace = Utf8ToUtf16(wanted.face);
  FONTDESC description{};
  description.cbSizeofstruct = sizeof(FONTDESC);
  description.lpstrName = wideFace.data();
  description.cySize.int64 = static_cast<LONGLONG>(wanted.points * 10000);
  description.sWeight = static_cast<SHORT>(wanted.bold ? FW_BOLD : FW_NORMAL);
  description.sCharset = 0;
  description.fItalic = wanted.italic;
  description.fUnderline = wanted.underline;
  description.fStrikethrough = wanted.strikethrough;
  *font = nullptr;
  return OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void**>(font));
}

}  // namespace vorlane::hosts
