// The kernels of the geometric transforms.  Each works on a plain view of the
// picture; those that read their source from a copy of the picture get it as
// `scratch` (same size, 4 bytes per pixel).  The interface methods clamp the
// arguments, make the copy and call these.
//
// Coordinates: column x from the left, row y in memory order (row 0 is the
// bottom row as shown), pixel (x, y) at the real point (x, y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/vector_unit.h"

namespace vorlane {

// Forward mapping of every unprotected source pixel to the squeezed or
// mirrored column (row when `vertical`); the picture is cleared first, all
// four bytes.
void FlipPicture(const ImageView& image, const uint8_t* scratch, double completeness, bool vertical);
// The same without the copy, where the picture allows: no mask, and for a
// vertical flip a row map that is the identity or the reversal (Completeness
// 0 or 1).  False, with nothing written, where it does not.
bool FlipPictureInPlace(const ImageView& image, double completeness, bool vertical, VectorUnit vectors);

// In-place move of blue, green and red by whole pixels: (x, y) takes the
// colour of (x - dx, y + dy), black where that lies outside; MaskBytes stay.
// With the view's pool and a picture-sized `spare`, the rows move in bands
// from a copy in `spare`.
void ShiftPicture(const ImageView& image, int32_t dx, int32_t dy, uint8_t* spare = nullptr);

// The radius and angle of (x, y) about (cx, cy); the angle in (-pi, pi].
void ToPolar(double x, double y, double cx, double cy, double* r, double* phi);

// Turns the picture by `theta` radians about its centre and shrinks it so that
// the turned picture fits; the picture is cleared first, all four bytes.
void RotatePicture(const ImageView& image, const uint8_t* scratch, double theta,
                   VectorUnit vectors = kTopVectorUnit);
// Rows firstRow to endRow - 1 of the same, with the fit factor k already
// worked out (RotationFitFactor): each destination row depends on the scratch
// copy alone, so any split of the rows gives the same bytes.
void RotateRows(const ImageView& image, const uint8_t* scratch, double theta, double k, int32_t firstRow,
                int32_t endRow, VectorUnit vectors);
// The same by the polar form at every pixel: the reference that RotatePicture
// matches byte for byte.
void RotatePicturePolar(const ImageView& image, const uint8_t* scratch, double theta);
// The fit factor of a turn by `theta` for a picture of this size.
double RotationFitFactor(int32_t width, int32_t height, double theta);

// Bilinear magnification (scale > 1) or shrink about the centre; MaskBytes stay.
void ZoomPicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors);
// The same from `copy` (picture-sized), into which it first copies the rows
// the zoom reads, and no others.
void ZoomPictureFromPart(const ImageView& image, uint8_t* copy, double scale, VectorUnit vectors);

// Shrinks by `scale` about the centre and repeats the picture as tiles of
// (width - 1) x (height - 1); MaskBytes stay.
void ResamplePicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors);
// The same without a copy of the whole picture: only the rows read after they
// are rewritten are put aside first, in `spare` (picture-sized).
void ResamplePictureInPlace(const ImageView& image, uint8_t* spare, double scale, VectorUnit vectors);
// A resample position wrapped into the picture: repeatedly add `period` while
// below 0, then subtract it while above `period`; NaN stays NaN.
double WrapPosition(double position, double period);

// The forward mappings of perspective and skew.  `angle` is the clamped angle
// times Completeness, with |angle| >= 0.001 or NaN; the picture is cleared
// first, all four bytes.  They work in two blocks of the picture's size:
// `copy` (the source) always, `turned` (the result on its side) in the
// vertical mode.
void PerspectivePicture(const ImageView& image, bool vertical, double angle, uint8_t* copy, uint8_t* turned,
                        VectorUnit vectors);
void SkewPicture(const ImageView& image, bool vertical, double angle, uint8_t* copy, uint8_t* turned,
                 VectorUnit vectors);

// The kinds of TransformMirror.
enum class MirrorType : int32_t {
  Bottom = 8100,
  Top = 8101,
  Left = 8102,
  Right = 8103,
};
// Replaces the strip along one edge with a blurred reflection of the rest.
// `level` is clamped to [0, 100]; other types change nothing.
void MirrorRows(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type,
                double level, VectorUnit vectors);
// The columns are worked row by row in `workspace`, MirrorColumnsWorkspace
// bytes.
void MirrorColumns(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type,
                   double level, VectorUnit vectors, uint8_t* workspace);
size_t MirrorColumnsWorkspace(int32_t width, int32_t height);

}  // namespace vorlane
