#include "draw/geometry.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"

namespace vorlane {
namespace {

constexpr double kFlatness = 0.05;     // pixels between chord and curve
constexpr int64_t kMinSegments = 16;
constexpr int64_t kMaxSegments = int64_t{1} << 20;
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

Polygon EllipsePolygon(double cx, double cy, double a, double b) {
  // A chord of angle t on a circle of radius r stays within r t^2 / 8 of it.
  const double r = std::max(a, b);
  int64_t segments = kMinSegments;
  if (r > 0) segments = std::clamp<int64_t>(Trunc64(kTwoPi / std::sqrt(8.0 * kFlatness / r)) + 1,
                                             kMinSegments, kMaxSegments);
  segments += (4 - segments % 4) % 4;  // symmetric about both axes
  Polygon polygon;
  polygon.reserve(static_cast<size_t>(segments));
  for (int64_t i = 0; i < segments; ++i) {
    const double t = kTwoPi * static_cast<double>(i) / static_cast<double>(segments);
    polygon.push_back(Point{cx + a * std::cos(t), cy + b * std::sin(t)});
  }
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
