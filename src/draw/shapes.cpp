// Lines, ellipses and the inverse shapes, drawn through the DrawingBridge.
//
// Integer coordinates are pixel centres: displayed pixel (x, y) covers
// [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5] in the coordinates of the shapes, so
// an aliased one-pixel line at integer y covers exactly row y.  The regions of
// the inverse rectangle are integer rectangles [x, x + width) x [y, y +
// height) of whole pixels.  cairo's device pixel (x, y) covers [x, x + 1], so
// centre-based geometry is shifted by half a pixel.
#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/bridge.h"
#include "draw/geometry.h"

namespace vorlane {
namespace {

constexpr double kPixelCentre = 0.5;
constexpr double kOutlineHalfWidth = 0.5;  // the ellipse outline is one pixel wide

// The corners of a shape in either order, as x0 <= x1, y0 <= y1 (64-bit so
// that widths across the whole 32-bit range do not overflow).
struct Corners {
  int64_t x0, y0, x1, y1;
  Corners(LONG left, LONG top, LONG right, LONG bottom)
      : x0(std::min(left, right)), y0(std::min(top, bottom)), x1(std::max(left, right)), y1(std::max(top, bottom)) {}
};

// The line as the quadrilateral its flat-capped pen covers.  A pen narrower
// than one pixel (Size 0 or negative included) draws the thinnest line, one
// pixel wide.
bool LinePolygon(LONG x1, LONG y1, LONG x2, LONG y2, float width, Polygon* out) {
  const Point a{x1 + kPixelCentre, y1 + kPixelCentre};
  const Point b{x2 + kPixelCentre, y2 + kPixelCentre};
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = math::Hypot(dx, dy);
  if (length == 0) return false;  // flat caps on a point cover nothing
  const double half = std::max(1.0, double{width}) / 2;
  const double nx = -dy / length * half;
  const double ny = dx / length * half;
  *out = Polygon{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  return true;
}

// The visible part of the ellipse inscribed in the bounding rectangle (x, y,
// width, height), grown by `grow` on each semi-axis.
Polygon InscribedEllipse(const ImageView& image, double x, double y, double width, double height, double grow) {
  return ClipToPicture(EllipsePolygon(x + width / 2 + kPixelCentre, y + height / 2 + kPixelCentre, width / 2 + grow,
                                      height / 2 + grow, PictureClip(image.width, image.height)),
                       image.width, image.height);
}

}  // namespace

HRESULT VideoTransform::DrawLine(double Completeness, LONG X1, LONG Y1, LONG X2, LONG Y2, LONG Color,
                                 LONG Alpha, LONG Size) {
  return Operate([&](const ImageView&) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const uint32_t argb = ColorToArgb(Color, Alpha, c);
    Polygon line;
    if (!LinePolygon(X1, Y1, X2, Y2, static_cast<float>(Size), &line)) return S_OK;
    bridge.ForEachTile([&](const Canvas& canvas) {
      SetSourceArgb(canvas.cr, argb);
      FillPolygons(canvas, {&line}, CAIRO_FILL_RULE_WINDING, CAIRO_ANTIALIAS_NONE);
    });
    return S_OK;
  });
}

HRESULT VideoTransform::DrawEllipse(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                                    LONG Color, LONG Alpha, VARIANT_BOOL Solid) {
  return Operate([&](const ImageView& image) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const uint32_t argb = ColorToArgb(Color, Alpha, c);
    const Corners k(Left, Top, Right, Bottom);
    const double x = static_cast<double>(k.x0), y = static_cast<double>(k.y0);
    const double w = static_cast<double>(k.x1 - k.x0), h = static_cast<double>(k.y1 - k.y0);
    const Polygon outer = InscribedEllipse(image, x, y, w, h, kOutlineHalfWidth);
    // The outline is the ring between the ellipses half a pixel outside and
    // inside the curve; an ellipse thinner than the pen has no inner edge.
    Polygon inner;
    if (w / 2 > kOutlineHalfWidth && h / 2 > kOutlineHalfWidth) inner = InscribedEllipse(image, x, y, w, h, -kOutlineHalfWidth);
    Polygon fill;
    if (IsTrue(Solid)) fill = InscribedEllipse(image, x, y, w, h, 0);
    bridge.ForEachTile([&](const Canvas& canvas) {
      SetSourceArgb(canvas.cr, argb);
      if (!fill.empty()) FillPolygons(canvas, {&fill}, CAIRO_FILL_RULE_WINDING, CAIRO_ANTIALIAS_GRAY);
      FillPolygons(canvas, {&outer, &inner}, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_ANTIALIAS_GRAY);
    });
    return S_OK;
  });
}

HRESULT VideoTransform::DrawInvRectangle(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                                         LONG Color, LONG Alpha) {
  return Operate([&](const ImageView&) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const uint32_t argb = ColorToArgb(Color, Alpha, c);
    const Corners k(Left, Top, Right, Bottom);
    // The hole is (x0, y0, x1 - x0 - 1, y1 - y0 - 1): the pixels x0 .. x1 - 2
    // by y0 .. y1 - 2 keep their colour.  A hole of no width or height is empty.
    Polygon hole;
    if (k.x1 - k.x0 - 1 > 0 && k.y1 - k.y0 - 1 > 0)
      hole = RectanglePolygon(static_cast<double>(k.x0), static_cast<double>(k.y0), static_cast<double>(k.x1 - 1),
                              static_cast<double>(k.y1 - 1));
    bridge.ForEachTile([&](const Canvas& canvas) {
      const Polygon whole = RectanglePolygon(canvas.ClipLeft(), canvas.ClipTop(), canvas.ClipRight(), canvas.ClipBottom());
      SetSourceArgb(canvas.cr, argb);
      FillPolygons(canvas, {&whole, &hole}, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_ANTIALIAS_NONE);
    });
    return S_OK;
  });
}

HRESULT VideoTransform::DrawInvEllipse(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                                       LONG Color, LONG Alpha) {
  return Operate([&](const ImageView& image) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const uint32_t argb = ColorToArgb(Color, Alpha, c);
    const Corners k(Left, Top, Right, Bottom);
    // The hole's bounding rectangle is one pixel narrower and lower than the
    // ellipse DrawEllipse draws; one of no width or height is empty.
    const int64_t w = k.x1 - k.x0 - 1, h = k.y1 - k.y0 - 1;
    Polygon hole;
    if (w > 0 && h > 0)
      hole = InscribedEllipse(image, static_cast<double>(k.x0), static_cast<double>(k.y0), static_cast<double>(w),
                              static_cast<double>(h), 0);
    bridge.ForEachTile([&](const Canvas& canvas) {
      const Polygon whole = RectanglePolygon(canvas.ClipLeft(), canvas.ClipTop(), canvas.ClipRight(), canvas.ClipBottom());
      SetSourceArgb(canvas.cr, argb);
      FillPolygons(canvas, {&whole, &hole}, CAIRO_FILL_RULE_EVEN_ODD, CAIRO_ANTIALIAS_NONE);
    });
    return S_OK;
  });
}

}  // namespace vorlane
