#include "font_description.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <fontconfig/fontconfig.h>

#include "utf.h"

namespace vorlane::hosts {

namespace {
constexpr double kLargestPoints = 10000;
}  // namespace

namespace {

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

// A sign or none, then digits with at most one decimal point, and at least
// one digit.
bool IsSizeWord(const std::string& w) {
  size_t digits = 0, points = 0;
  for (size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0; i < w.size(); ++i) {
    const char c = w[i];
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else return false;
  }
  return digits > 0 && points <= 1;
}

}  // namespace

bool ParseFontDescription(const std::string& text, FontDescription& font, std::string& error) {
  std::vector<std::string> words = SplitAtSpaces(text);
  FontDescription read;
  while (!words.empty()) {
    std::string w = words.back();
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w == "bold") read.bold = true;
    else if (w == "italic") read.italic = true;
    else if (w == "underline") read.underline = true;
    else if (w == "strikethrough" || w == "strikeout") read.strikethrough = true;
    else if (IsSizeWord(w)) {
      const double value = std::strtod(w.c_str(), nullptr);
      if (!(value > 0 && value <= kLargestPoints)) {
        error = "the size must be above 0 and at most 10000 points";
        return false;
      }
      read.points = value;
    } else break;
    words.pop_back();
  }
  std::string face;
  for (const std::string& w : words) {
    if (!face.empty()) face.push_back(' ');
    face += w;
  }
  if (!face.empty()) read.face = face;
  font = read;
  return true;
}

namespace {

std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The family fontconfig picks for `face` (the one text is drawn in), and
// whether it is `face` itself, by any of the family's names.
std::string MatchFace(const std::string& face, bool& exact) {
  exact = false;
  std::string family;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return family;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    const std::string candidate = reinterpret_cast<const char*>(name);
    if (i == 0) family = candidate;
    if (Folded(candidate) == Folded(face)) exact = true;
  }
  FcPatternDestroy(match);
  return family;
}

bool IsNumber(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end != nullptr && *end == '\0';
}

}  // namespace

std::string FontWarning(const FontDescription& font) {
  bool exact = false;
  const std::string used = MatchFace(font.face, exact);
  if (exact || used.empty()) return "";
  std::string warning = "no installed font is called '" + font.face + "'";
  const size_t space = font.face.rfind(' ');
  if (space != std::string::npos) {
    const std::string last = font.face.substr(space + 1);
    bool shorterExact = false;
    MatchFace(font.face.substr(0, space), shorterExact);
    if (shorterExact && !IsNumber(last))
      warning += " ('" + last + "' is neither a size in points nor bold, italic, underline or strikethrough)";
  }
  char points[32];
  std::snprintf(points, sizeof points, "%g", font.points);
  return warning + "; the text is drawn in " + used + " " + points + " instead";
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
