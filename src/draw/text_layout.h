// Text for DrawTextA and DrawCredits: the font from a font object or the
// screen context, and a block of lines laid out with pango.
//
// The text breaks only at its own line breaks (CR LF, LF, CR, U+2028,
// U+2029); lines are set left-aligned from the block's origin, top line first,
// each line as high as its font's logical height.  Each line is laid out on
// its own, so that a text of any number of lines keeps exact positions (pango
// counts a layout's positions in 32-bit units of 1/1024 pixel).
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "draw/bridge.h"
#include "vorlane/font.h"

namespace vorlane {

// The largest em height drawn, in pixels: larger fonts are drawn at this
// size (cairo rasterises each glyph as one image).
constexpr double kMaxEmPixels = 4096;
// A drawn line longer than this many pixels is left out: cairo's fixed
// point cannot place its far glyphs.
constexpr double kMaxLinePixels = 1 << 20;

// The logical font the text is drawn with.  False when Font is given and does
// not offer IFont; otherwise the font's own description, or the screen
// context's default font when Font is null or yields no usable handle.
bool CreateTextFont(IFontDisp* font, HDC screen, LOGFONTA* logfont);

// The screen context for the length of one call.
class ScreenContext {
 public:
  ScreenContext() : dc_(GetDC(nullptr)) {}
  ~ScreenContext() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenContext(const ScreenContext&) = delete;
  ScreenContext& operator=(const ScreenContext&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// The measurement box of a text, in pixels from the origin: the union of its
// lines' logical and ink extents.  It never starts left of or above the
// origin, and the drawn ink lies inside it.
struct TextBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

class TextBlock {
 public:
  // Lays out Text (UTF-16, null is empty) in the font.  Without a session
  // nothing is laid out: the box is empty and nothing is drawn.
  TextBlock(GraphicsSession* session, const LOGFONTA& logfont, BSTR text);
  ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  const TextBox& Box() const { return box_; }
  // Draws the block with its origin at (left, top), displayed
  // coordinates, blending argb anti-aliased onto the canvas.
  void Draw(const Canvas& canvas, double left, double top, uint32_t argb) const;

 private:
  struct Line {
    size_t begin, end;  // bytes of utf8_
    double top;         // of the line's logical box, from the block's top
    double x, width;  // of the line's logical and ink extents together
    double height;    // of the line's logical box
  };
  // The layout of line n, laid out: one kept from the measuring for the
  // first kKeptLayouts lines, the shared one with the line's text otherwise.
  PangoLayout* LayoutOf(size_t n) const;

  // Lines whose layout is kept from the measuring to the drawing, so that
  // they are not laid out twice; beyond them a long text shares one.
  static constexpr size_t kKeptLayouts = 64;

  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::vector<PangoLayout*> kept_;
  double emPixels_ = 0;
  // Whole pixels by which the block is drawn right of and below the origin,
  // so that no ink starts before it.
  double shiftX_ = 0;
  double shiftY_ = 0;
  std::string utf8_;
  std::vector<Line> lines_;
  TextBox box_;
};

}  // namespace vorlane
