#include "draw/geometry.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "core/numeric.h"

namespace vorlane {
namespace {

constexpr double kFlatness = 0.05;     // pixels between chord and curve
constexpr int64_t kInitialArcs = 16;
constexpr int kMaxDepth = 20;
constexpr double kTwoPi = 6.283185307179586;

// One Sutherland-Hodgman pass against the half-plane inside(p).
template <class Inside, class Cross>
Polygon ClipAgainst(const Polygon& in, Inside inside, Cross cross) {
  Polygon out;
  if (in.empty()) return out;
  out.reserve(in.size() + 4);
  Point previous = in.back();
  bool previousInside = inside(previous);
  for (const Point& current : in) {
    const bool currentInside = inside(current);
    if (currentInside != previousInside) out.push_back(cross(previous, current));
    if (currentInside) out.push_back(current);
    previous = current;
    previousInside = currentInside;
  }
  return out;
}

Point CrossX(const Point& a, const Point& b, double x) {
  const double t = (x - a.x) / (b.x - a.x);
  return Point{x, a.y + (b.y - a.y) * t};
}
Point CrossY(const Point& a, const Point& b, double y) {
  const double t = (y - a.y) / (b.y - a.y);
  return Point{a.x + (b.x - a.x) * t, y};
}

}  // namespace

Polygon ClipPolygon(const Polygon& polygon, double left, double top, double right, double bottom) {
  Polygon p = ClipAgainst(polygon, [&](const Point& q) { return q.x >= left; },
                          [&](const Point& a, const Point& b) { return CrossX(a, b, left); });
  p = ClipAgainst(p, [&](const Point& q) { return q.x <= right; },
                  [&](const Point& a, const Point& b) { return CrossX(a, b, right); });
  p = ClipAgainst(p, [&](const Point& q) { return q.y >= top; },
                  [&](const Point& a, const Point& b) { return CrossY(a, b, top); });
  p = ClipAgainst(p, [&](const Point& q) { return q.y <= bottom; },
                  [&](const Point& a, const Point& b) { return CrossY(a, b, bottom); });
  return p;
}

ClipRect PictureClip(int32_t width, int32_t height) {
  return ClipRect{-kClipMargin, -kClipMargin, width + kClipMargin, height + kClipMargin};
}

Polygon ClipToPicture(const Polygon& polygon, int32_t width, int32_t height) {
  const ClipRect clip = PictureClip(width, height);
  return ClipPolygon(polygon, clip.left, clip.top, clip.right, clip.bottom);
}

Polygon EllipsePolygon(double cx, double cy, double a, double b, const ClipRect& clip) {
  // A chord of angle t on a curve whose parametrisation bends at most r per
  // unit angle squared stays within r t^2 / 8 of it.  The finest step is
  // 2 pi / (16 x 2^k), so the polygon is symmetric about both axes.
  const double r = std::max(std::fabs(a), std::fabs(b));
  int depth = 0;
  while (depth < kMaxDepth && r * math::Pow(kTwoPi / (kInitialArcs << depth), 2) / 8 > kFlatness) ++depth;
  auto at = [&](double t) { return Point{cx + a * math::Cos(t), cy + b * math::Sin(t)}; };
  Polygon polygon;
  // An arc whose box (grown by its bend) misses the clip rectangle is replaced
  // by its chord: what lies between them is outside the rectangle, so the fill
  // inside it is unchanged.
  auto subdivide = [&](auto&& self, int64_t i0, int level) -> void {
    const int64_t steps = int64_t{1} << (depth - level);
    const double t0 = kTwoPi * static_cast<double>(i0) / static_cast<double>(kInitialArcs << depth);
    const double t1 = kTwoPi * static_cast<double>(i0 + steps) / static_cast<double>(kInitialArcs << depth);
    const Point p0 = at(t0), p1 = at(t1);
    const double bend = r * (t1 - t0) * (t1 - t0) / 8;
    const bool misses = std::max(p0.x, p1.x) + bend < clip.left || std::min(p0.x, p1.x) - bend > clip.right ||
                        std::max(p0.y, p1.y) + bend < clip.top || std::min(p0.y, p1.y) - bend > clip.bottom;
    if (level == depth || misses) {
      polygon.push_back(p0);
      return;
    }
    self(self, i0, level + 1);
    self(self, i0 + steps / 2, level + 1);
  };
  for (int64_t arc = 0; arc < kInitialArcs; ++arc) subdivide(subdivide, arc << depth, 0);
  return polygon;
}

Polygon RectanglePolygon(double left, double top, double right, double bottom) {
  return Polygon{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

void FillPolygons(const Canvas& canvas, std::initializer_list<const Polygon*> polygons,
                  cairo_fill_rule_t rule, cairo_antialias_t antialias) {
  cairo_t* cr = canvas.cr;
  cairo_new_path(cr);
  for (const Polygon* polygon : polygons) {
    const Polygon clipped =
        ClipPolygon(*polygon, canvas.ClipLeft(), canvas.ClipTop(), canvas.ClipRight(), canvas.ClipBottom());
    if (clipped.size() < 3) continue;
    cairo_move_to(cr, clipped[0].x - canvas.x, clipped[0].y - canvas.y);
    for (size_t i = 1; i < clipped.size(); ++i) cairo_line_to(cr, clipped[i].x - canvas.x, clipped[i].y - canvas.y);
    cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, rule);
  cairo_set_antialias(cr, antialias);
  cairo_fill(cr);
}

}  // namespace vorlane
