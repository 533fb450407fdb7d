// TransformPerspective and TransformSkew: forward mappings in integer
// arithmetic that squeeze the picture into a trapezoid or a parallelogram.
//
// Both modes are one mapping over an outer axis (columns in the vertical
// mode, rows in the horizontal mode) and an inner axis (the other one).  The
// outer axis is narrowed to [first, last] by `squeeze` pixels at each end;
// outer line u spans inner positions off0 .. size - 1 - off1 of the inner
// axis.  Products in front of each division are 64-bit: on wide or tall
// pictures they pass 32 bits.
#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/transforms.h"

namespace vorlane {

namespace {

constexpr double kOneOver180 = 0.005555555555555556;
constexpr double kOneOver360 = 0.002777777777777778;

enum class Slant { Perspective, Skew };

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

void SlantPicture(const ImageView& image, const uint8_t* scratch, bool vertical, double angle,
                  Slant slant) {
  const int64_t outerSize = vertical ? image.width : image.height;
  const int64_t innerSize = vertical ? image.height : image.width;
  const double magnitude = std::fabs(angle);
  const int64_t squeeze = Trunc(outerSize * magnitude * kOneOver180);
  const int64_t shorten =
      Trunc(innerSize * magnitude * (slant == Slant::Perspective ? kOneOver360 : kOneOver180));
  const int64_t first = Clamp64(squeeze, 0, outerSize - 2);
  const int64_t last = Clamp64(outerSize - 1 - squeeze, first + 1, outerSize - 1);
  const int64_t q = Clamp64(shorten, 0, innerSize - 2);
  const bool positive = angle >= 0;  // NaN counts as negative
  const int64_t outerSpan = outerSize - 1, innerSpan = innerSize - 1;

  // Pixel steps in memory along the two axes.
  const size_t rowBytes = static_cast<size_t>(image.width) * kBytesPerPixel;
  const size_t outerStep = vertical ? kBytesPerPixel : rowBytes;
  const size_t innerStep = vertical ? rowBytes : kBytesPerPixel;

  std::memset(image.pixels, 0, image.ByteSize());
  for (int64_t u = 0; u < outerSize; ++u) {
    const int64_t to = first + (u * (last - first)) / outerSpan;
    const int64_t fromFar = ((outerSpan - u) * q) / outerSpan;  // largest at u = 0
    const int64_t fromNear = (u * q) / outerSpan;               // largest at the last line
    int64_t off0, off1;
    if (slant == Slant::Perspective) {
      off0 = off1 = positive ? fromFar : fromNear;
    } else {
      off0 = positive ? fromFar : fromNear;
      off1 = positive ? fromNear : fromFar;
    }
    const int64_t span = (innerSpan - off1) - off0;
    const uint8_t* in = scratch + static_cast<size_t>(u) * outerStep;
    uint8_t* out = image.pixels + static_cast<size_t>(to) * outerStep;
    for (int64_t v = 0; v < innerSize; ++v) {
      const int64_t at = off0 + (v * span) / innerSpan;
      StorePixel(out + static_cast<size_t>(at) * innerStep,
                 LoadPixel(in + static_cast<size_t>(v) * innerStep) & kColourBits);
    }
  }
}

// The clamped angle times Completeness; NaN angles count as 90.
double SlantAngle(double completeness, double angle) {
  const double a = !(angle == angle) ? 90.0 : (angle < -90.0 ? -90.0 : (angle > 90.0 ? 90.0 : angle));
  return a * completeness;
}

}  // namespace

void PerspectivePicture(const ImageView& image, const uint8_t* scratch, bool vertical, double angle) {
  SlantPicture(image, scratch, vertical, angle, Slant::Perspective);
}

void SkewPicture(const ImageView& image, const uint8_t* scratch, bool vertical, double angle) {
  SlantPicture(image, scratch, vertical, angle, Slant::Skew);
}

HRESULT VideoTransform::TransformPerspective(double Completeness, VARIANT_BOOL Vertical, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double a = SlantAngle(ClampCompleteness(Completeness), Angle);
    if (std::fabs(a) < 0.001) return S_OK;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    PerspectivePicture(image, scratch.data(), IsTrue(Vertical), a);
    return S_OK;
  });
}

HRESULT VideoTransform::TransformSkew(double Completeness, VARIANT_BOOL Vertical, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double a = SlantAngle(ClampCompleteness(Completeness), Angle);
    if (std::fabs(a) < 0.001) return S_OK;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    SkewPicture(image, scratch.data(), IsTrue(Vertical), a);
    return S_OK;
  });
}

}  // namespace vorlane
