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

// Reads a font description: its words are separated by white space; style
// words (any case; strikeout is strikethrough) and the size (a decimal
// number: a sign or none, digits with at most one point) are read from the
// end, and the rest
// is the face (the default face when nothing is left).  A size not above 0
// or above 10000 points is an error: false, with the reason in `error`.
// Every host reads its fonts so (tests/support/font_words.txt holds the cases
// that the C++ and the Python hosts both pass).
bool ParseFontDescription(const std::string& text, FontDescription& font, std::string& error);

// A warning about a font that is not drawn as asked, or empty: a face that
// no installed font has (naming the face fontconfig draws instead, and a
// word that was perhaps meant as a size or a style).  Faces are compared
// without regard to case, as fontconfig compares them.
std::string FontWarning(const FontDescription& font);

// OleCreateFontIndirect for the description; the font object's IFontDisp.
HRESULT CreateFontObject(const FontDescription& wanted, IDispatch** font);

}  // namespace vorlane::hosts
