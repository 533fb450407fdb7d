// Shapes as polygons in double precision, clipped to a tile before cairo sees
// them (see bridge.h for why).
#pragma once

#include <cairo.h>

#include <initializer_list>
#include <vector>

#include "draw/bridge.h"

namespace vorlane {

struct Point {
  double x;
  double y;
};
using Polygon = std::vector<Point>;

struct ClipRect {
  double left, top, right, bottom;
};
// The picture grown by kClipMargin: what lies beyond cannot show.
ClipRect PictureClip(int32_t width, int32_t height);

// The part of a closed polygon inside the rectangle [left, right] x [top,
// bottom] (Sutherland-Hodgman).  Edges along the rectangle appear where the
// polygon was cut; a fill of the result equals the fill of the polygon inside
// the rectangle, for either fill rule.
Polygon ClipPolygon(const Polygon& polygon, double left, double top, double right, double bottom);

// The part of a polygon that can show on a picture of the given size: the
// polygon clipped to the picture grown by kClipMargin.  Done once before the
// tiles, so that a long curve costs each tile only its visible vertices.
Polygon ClipToPicture(const Polygon& polygon, int32_t width, int32_t height);

// The ellipse with centre (cx, cy) and semi-axes a, b as a closed polygon
// whose edges stay within a twentieth of a pixel of the curve inside `clip`;
// outside it, arcs may be cut short to chords, which changes nothing inside.
// So a huge ellipse costs only the vertices near the picture.
Polygon EllipsePolygon(double cx, double cy, double a, double b, const ClipRect& clip);

// The closed polygon of the rectangle [left, right] x [top, bottom].
Polygon RectanglePolygon(double left, double top, double right, double bottom);

// Fills the polygons (displayed coordinates) as one path on the canvas with
// the current source, after clipping each to the canvas's clip rectangle.
void FillPolygons(const Canvas& canvas, std::initializer_list<const Polygon*> polygons,
                  cairo_fill_rule_t rule, cairo_antialias_t antialias);

}  // namespace vorlane
