// The DrawingBridge lends the picture to cairo for one drawing call, and
// ColorToArgb turns Color, Alpha and Completeness into cairo's colour.
//
// cairo sees the picture top-down: a CAIRO_FORMAT_RGB24 image surface (byte
// for byte our B, G, R, X layout) whose first row is the top row as displayed
// (memory row Height - 1) and whose stride is negative, so that displayed row y
// is memory row Height - 1 - y without moving any pixel.  cairo writes the
// fourth byte, so the bridge's close clears every MaskByte.
//
// cairo images are at most 32767 pixels a side and its coordinates are 24.8
// fixed point (values beyond about +-2^23 wrap).  The bridge therefore draws
// in tiles of at most kMaxTileSide pixels a side, and every drawing routine
// clips its geometry in double precision to the tile grown by kClipMargin
// before cairo sees it, so cairo only ever sees values within a few thousand
// pixels of the tile.  Drawing outside the picture is invisible, so the
// clipped result is the unclipped one for any coordinate.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>

#include "core/image_state.h"

namespace vorlane {

// What GraphicsStartup makes for one object.
struct GraphicsSession {
  PangoFontMap* fontMap = nullptr;
};

class BitmapOverPixels {
 public:
  cairo_surface_t* surface = nullptr;
  cairo_t* context = nullptr;
};

constexpr int32_t kMaxTileSide = 16384;
constexpr double kClipMargin = 8.0;

// One tile of the picture as cairo draws it: cairo's device pixel (0, 0) is
// displayed pixel (x, y).
struct Canvas {
  cairo_t* cr = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The clip rectangle of the geometry, in displayed coordinates.
  double ClipLeft() const { return x - kClipMargin; }
  double ClipTop() const { return y - kClipMargin; }
  double ClipRight() const { return static_cast<double>(x) + width + kClipMargin; }
  double ClipBottom() const { return static_cast<double>(y) + height + kClipMargin; }
};

// Effective alpha = the low 8 bits of trunc(Alpha x Completeness), no clamp;
// red, green, blue from bits 0-7, 8-15, 16-23 of Color.
uint32_t ColorToArgb(int32_t color, int32_t alpha, double completeness);
// The ARGB value of an 8-bit alpha and a Color.
uint32_t MakeArgb(uint32_t alpha, int32_t color);
// cairo's source colour from an ARGB value (not premultiplied).
void SetSourceArgb(cairo_t* cr, uint32_t argb);

// Open on construction, close on destruction, so the close runs on every
// path: the bitmap and its context are destroyed (only here) and every
// MaskByte is cleared.
class DrawingBridge {
 public:
  explicit DrawingBridge(ImageState& state) : state_(state) {}
  ~DrawingBridge();
  DrawingBridge(const DrawingBridge&) = delete;
  DrawingBridge& operator=(const DrawingBridge&) = delete;

  // The object's text session; null when the start-up failed.
  GraphicsSession* Session() const { return static_cast<GraphicsSession*>(state_.GraphicsToken); }

  // Runs draw(canvas) once per tile, with a fresh context in source-over mode
  // on a surface over the tile's pixels.  A tile whose surface cairo cannot
  // make is skipped.
  template <class Draw>
  void ForEachTile(Draw&& draw) {
    for (int32_t ty = 0; ty < state_.Height; ty += kMaxTileSide) {
      for (int32_t tx = 0; tx < state_.Width; tx += kMaxTileSide) {
        Canvas canvas;
        if (!OpenTile(tx, ty, &canvas)) continue;
        draw(static_cast<const Canvas&>(canvas));
        CloseTile();
      }
    }
  }

 private:
  bool OpenTile(int32_t x, int32_t y, Canvas* canvas);
  void CloseTile();

  ImageState& state_;
};

}  // namespace vorlane
