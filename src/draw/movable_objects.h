// The movable objects: 53 transition patterns drawn in every cell of a grid
// over the picture, advancing with Completeness from nothing to the whole
// picture tinted.  Shared pieces of the dispatcher and the eight renderers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/image.h"
#include "draw/pixel_runs.h"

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
// Alpha / 255: trunc(s × (1 − a) + k × a), its low eight bits, as one table
// per channel formed once per call.
ChannelTables MakeTint(int32_t color, int32_t alpha);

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
  const ChannelTables* tint;
  VectorUnit form;  // of the pixel runs
  // The rows drawn, firstRow .. endRow - 1 (one band of rows): a renderer
  // writes no other row, and gives these rows what a whole pass gives them.
  int64_t firstRow = 0;
  int64_t endRow = std::numeric_limits<int64_t>::max();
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

// Runs shorter than this many pixels (narrow cells) are drawn pixel by
// pixel in place: a call per run would cost more than the run.
constexpr int64_t kShortRun = 16;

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
    if (x1 - x0 < kShortRun) {
      for (int64_t x = x0; x < x1; ++x, target += kBytesPerPixel, source += kBytesPerPixel) {
        if (step.tinted)
          LookUpPixel(target, source, *frame.tint);
        else
          CopyColourPixel(target, source);
      }
    } else if (step.tinted) {
      LookUpRun(target, source, x1 - x0, *frame.tint, frame.form);
    } else {
      CopyColourRun(target, source, x1 - x0, frame.form);
    }
  }
}

// A run of equal steps in a cell row: positions first .. end - 1.
struct CellRun {
  int32_t first, end;
  CellStep step;
};

// Which positions a rule reads: both, only rx (every cell row is alike) or
// only ry (every position of a cell row is alike).  A renderer says so for
// its rule, so that a cell row is split into runs only where it can differ.
enum class RuleReads { Both, ColumnOnly, RowOnly };

// A part of the cell: positions left <= rx < right, bottom <= ry < top.
struct CellPart {
  int32_t left = 0, right = std::numeric_limits<int32_t>::max();
  int32_t bottom = 0, top = std::numeric_limits<int32_t>::max();
};

// Draws every pixel (x, y) whose position (rx, ry) = (x mod cw, y mod ch)
// inside its cell lies in `part` as step(rx, ry) says.  Every cell of a row
// is alike, and so is every row with the same ry, so a cell row is split
// once into runs of equal steps and each run is drawn in all the cells of
// all those rows.  Each pixel is written at most once and from `source`, so
// the order of the writes does not matter.
template <class Step>
void DrawCells(const MovableFrame& frame, RuleReads reads, Step step, CellPart part = {}) {
  const int32_t left = part.left < 0 ? 0 : part.left;
  const int32_t right = part.right < frame.cellWidth ? part.right : frame.cellWidth;
  const int64_t bottom = part.bottom < 0 ? 0 : part.bottom;
  const int64_t top = std::min<int64_t>({part.top, frame.cellHeight, frame.image.height});
  if (left >= right) return;
  const int64_t ch = frame.cellHeight;
  const int64_t endRow = std::min<int64_t>(frame.endRow, frame.image.height);
  std::vector<CellRun> runs;
  for (int64_t ry = bottom; ry < top; ++ry) {
    // The first row of the frame's rows at position ry of its cell.
    const int64_t firstY = frame.firstRow <= ry ? ry : ry + (frame.firstRow - ry + ch - 1) / ch * ch;
    if (firstY >= endRow) continue;
    if (reads == RuleReads::RowOnly) {
      runs.assign(1, CellRun{left, right, step(left, static_cast<int32_t>(ry))});
    } else if (reads == RuleReads::Both || runs.empty()) {
      runs.clear();
      CellRun current{left, 0, step(left, static_cast<int32_t>(ry))};
      for (int32_t rx = left + 1; rx < right; ++rx) {
        const CellStep next = step(rx, static_cast<int32_t>(ry));
        if (next == current.step) continue;
        current.end = rx;
        runs.push_back(current);
        current = CellRun{rx, 0, next};
      }
      current.end = right;
      runs.push_back(current);
    }
    for (int64_t y = firstY; y < endRow; y += ch)
      for (const CellRun& run : runs) DrawRunInEveryCell(frame, y, run.first, run.end, run.step);
  }
}

// Tints every pixel whose position in its cell is covered(rx, ry).
template <class Covered>
void CoverCells(const MovableFrame& frame, RuleReads reads, Covered covered) {
  DrawCells(frame, reads, [&](int32_t rx, int32_t ry) {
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
void SlideCells(const MovableFrame& frame, RuleReads reads, Rule rule, CellPart part = {}) {
  DrawCells(
      frame, reads,
      [&](int32_t rx, int32_t ry) {
        const SlideSource s = rule(0, 0, rx, ry);
        return CellStep{true, s.x, s.y, s.tinted};
      },
      part);
}

// The frame shared by all renderers (nothing below p = 0.001, the whole
// picture tinted above p = 0.999), then the family's own rule.
void DrawMovableObject(const MovableFrame& frame, MovableFamily family);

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
