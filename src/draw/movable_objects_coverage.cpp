// The coverage families of movable objects: each pixel of a cell is tinted
// where the pattern covers its position (rx, ry) inside the cell, ry = 0 the
// cell's bottom row as displayed.  Integer thresholds come from the shared
// cell quantities; the real thresholds of the centred shapes and halves are
// compared with the integer positions as they are, without rounding.
#include <cmath>
#include <cstdint>

#include "draw/movable_objects.h"

namespace vorlane {

// 1100-1105: bands or corner boxes growing from two opposite sides.
void RenderEdgeBands(const MovableFrame& frame) {
  const CellQuantities q(frame);
  const int32_t cw = q.cw, ch = q.ch;
  switch (frame.type) {
    case 1100:  // bands from the bottom and top edges
      CoverCells(frame, RuleReads::RowOnly, [&](int32_t, int32_t ry) { return ry <= q.Yh || ry >= ch - 1 - q.Yh; });
      break;
    case 1101:  // a band opening from the middle row
      CoverCells(frame, RuleReads::RowOnly, [&](int32_t, int32_t ry) { return q.Yr <= ry && ry <= ch - 1 - q.Yr; });
      break;
    case 1102:  // bands from the left and right edges
      CoverCells(frame, RuleReads::ColumnOnly, [&](int32_t rx, int32_t) { return rx <= q.Xh || rx >= cw - 1 - q.Xh; });
      break;
    case 1103:  // a band opening from the middle column
      CoverCells(frame, RuleReads::ColumnOnly, [&](int32_t rx, int32_t) { return q.Xr <= rx && rx <= cw - 1 - q.Xr; });
      break;
    case 1104:  // boxes from the bottom-left and top-right corners
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
        return (rx <= q.X1 && ry <= q.Y1) || (rx >= cw - 1 - q.X1 && ry >= ch - 1 - q.Y1);
      });
      break;
    case 1105:  // boxes from the top-left and bottom-right corners
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
        return (rx <= q.X1 && ry >= ch - 1 - q.Y1) || (rx >= cw - 1 - q.X1 && ry <= q.Y1);
      });
      break;
    default: break;
  }
}

// 1200-1207: a wipe from one side or one corner.
void RenderWipes(const MovableFrame& frame) {
  const CellQuantities q(frame);
  const int32_t right = q.cw - 1 - q.X1;  // first column covered from the right
  const int32_t top = q.ch - 1 - q.Y1;    // first row covered from the top
  switch (frame.type) {
    case 1200: CoverCells(frame, RuleReads::ColumnOnly, [&](int32_t rx, int32_t) { return rx <= q.X1; }); break;
    case 1201: CoverCells(frame, RuleReads::ColumnOnly, [&](int32_t rx, int32_t) { return rx >= right; }); break;
    case 1202: CoverCells(frame, RuleReads::RowOnly, [&](int32_t, int32_t ry) { return ry >= top; }); break;
    case 1203: CoverCells(frame, RuleReads::RowOnly, [&](int32_t, int32_t ry) { return ry <= q.Y1; }); break;
    case 1204: CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return rx <= q.X1 && ry >= top; }); break;
    case 1205: CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return rx <= q.X1 && ry <= q.Y1; }); break;
    case 1206: CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return rx >= right && ry <= q.Y1; }); break;
    case 1207: CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return rx >= right && ry >= top; }); break;
    default: break;
  }
}

// 1300-1307: shapes centred in the cell.  dx = rx − mx and dy = ry − my are
// the position relative to the cell's centre.
void RenderCentredShapes(const MovableFrame& frame) {
  const CellQuantities q(frame);
  const double p = frame.p;
  const int32_t cw = q.cw, ch = q.ch;
  switch (frame.type) {
    case 1300: {  // a frame closing in
      const double hx = p * cw * 0.5, hy = p * ch * 0.5;
      const double rightEdge = (cw - 1) - hx, topEdge = (ch - 1) - hy;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return rx < hx || rx > rightEdge || ry < hy || ry > topEdge; });
      break;
    }
    case 1301: {  // a box opening from the centre, strict comparisons
      const double hx = p * cw * 0.5, hy = p * ch * 0.5;
      const double left = q.mx - hx, right = q.mx + hx, bottom = q.my - hy, top = q.my + hy;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return left < rx && rx < right && bottom < ry && ry < top; });
      break;
    }
    case 1302: {  // a diamond closing in
      const double reach = (1 - p) * (cw + ch) * 0.5;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return std::fabs(rx - q.mx) + std::fabs(ry - q.my) > reach; });
      break;
    }
    case 1303: {  // a diamond opening
      const double reach = p * (cw + ch) * 0.5;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return std::fabs(rx - q.mx) + std::fabs(ry - q.my) < reach; });
      break;
    }
    case 1304:    // a circle closing in
    case 1305: {  // a circle opening
      // cw² + ch² in 64 bits: on wide pictures it passes 2^31.
      const double squares = static_cast<double>(int64_t{cw} * cw + int64_t{ch} * ch);
      if (frame.type == 1304) {
        const double reach = (1 - p) * squares * 0.25;
        CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
          const double dx = rx - q.mx, dy = ry - q.my;
          return dx * dx + dy * dy > reach;
        });
      } else {
        const double reach = p * squares * 0.25;
        CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
          const double dx = rx - q.mx, dy = ry - q.my;
          return dx * dx + dy * dy < reach;
        });
      }
      break;
    }
    case 1306: {  // boxes growing from all four corners
      const double ey = p * (ch - 1) * 0.5, ex = p * (cw - 1) * 0.5;
      const double topEdge = (ch - 1) - ey, rightEdge = (cw - 1) - ex;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
        return (ry <= ey || ry >= topEdge) && (rx <= ex || rx >= rightEdge);
      });
      break;
    }
    case 1307: {  // a cross opening from the centre lines
      const double gy = (1 - p) * (ch - 1) * 0.5, gx = (1 - p) * (cw - 1) * 0.5;
      const double topEdge = (ch - 1) - gy, rightEdge = (cw - 1) - gx;
      CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) {
        return (gy <= ry && ry <= topEdge) || (gx <= rx && rx <= rightEdge);
      });
      break;
    }
    default: break;
  }
}

// 1400-1401: the two halves of the cell filled from opposite ends.
void RenderHalves(const MovableFrame& frame) {
  const CellQuantities q(frame);
  const double p = frame.p;
  const int32_t cw = q.cw, ch = q.ch;
  if (frame.type == 1400) {  // left half upward from the bottom, right half downward from the top
    const double rise = p * ch, fall = (ch - 1) - p * ch;
    CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return (rx < q.mx && ry < rise) || (rx >= q.mx && ry > fall); });
  } else if (frame.type == 1401) {  // lower half from the left, upper half from the right
    const double grow = p * cw, shrink = (cw - 1) - p * cw;
    CoverCells(frame, RuleReads::Both, [&](int32_t rx, int32_t ry) { return (ry < q.my && rx < grow) || (ry >= q.my && rx > shrink); });
  }
}

}  // namespace vorlane
