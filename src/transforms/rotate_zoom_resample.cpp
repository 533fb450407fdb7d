// TransformRotate, TransformZoom and TransformResample: inverse mappings about
// the centre (Width * 0.5, Height * 0.5).  Every destination pixel computes
// its source position in the scratch copy and samples it there.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/row_gather.h"
#include "transforms/samplers.h"
#include "transforms/transforms.h"
#include "transforms/zoom_vector.h"

namespace vorlane {

// ---------------------------------------------------------------------------
// Rotate

void ToPolar(double x, double y, double cx, double cy, double* r, double* phi) {
  const double dx = x - cx;
  const double dy = y - cy;
  *r = std::hypot(dx, dy);
  if (*r == 0) {
    *phi = 0;
    return;
  }
  const double angle = std::acos(dx / *r);
  *phi = dy < 0 ? -angle : angle;
}

double RotationFitFactor(int32_t width, int32_t height, double theta) {
  const double cx = width * 0.5, cy = height * 0.5;
  const double corners[4][2] = {{0.0, 0.0},
                                {static_cast<double>(width - 1), 0.0},
                                {static_cast<double>(width - 1), static_cast<double>(height - 1)},
                                {0.0, static_cast<double>(height - 1)}};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double r, phi;
    ToPolar(corners[i][0], corners[i][1], cx, cy, &r, &phi);
    const double x = std::cos(phi + theta) * r + cx;
    const double y = std::sin(phi + theta) * r + cy;
    if (i == 0) {
      minX = maxX = x;
      minY = maxY = y;
      continue;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  const int32_t bw = Trunc(maxX - minX);
  const int32_t bh = Trunc(maxY - minY);
  const double kx = bw / static_cast<double>(width);
  const double ky = bh / static_cast<double>(height);
  return ky > kx ? ky : kx;
}

namespace {

// One destination pixel by the polar form, the reference computation.
void RotatedPixelPolar(int32_t x, int32_t y, double theta, double k, const uint8_t* scratch,
                       int32_t width, int32_t height, uint8_t* out) {
  const double cx = width * 0.5, cy = height * 0.5;
  double r, phi;
  ToPolar(x, y, cx, cy, &r, &phi);
  const double sx = std::cos(phi + theta) * k * r + cx;
  const double sy = std::sin(phi + theta) * k * r + cy;
  SampleBilinearColour(sx, sy, scratch, width, height, out);
}

enum class Certainty { Uncertain, Inside, Outside };

// One axis of the bilinear window shared by every position within `e` of
// `position`: Inside with the axis filled in, Outside when every such
// position samples the fill, Uncertain when they do not all agree (the window
// would change) or the position is not a number.  Positions are inside
// exactly when 0 <= position < size, and for those floor is truncation.
inline Certainty AxisIfCertain(double position, double e, int32_t size, BilinearAxis* axis) {
  const double lo = position - e, hi = position + e;
  if (hi < 0) return Certainty::Outside;
  if (!(lo >= 0)) return Certainty::Uncertain;
  if (!(hi < size)) return lo >= size ? Certainty::Outside : Certainty::Uncertain;
  const int32_t index = Trunc(lo);  // 0 <= lo < size: truncation is floor
  if (Trunc(hi) != index) return Certainty::Uncertain;
  // As BilinearAxisAt, for a position known to lie in the picture.
  if (index == size - 1) {
    axis->index = size - 2;
    axis->fraction = (position - 1.0) - axis->index;
  } else {
    axis->index = index;
    axis->fraction = position - index;
  }
  axis->inside = true;
  return Certainty::Inside;
}

// A bound on the difference between a source position worked out as the
// product k * R(theta) * (dx, dy) plus the centre and the polar form's,
// for a destination pixel at (dx, dy) from the centre.  Each form rounds a few
// times at the size of r * k (r <= |dx| + |dy|), plus the arccosine's error
// near 0 and pi, up to r / |dy| units per unit of its argument (r * k * r / |dy|
// in position, |dy| >= 0.5 off the centre row, where the angle is exact), plus
// the last additions at the size of the centre.  The factors hold these with a
// margin of over a thousand.
inline double PolarDifferenceBound(double dx, double dy, double k, double centreSum) {
  constexpr double kPerUnitOfReach = 1e-12;  // vs. a few units of 2^-52 per rounding
  constexpr double kPerUnitOfCentre = 1e-14;
  const double distance = std::fabs(dx) + std::fabs(dy);  // at least r
  const double reach = distance * k;
  return kPerUnitOfReach * (reach * (distance + 1) + 1) + kPerUnitOfCentre * (centreSum + reach);
}

// The pixel from a source position (sx, sy) known to lie within `e` of the
// one the polar form computes.  Writes the pixel and returns true only when
// every position within `e` gives the same bytes: the same window and, for
// each channel, the same truncated value.  The value moves by at most 255 per
// unit of fraction along each axis, plus rounding.
inline bool RotatedPixelIfCertain(double sx, double sy, double e, const uint8_t* scratch,
                                  int32_t width, int32_t height, uint8_t* out) {
  BilinearAxis ax, ay;
  const Certainty alongX = AxisIfCertain(sx, e, width, &ax);
  const Certainty alongY = AxisIfCertain(sy, e, height, &ay);
  if (alongX == Certainty::Outside || alongY == Certainty::Outside) {
    out[kBlue] = out[kGreen] = out[kRed] = 0;
    return true;
  }
  if (alongX == Certainty::Uncertain || alongY == Certainty::Uncertain) return false;
  constexpr double kRoundingOfTheSum = 1e-9;  // vs. a few units of 2^-45 for sums up to 255
  const double d = 2 * 255 * e + kRoundingOfTheSum;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const uint8_t* q00 = scratch + static_cast<size_t>(ay.index) * rowBytes + static_cast<size_t>(ax.index) * kBytesPerPixel;
  const uint8_t* q10 = q00 + kBytesPerPixel;
  const uint8_t* q01 = q00 + rowBytes;
  const uint8_t* q11 = q01 + kBytesPerPixel;
  uint8_t colour[3];
  for (int c = 0; c < 3; ++c) {
    const double v = BilinearValue(q00[c], q10[c], q01[c], q11[c], ax.fraction, ay.fraction);
    const int32_t t = Trunc(v);
    if (Trunc(v - d) != t || Trunc(v + d) != t) return false;
    colour[c] = LowByte(t);
  }
  std::memcpy(out, colour, 3);
  return true;
}

}  // namespace

void RotatePicturePolar(const ImageView& image, const uint8_t* scratch, double theta) {
  const double k = RotationFitFactor(image.width, image.height, theta);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, out += kBytesPerPixel) {
      RotatedPixelPolar(x, y, theta, k, scratch, image.width, image.height, out);
      out[kMaskByte] = 0;
    }
  }
}

