// The sliding families of movable objects: the content of each cell (or of
// each half of it) scrolls, and the lines that wrap around, or the shifted
// part, are tinted.  The rules are followed literally: they are not exact
// rotations, and at a wrap-around one source line may show twice while
// another does not show.  The coordinate a rule does not name keeps the
// pixel's own value.
#include <cstdint>
#include <limits>

#include "draw/movable_objects.h"

namespace vorlane {

namespace {

// 2200-2203, one pixel: the whole cell scrolls by X1 (or Y1).
SlideSource ScrollRight(const CellQuantities& q, int64_t x, int64_t y, int32_t rx) {  // 2200
  if (rx <= q.X1) return {x - q.X1 + (q.cw - 1), y, true};
  return {x - q.X1, y, false};
}
SlideSource ScrollLeft(const CellQuantities& q, int64_t x, int64_t y, int32_t rx) {  // 2201
  if (rx >= q.cw - 1 - q.X1) return {x + q.X1 - (q.cw - 1), y, true};
  return {x + q.X1, y, false};
}
SlideSource ScrollDown(const CellQuantities& q, int64_t x, int64_t y, int32_t ry) {  // 2202
  if (ry >= q.ch - 1 - q.Y1) return {x, y + q.Y1 - (q.ch - 1), true};
  return {x, y + q.Y1, false};
}
SlideSource ScrollUp(const CellQuantities& q, int64_t x, int64_t y, int32_t ry) {  // 2203
  if (ry <= q.Y1) return {x, y - q.Y1 + (q.ch - 1), true};
  return {x, y - q.Y1, false};
}

}  // namespace

// 2100-2103: the two halves of the cell scroll toward the centre line by Yh
// (Xh) with the pushed lines returning tinted at the outer edges (2100,
// 2102), or by Yr (Xr) with the shifted middle part tinted (2101, 2103).
void RenderHalfScrolls(const MovableFrame& frame) {
  const CellQuantities q(frame);
  const int32_t cw = q.cw, ch = q.ch;
  switch (frame.type) {
    case 2100:
      SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) -> SlideSource {
        if (ry <= q.Yh) return {x, y + q.Hh - q.Yh, true};
        if (ry <= q.Hh) return {x, y - q.Yh, false};
        if (ry < ch - 1 - q.Yh) return {x, y + q.Yh, false};
        return {x, y - q.Hh + q.Yh, true};
      });
      break;
    case 2101:
      SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) -> SlideSource {
        if (ry <= q.Yr) return {x, y + q.Hh - q.Yr, false};
        if (ry >= ch - 1 - q.Yr) return {x, y - q.Hh + q.Yr, false};
        if (ry > q.Hh) return {x, y + q.Yr, true};
        return {x, y - q.Yr, true};
      });
      break;
    case 2102:
      SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) -> SlideSource {
        if (rx <= q.Xh) return {x + q.Wh - q.Xh, y, true};
        if (rx <= q.Wh) return {x - q.Xh, y, false};
        if (rx < cw - 1 - q.Xh) return {x + q.Xh, y, false};
        return {x - q.Wh + q.Xh, y, true};
      });
      break;
    case 2103:
      SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) -> SlideSource {
        if (rx <= q.Xr) return {x + q.Wh - q.Xr, y, false};
        if (rx >= cw - 1 - q.Xr) return {x - q.Wh + q.Xr, y, false};
        if (rx > q.Wh) return {x + q.Xr, y, true};
        return {x - q.Xr, y, true};
      });
      break;
    default: break;
  }
}

// 2200-2203: the whole cell scrolls right, left, down or up, and what leaves
// on one side returns tinted on the other.
void RenderCellScrolls(const MovableFrame& frame) {
  const CellQuantities q(frame);
  switch (frame.type) {
    case 2200:
      SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) { return ScrollRight(q, x, y, rx); });
      break;
    case 2201:
      SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) { return ScrollLeft(q, x, y, rx); });
      break;
    case 2202:
      SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) { return ScrollDown(q, x, y, ry); });
      break;
    case 2203:
      SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) { return ScrollUp(q, x, y, ry); });
      break;
    default: break;
  }
}

// 2300: the left half moves up and the right half down; 2301: the lower half
// moves right and the upper half left.
void RenderOppositeScrolls(const MovableFrame& frame) {
  const CellQuantities q(frame);
  // Each half follows a rule of one coordinate.
  if (frame.type == 2300) {
    SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) { return ScrollUp(q, x, y, ry); },
               CellPart{0, q.Wh + 1});
    SlideCells(frame, RuleReads::RowOnly, [&](int64_t x, int64_t y, int32_t, int32_t ry) { return ScrollDown(q, x, y, ry); },
               CellPart{q.Wh + 1});
  } else if (frame.type == 2301) {
    SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) { return ScrollRight(q, x, y, rx); },
               CellPart{0, std::numeric_limits<int32_t>::max(), 0, q.Hh + 1});
    SlideCells(frame, RuleReads::ColumnOnly, [&](int64_t x, int64_t y, int32_t rx, int32_t) { return ScrollLeft(q, x, y, rx); },
               CellPart{0, std::numeric_limits<int32_t>::max(), q.Hh + 1});
  }
}

}  // namespace vorlane
