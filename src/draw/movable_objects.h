// The movable objects: 53 transition patterns drawn in every cell of a grid
// over the picture, advancing with Completeness from nothing to the whole
// picture tinted.  Shared pieces of the dispatcher and the eight renderers.
#pragma once

#include <cstdint>

#include "core/image.h"

namespace vorlane {

// The families of movable objects, by their code ranges.
enum class MovableFamily : int32_t {
  None = 0,
  EdgeBands = 1100,       // 1100-1105: bands or corner boxes from two opposite sides
  Wipes = 1200,           // 1200-1207: wipe from one side or one corner
  CentredShapes = 1300,   // 1300-1307: frame, box, diamond, circle, corners, cross
  Halves = 1400,          // 1400-1401: the two halves filled from opposite ends
  HalfScrolls = 2100,     // 2100-2103: each half scrolls toward or away from the centre line
  CellScrolls = 2200,     // 2200-2203: the whole cell scrolls
  OppositeScrolls = 2300, // 2300-2301: the two halves scroll in opposite directions
  Blocks = 3100,          // 3100-3118: the cell's 8 x 8 blocks in a fixed order
};

// The family whose code range holds `type`, tested in the order above.
MovableFamily FamilyOf(int32_t type);
// The sliding families read other pixels than the one they write.
bool IsSliding(MovableFamily family);

// Cells across (or down) for `Divisions` on a picture side of `extent`
// pixels: at most a quarter of the side, at least 1; the cell size is the
// side divided by it.
int32_t CellSize(int32_t extent, int32_t divisions);

// The tint of one channel value s toward the colour byte k at opacity a =
// Alpha / 255: trunc(s × (1 − a) + k × a), its low eight bits.  Formed once
// per call for every channel value.
class Tint {
 public:
  Tint(int32_t color, int32_t alpha);
  void Apply(uint8_t* target, const uint8_t* source) const {
    target[kBlue] = table_[0][source[kBlue]];
    target[kGreen] = table_[1][source[kGreen]];
    target[kRed] = table_[2][source[kRed]];
  }

 private:
  uint8_t table_[3][256];  // blue, green, red
};

// Tints, in place, every pixel that starts within the first `length` bytes;
// `length` is a whole number of pixels.
void TintWholePicture(uint8_t* pixels, int64_t length, const Tint& tint);

// What every renderer works on.  `source` holds the picture as it was when
// the call began: the scratch copy for the sliding families; the coverage
// families read each pixel only before they write it, so theirs is the
// picture itself.
struct MovableFrame {
  ImageView image;
  const uint8_t* source;
  int32_t cellWidth;
  int32_t cellHeight;
  double p;  // the clamped Completeness
  int32_t type;
  const Tint* tint;
};

// The per-cell quantities shared by the renderers, formed once per call.
struct CellQuantities {
  int32_t cw, ch;
  int32_t X1, Y1;  // trunc(p × (cw − 1)), trunc(p × (ch − 1))
  int32_t Xh, Yh;  // trunc(p × (cw − 1) × 0.5), ...
  int32_t Xr, Yr;  // trunc((1 − p) × (cw − 1) × 0.5), ...
  int32_t Wh, Hh;  // (cw − 1) / 2, (ch − 1) / 2 in integers
  double mx, my;   // (cw − 1) × 0.5, (ch − 1) × 0.5

  explicit CellQuantities(const MovableFrame& frame);
};

// Visits every pixel, rows from row 0 upward and columns from the left, and
// tints it where covered(rx, ry) holds for its position inside its cell.
template <class Covered>
void CoverCells(const MovableFrame& frame, Covered covered) {
  const ImageView& image = frame.image;
  const int64_t ch = frame.cellHeight;
  for (int64_t y = 0; y < image.height; ++y) {
    const int32_t ry = static_cast<int32_t>(y % ch);
    uint8_t* target = image.Row(y);
    const uint8_t* source = frame.source + (target - image.pixels);
    int32_t rx = 0;
    for (int64_t x = 0; x < image.width; ++x, target += kBytesPerPixel, source += kBytesPerPixel) {
      if (covered(rx, ry)) frame.tint->Apply(target, source);
      if (++rx == frame.cellWidth) rx = 0;
    }
  }
}

// Where a sliding rule takes a pixel's colour from, and whether tinted.
struct SlideSource {
  int64_t x, y;
  bool tinted;
};

// Visits every pixel as CoverCells does and gives it the colour of the
// source that rule(x, y, rx, ry) names, tinted where the rule says; a source
// outside the picture leaves the pixel as it is.
template <class Rule>
void SlideCells(const MovableFrame& frame, Rule rule) {
  const ImageView& image = frame.image;
  const int64_t w = image.width, h = image.height;
  const int64_t ch = frame.cellHeight;
  for (int64_t y = 0; y < h; ++y) {
    const int32_t ry = static_cast<int32_t>(y % ch);
    uint8_t* target = image.Row(y);
    int32_t rx = 0;
    for (int64_t x = 0; x < w; ++x, target += kBytesPerPixel) {
      const SlideSource s = rule(x, y, rx, ry);
      if (++rx == frame.cellWidth) rx = 0;
      if (s.x < 0 || s.x >= w || s.y < 0 || s.y >= h) continue;
      const uint8_t* source = frame.source + static_cast<size_t>(s.y * w + s.x) * kBytesPerPixel;
      if (s.tinted) {
        frame.tint->Apply(target, source);
      } else {
        target[kBlue] = source[kBlue];
        target[kGreen] = source[kGreen];
        target[kRed] = source[kRed];
      }
    }
  }
}

// The eight renderers, one per family, for 0.001 <= p <= 0.999 (or a p that
// is not a number).
void RenderEdgeBands(const MovableFrame& frame);
void RenderWipes(const MovableFrame& frame);
void RenderCentredShapes(const MovableFrame& frame);
void RenderHalves(const MovableFrame& frame);
void RenderHalfScrolls(const MovableFrame& frame);
void RenderCellScrolls(const MovableFrame& frame);
void RenderOppositeScrolls(const MovableFrame& frame);
void RenderBlocks(const MovableFrame& frame);

}  // namespace vorlane