void RotatePicture(const ImageView& image, const uint8_t* scratch, double theta) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double k = RotationFitFactor(width, height, theta);
  const double c = std::cos(theta), s = std::sin(theta);
  // The source position is centre + k * R(theta) * (destination - centre).
  // Worked out as that product it differs from the polar form only by
  // rounding, within PolarDifferenceBound; where that difference cannot
  // change the bytes the product form is used, elsewhere the polar form
  // itself, so every pixel gets the polar form's bytes.
  //
  // Every destination pixel is written, so clearing the picture first comes
  // down to writing each MaskByte as 0.
  for (int32_t y = 0; y < height; ++y) {
    const double dy = y - cy;
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) {
      const double dx = x - cx;
      const double sx = k * (c * dx - s * dy) + cx;
      const double sy = k * (s * dx + c * dy) + cy;
      const double e = PolarDifferenceBound(dx, dy, k, cx + cy);
      if (!RotatedPixelIfCertain(sx, sy, e, scratch, width, height, out))
        RotatedPixelPolar(x, y, theta, k, scratch, width, height, out);
      out[kMaskByte] = 0;
    }
  }
}

HRESULT VideoTransform::TransformRotate(double Completeness, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double a = !(Angle == Angle) ? 360.0 : (Angle < -360.0 ? -360.0 : (Angle > 360.0 ? 360.0 : Angle));
    if (std::fabs(a * p) < 0.001) return S_OK;
    const double theta = p * (a * p) * kDegreesToRadians;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    RotatePicture(image, scratch.data(), theta);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Zoom.  The source position of column x depends on x alone and that of row y
// on y alone, so each axis of the bilinear window is worked out once.

void ZoomPicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double inverse = 1 / scale;
  std::vector<BilinearAxis> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) columns[size_t(x)] = BilinearAxisAt((x - cx) * inverse + cx, width);
  std::vector<BilinearAxis> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = BilinearAxisAt((y - cy) * inverse + cy, height);
  // The vector forms need fractions that are numbers; a NaN scale (from a
  // NaN Completeness) makes every one NaN, and the plain form gives black.
  if (inverse == inverse) {
#if VORLANE_HAS_X86_VECTORS
    if (vectors == VectorUnit::Avx512) return ZoomPictureAvx512(image, scratch, columns, rows);
#endif
  }
  (void)vectors;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel)
      BilinearColour(columns[size_t(x)], rows[size_t(y)], scratch, width, out);
  }
}

