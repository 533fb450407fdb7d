// The movable objects: 53 transition patterns drawn in every cell of a grid
// over the picture, advancing with Completeness from nothing to the whole
// picture tinted.  Shared pieces of the dispatcher and the eight renderers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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
  // Tints blue, green and red of `source` into `target`; the target keeps
  // its MaskByte.  A pixel is handled as one little-endian 32-bit word.
  void Apply(uint8_t* target, const uint8_t* source) const {
    static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
    uint32_t s, t;
    std::memcpy(&s, source, sizeof s);
    std::memcpy(&t, target, sizeof t);
    t = (t & kMaskByteBits) | uint32_t{table_[0][s & 0xFFu]} | uint32_t{table_[1][(s >> 8) & 0xFFu]} << 8 |
        uint32_t{table_[2][(s >> 16) & 0xFFu]} << 16;
    std::memcpy(target, &t, sizeof t);
  }

 private:
  static constexpr uint32_t kMaskByteBits = 0xFF000000u;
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

// What a rule does with one position of a cell row: whether the pixel is
// drawn, the offset of the pixel it takes its colour from, and whether that
// colour is tinted.
struct CellStep {
  bool drawn = false;
  int64_t dx = 0, dy = 0;
  bool tinted = false;

  bool operator==(const CellStep&) const = default;
};

// Draws the positions first .. end − 1 of row y's cells, which `step` treats
// alike, in every cell of the row.  A source outside the picture leaves the
// pixel as it is.
inline void DrawRunInEveryCell(const MovableFrame& frame, int64_t y, int32_t first, int32_t end,
                               const CellStep& step) {
  if (!step.drawn) return;
  const ImageView& image = frame.image;
  const int64_t w = image.width;
  const int64_t sy = y + step.dy;
  if (sy < 0 || sy >= image.height) return;
  const int64_t lowest = step.dx < 0 ? -step.dx : 0;       // first x whose source is inside
  const int64_t beyond = step.dx > 0 ? w - step.dx : w;    // first x whose source is past the right
  uint8_t* row = image.Row(y);
  const uint8_t* sourceRow = frame.source + static_cast<size_t>(sy * w) * kBytesPerPixel;
  for (int64_t cell = 0; cell + first < w; cell += frame.cellWidth) {
    const int64_t x0 = cell + first > lowest ? cell + first : lowest;
    const int64_t x1 = cell + end < beyond ? cell + end : beyond;
    if (x0 >= x1) continue;
    uint8_t* target = row + x0 * kBytesPerPixel;
    const uint8_t* source = sourceRow + (x0 + step.dx) * kBytesPerPixel;
    if (step.tinted) {
      for (int64_t x = x0; x < x1; ++x, target += kBytesPerPixel, source += kBytesPerPixel)
        frame.tint->Apply(target, source);
    } else {
      for (int64_t x = x0; x < x1; ++x, target += kBytesPerPixel, source += kBytesPerPixel) {
        target[kBlue] = source[kBlue];
        target[kGreen] = source[kGreen];
        target[kRed] = source[kRed];
      }
    }
  }
}

// Draws every pixel (x, y) as step(rx, ry) says for its position (rx, ry) =
// (x mod cw, y mod ch) inside its cell.  Every cell of a row is alike, so a
// cell row is split once into runs of equal steps and each run is drawn in
// all the cells of the row.  Each pixel is written at most once and from
// `source`, so the order of the writes does not matter.
template <class Step>
void DrawCells(const MovableFrame& frame, Step step) {
  const int32_t cw = frame.cellWidth;
  const int64_t ch = frame.cellHeight;
  for (int64_t y = 0; y < frame.image.height; ++y) {
    const int32_t ry = static_cast<int32_t>(y % ch);
    int32_t first = 0;
    CellStep current = step(0, ry);
    for (int32_t rx = 1; rx < cw; ++rx) {
      const CellStep next = step(rx, ry);
      if (next == current) continue;
      DrawRunInEveryCell(frame, y, first, rx, current);
      first = rx;
      current = next;
    }
    DrawRunInEveryCell(frame, y, first, cw, current);
  }
}

// Tints every pixel whose position in its cell is covered(rx, ry).
template <class Covered>
void CoverCells(const MovableFrame& frame, Covered covered) {
  DrawCells(frame, [&](int32_t rx, int32_t ry) {
    return covered(rx, ry) ? CellStep{true, 0, 0, true} : CellStep{};
  });
}

// Where a sliding rule takes a pixel's colour from, and whether tinted.
struct SlideSource {
  int64_t x, y;
  bool tinted;
};

// Gives every pixel the colour of the source that rule(x, y, rx, ry) names,
// tinted where the rule says.  The source is always (x, y) moved by an
// offset that depends only on (rx, ry), so rule(0, 0, rx, ry) is that offset.
template <class Rule>
void SlideCells(const MovableFrame& frame, Rule rule) {
  DrawCells(frame, [&](int32_t rx, int32_t ry) {
    const SlideSource s = rule(0, 0, rx, ry);
    return CellStep{true, s.x, s.y, s.tinted};
  });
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
