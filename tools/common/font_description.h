// A font written as words, "Face words [size] [bold] [italic] [underline]
// [strikethrough]" (for example "DejaVu Sans 24 bold"), and the platform's
// font object made from it.  The command line's --font and the video
// plugins' font parameters read the same words.
#pragma once

#include <string>
#include <vector>

#include "vorlane/font.h"

namespace vorlane::hosts {

struct FontDescription {
  std::string face = "DejaVu Sans";
  double points = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

// Style words (in any case) and the size are read from the end; the rest is
// the face (the default face when nothing is left).  A size outside 1 to 10000 points is
// an error: false, with the reason in `error`.
bool ParseFontWords(std::vector<std::string> words, FontDescription& font, std::string& error);

// A warning about a font that is not drawn as asked, or empty: a face that
// no installed font has (naming the face fontconfig draws instead, and a
// word that was perhaps meant as a size or a style).  Faces are compared
// without regard to case, as fontconfig compares them.
std::string FontWarning(const FontDescription& font);

// The words of `text` separated by white space.
std::vector<std::string> SplitAtSpaces(const std::string& text);

// OleCreateFontIndirect for the description; the font object's IFontDisp.
HRESULT CreateFontObject(const FontDescription& wanted, IDispatch** font);

}  // namespace vorlane::hosts