HRESULT VideoTransform::TransformZoom(double Completeness, LONG Zoom) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t z = Zoom < -100 ? -100 : (Zoom > 100 ? 100 : Zoom);
    if (z == 0) return S_OK;
    if (std::fabs(p) < 0.001) return S_OK;
    double s;
    if (z < 0) {
      double f = std::fabs(z * p * 0.01);
      if (f > 0.999) f = 0.999;
      s = 1 - f;
    } else {
      const double t = z * p * 0.01;
      const int32_t m = image.width < image.height ? image.width : image.height;
      s = t * t * m * 0.5 + 1;
    }
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    ZoomPicture(image, scratch.data(), s, state_.VectorUnitToUse());
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Resample

double WrapPosition(double position, double period) {
  // Adding (or subtracting) a whole period to a position of smaller magnitude
  // is exact, so the repeated steps give position + q * period with at most
  // one rounding, in the last step.  q is the fewest periods that bring the
  // exact sum to >= 0 (or the exact difference to <= period); the estimate by
  // division is off by at most one and is corrected against those exact tests.
  if (position < 0) {
    double q = std::ceil(-position / period);
    if (q < 1) q = 1;
    for (int i = 0; i < 2 && q > 1 && (q - 1) * period >= -position; ++i) q -= 1;
    for (int i = 0; i < 2 && q * period < -position; ++i) q += 1;
    return position + q * period;
  }
  if (position > period) {
    double q = std::ceil(position / period) - 1;
    if (q < 1) q = 1;
    for (int i = 0; i < 2 && q > 1 && q * period >= position; ++i) q -= 1;
    for (int i = 0; i < 2 && (q + 1) * period < position; ++i) q += 1;
    return position - q * period;
  }
  return position;
}

namespace {

// The index of the nearest pixel along one axis of the resampled picture, or
// -1 where the sampler would return the fill.
std::vector<int32_t> ResampleAxis(int32_t size, double scale) {
  std::vector<int32_t> indices(static_cast<size_t>(size));
  const double centre = size * 0.5;
  const double period = size - 1;
  for (int32_t i = 0; i < size; ++i) {
    const int32_t index = Trunc(std::floor(WrapPosition((i - centre) * scale + centre, period)));
    indices[size_t(i)] = index < 0 || index >= size ? -1 : index;
  }
  return indices;
}

}  // namespace

void ResamplePicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors) {
  const int32_t width = image.width, height = image.height;
  const std::vector<int32_t> columns = ResampleAxis(width, scale);
  const std::vector<int32_t> rows = ResampleAxis(height, scale);
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = image.Row(y);
    const int32_t row = rows[size_t(y)];
    if (row < 0) {
      for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) StorePixel(out, LoadPixel(out) & kMaskBits);
      continue;
    }
    GatherRowColours(out, scratch + size_t(row) * rowBytes, columns.data(), width, true, vectors);
  }
}

HRESULT VideoTransform::TransformResample(double Completeness, LONG Times) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t m = image.width < image.height ? image.width : image.height;
    const int32_t t = Times < 1 ? 1 : (Times > m ? m : Times);
    const double s = (t - 1) * p + 1;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    ResamplePicture(image, scratch.data(), s, state_.VectorUnitToUse());
    return S_OK;
  });
}

}  // namespace vorlane
