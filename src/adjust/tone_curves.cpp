// Tone curves: each adjustment evaluates its curve once per byte value into a
// 256-entry table and applies it to blue, green and red (ApplyLut), or builds
// one table per channel (ApplyLut3).  The curves depend only on the arguments.
#include <cmath>

#include "adjust/lut.h"
#include "adjust/tables.h"
#include "core/elementary.h"
#include "core/video_transform.h"

namespace vorlane {

using adjust::ApplyTable;
using adjust::ApplyTables;
using adjust::BlendWithIdentity;
using adjust::BuildOffsetTable;
using adjust::ClampInteger;
using adjust::ClampReal;
using adjust::LutStatus;

namespace {

constexpr int32_t kMaxLevel = 255;        // brightness levels
constexpr double kMaxPercent = 100.0;     // contrast, gamma and temperature levels
constexpr double kPercent = 0.01;
constexpr double kPivot = 127.5;          // contrast turns about the middle of the range
constexpr double kMinGammaBase = 0.0001;  // keeps 1 / t finite for the darkest gamma
constexpr double kTwoOver255 = 0.00784313725490196;
constexpr double kOneOver255 = 0.00392156862745098;
constexpr int32_t kMinPosterizeLevels = 2;
constexpr int32_t kMaxPosterizeLevels = 255;
constexpr double kWarmRed = 0.3;
constexpr double kWarmGreen = 0.05;
constexpr double kWarmBlue = -0.2;

}  // namespace

HRESULT VideoTransform::AdjustBrightness(double Completeness, LONG Level) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double d = p * ClampInteger(Level, -kMaxLevel, kMaxLevel);
    Lut table;
    BuildOffsetTable(d, table);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustBrightnessEx(double Completeness, LONG LevelR, LONG LevelG, LONG LevelB) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double dR = ClampInteger(LevelR, -kMaxLevel, kMaxLevel) * p;
    const double dG = ClampInteger(LevelG, -kMaxLevel, kMaxLevel) * p;
    const double dB = ClampInteger(LevelB, -kMaxLevel, kMaxLevel) * p;
    Lut red, green, blue;
    BuildOffsetTable(dR, red);
    BuildOffsetTable(dG, green);
    BuildOffsetTable(dB, blue);
    return LutStatus(ApplyTables(image, red, green, blue, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustContrast(double Completeness, double Level) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double level = ClampReal(Level, -kMaxPercent, kMaxPercent);
    const double s = (level * p) * kPercent;
    // The slope: from 0 to 1 for lowering levels, from 1 to 255 for raising
    // ones.  A NaN level takes the power branch and gives a NaN slope.
    const double f = level <= 0.0 ? s + 1.0 : math::Pow(255.0, s);
    Lut table;
    for (int i = 0; i < 256; ++i) table[i] = ClampToByte((static_cast<double>(i) - kPivot) * f + kPivot);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustGamma(double Completeness, double Level) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double level = ClampReal(Level, -kMaxPercent, kMaxPercent);
    const double s = (level * p) * kPercent;
    double g;
    if (level <= 0.0) {
      double t = s + 1.0;
      if (t < kMinGammaBase) t = kMinGammaBase;
      g = 1.0 / t;
    } else {
      g = 1.0 / math::Pow(255.0, s);
    }
    // 255 * (i / 255)^g.  When 255^g overflows, k is 0 and every entry is 0
    // (infinity times 0 is NaN, which ClampToByte turns into 0).
    const double k = 255.0 / math::Pow(255.0, g);
    Lut table;
    for (int i = 0; i < 256; ++i) table[i] = ClampToByte(math::Pow(static_cast<double>(i), g) * k);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustEqualize(double Completeness) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    Lut table;
    for (int i = 0; i < 256; ++i) {
      const double x = static_cast<double>(i);
      table[i] = BlendWithIdentity(ClampToByte(x * x * kTwoOver255), i, p);
    }
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustInvert(double Completeness) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    Lut table;
    for (int i = 0; i < 256; ++i) table[i] = BlendWithIdentity(255 - i, i, p);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustPosterize(double Completeness, LONG Levels) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const int32_t levels = ClampInteger(Levels, kMinPosterizeLevels, kMaxPosterizeLevels);
    const int32_t steps = levels - 1;
    const double w = steps * kOneOver255;
    Lut table;
    for (int i = 0; i < 256; ++i) {
      const int32_t q = ClampInteger(Trunc(static_cast<double>(i) * w + 0.5), 0, steps);
      table[i] = BlendWithIdentity(MulDiv(255, q, steps), i, p);
    }
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustTemperature(double Completeness, double Level) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double m = p * ClampReal(Level, -kMaxPercent, kMaxPercent);
    Lut red, green, blue;
    BuildOffsetTable(m * kWarmRed, red);
    BuildOffsetTable(m * kWarmGreen, green);
    BuildOffsetTable(m * kWarmBlue, blue);
    return LutStatus(ApplyTables(image, red, green, blue, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustThreshold(double Completeness, LONG Level, VARIANT_BOOL Grayscale) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    if (IsTrue(Grayscale)) {
      // The gray pass goes through the object's own interface table, like any
      // caller's call (read through a volatile, the pointer is opaque to the
      // compiler, which therefore cannot bind the call directly); its status
      // does not change this call's.
      IVideoTransform* volatile self = this;
      self->AdjustGrayscale(p, VARIANT_FALSE);
    }
    Lut table;
    for (int i = 0; i < 256; ++i) table[i] = BlendWithIdentity(i < Level ? 0 : 255, i, p);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

}  // namespace vorlane
