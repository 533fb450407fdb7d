// Colour-space adjustments: gray levels, colorize, hue and saturation.  Each
// computes a pixel's new colour from its own blue, green and red together, in
// place on Pixels, with no scratch copy; so any split into bands of rows
// gives the same bytes.
#include "adjust/colour_space.h"

#include "adjust/hsl.h"
#include "adjust/tables.h"
#include "core/bands.h"
#include "core/video_transform.h"

namespace vorlane {
namespace adjust {

namespace {

// Calls `change(pixel)` for every unprotected pixel in memory order.
template <class Change>
void ForEachUnprotected(const ImageView& image, Change&& change) {
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  for (size_t i = 0; i < count; ++i, px += kBytesPerPixel) {
    if (image.Protected(px)) continue;
    change(px);
  }
}

}  // namespace

void GrayscalePixelsPlain(const ImageView& image, double p, bool desaturate) {
  const double keep = 1.0 - p;
  ForEachUnprotected(image, [&](uint8_t* px) {
    const int32_t b = px[kBlue], g = px[kGreen], r = px[kRed];
    const double y = desaturate ? Lightness(r, g, b) : Luminance(r, g, b);
    px[kBlue] = LowByte(Trunc(b * keep + y * p));
    px[kGreen] = LowByte(Trunc(g * keep + y * p));
    px[kRed] = LowByte(Trunc(r * keep + y * p));
  });
}

void ColorizePixelsPlain(const ImageView& image, double p, const ColorizeTables& tables) {
  const double keep = 1.0 - p;
  ForEachUnprotected(image, [&](uint8_t* px) {
    const int32_t b = px[kBlue], g = px[kGreen], r = px[kRed];
    const int32_t y = Luminance(r, g, b);
    px[kBlue] = LowByte(Trunc(tables.blue[y] * p + b * keep));
    px[kGreen] = LowByte(Trunc(tables.green[y] * p + g * keep));
    px[kRed] = LowByte(Trunc(tables.red[y] * p + r * keep));
  });
}

void HuePixelsPlain(const ImageView& image, double p, double angle) {
  const double keep = 1.0 - p;
  ForEachUnprotected(image, [&](uint8_t* px) {
    const int32_t b = px[kBlue], g = px[kGreen], r = px[kRed];
    const Hsl hsl = RgbToHsl(ByteToUnit(px[kRed]), ByteToUnit(px[kGreen]), ByteToUnit(px[kBlue]));
    const UnitRgb out = HslToRgb(RotateHue(angle, hsl.h), hsl.l, hsl.s);
    px[kRed] = LowByte(Trunc(r * keep + (Wide(out.r) * p) * 255.0));
    px[kGreen] = LowByte(Trunc(g * keep + (Wide(out.g) * p) * 255.0));
    px[kBlue] = LowByte(Trunc(b * keep + (Wide(out.b) * p) * 255.0));
  });
}

void SaturationPixelsPlain(const ImageView& image, double k) {
  ForEachUnprotected(image, [&](uint8_t* px) {
    const Hsl hsl = RgbToHsl(ByteToUnit(px[kRed]), ByteToUnit(px[kGreen]), ByteToUnit(px[kBlue]));
    const UnitRgb out = HslToRgb(hsl.h, hsl.l, ScaleSaturation(k, hsl.s));
    px[kRed] = LowByte(Trunc(Wide(out.r) * 255.0));
    px[kGreen] = LowByte(Trunc(Wide(out.g) * 255.0));
    px[kBlue] = LowByte(Trunc(Wide(out.b) * 255.0));
  });
}

// The form to run: the one asked for, or the best one below it that the
// processor has.  The AVX-512 forms need VBMI besides; without it AVX2
// serves.  It runs on the rows of each band by themselves.
namespace {
template <class Form, class... Arguments>
void RunInBands(const ImageView& image, Form form, const Arguments&... arguments) {
  ForEachBand(image.pool, image.height,
              [&](int64_t first, int64_t last) { form(image.Rows(first, last), arguments...); });
}
}  // namespace

void GrayscalePixels(const ImageView& image, double p, bool desaturate, VectorUnit unit) {
  static constexpr VectorForms<void (*)(const ImageView&, double, bool)> kForms{
      GrayscalePixelsPlain, GrayscaleAvx2, nullptr, GrayscaleAvx512};
  RunInBands(image, kForms.For(unit), p, desaturate);
}

void ColorizePixels(const ImageView& image, double p, const ColorizeTables& tables, VectorUnit unit) {
  static constexpr VectorForms<void (*)(const ImageView&, double, const ColorizeTables&)> kForms{
      ColorizePixelsPlain, ColorizeAvx2, nullptr, ColorizeAvx512};
  RunInBands(image, kForms.For(unit), p, tables);
}

void HuePixels(const ImageView& image, double p, double angle, VectorUnit unit) {
  static constexpr VectorForms<void (*)(const ImageView&, double, double)> kForms{HuePixelsPlain, HueAvx2, nullptr,
                                                                                 HueAvx512};
  RunInBands(image, kForms.For(unit), p, angle);
}

void SaturationPixels(const ImageView& image, double k, VectorUnit unit) {
  static constexpr VectorForms<void (*)(const ImageView&, double)> kForms{SaturationPixelsPlain, SaturationAvx2,
                                                                         nullptr, SaturationAvx512};
  RunInBands(image, kForms.For(unit), k);
}

}  // namespace adjust

namespace {

constexpr double kMaxAngle = 360.0;
constexpr double kMaxSaturationLevel = 100.0;
constexpr double kPercent = 0.01;

// Below -limit gives -limit; limit and above, and NaN, give limit.
double ClampWithNaNHigh(double v, double limit) {
  if (v < -limit) return -limit;
  if (!(v < limit)) return limit;
  return v;
}

}  // namespace

HRESULT VideoTransform::AdjustGrayscale(double Completeness, VARIANT_BOOL Desaturate) {
  return OperateOnEachPixel([&](const ImageView& image) {
    adjust::GrayscalePixels(image, ClampCompleteness(Completeness), IsTrue(Desaturate), state_.VectorUnitToUse());
    return S_OK;
  });
}

HRESULT VideoTransform::AdjustColorize(double Completeness, LONG Red, LONG Green, LONG Blue) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    adjust::ColorizeTables tables;
    for (int32_t i = 0; i < 256; ++i) {
      tables.red[i] = LowByte(MulDiv(Red, i, 255));
      tables.green[i] = LowByte(MulDiv(Green, i, 255));
      tables.blue[i] = LowByte(MulDiv(Blue, i, 255));
    }
    adjust::ColorizePixels(image, p, tables, state_.VectorUnitToUse());
    return S_OK;
  });
}

HRESULT VideoTransform::AdjustHue(double Completeness, double Angle) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    adjust::HuePixels(image, p, ClampWithNaNHigh(Angle, kMaxAngle), state_.VectorUnitToUse());
    return S_OK;
  });
}

HRESULT VideoTransform::AdjustSaturation(double Completeness, double Level) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const double v = ClampWithNaNHigh(Level, kMaxSaturationLevel);
    adjust::SaturationPixels(image, (v * p) * kPercent, state_.VectorUnitToUse());
    return S_OK;
  });
}

}  // namespace vorlane
