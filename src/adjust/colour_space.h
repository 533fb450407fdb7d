// Per-pixel kernels of the colour-space adjustments.  Each reads and writes
// every unprotected pixel of the view once, in memory order, and never writes
// MaskByte.
//
// Each kernel has a plain form, one pixel at a time (the reference for its
// result), and vector forms (AVX2, AVX-512) that process 16 or 32 pixels per
// step with the same IEEE operations in the same order and precision, which
// must give the same bytes (the tests compare them on every colour).  The
// entry points without a suffix run the form `unit` names, or the best one
// below it that the processor has.
#pragma once

#include <cstdint>

#include "core/image.h"
#include "core/vector_unit.h"
#include "core/numeric.h"

namespace vorlane::adjust {

// Luminance in exactly this order of operations, in double precision.
inline int32_t Luminance(int32_t red, int32_t green, int32_t blue) {
  return Trunc((green * 0.59 + red * 0.3) + blue * 0.11);
}

// The integer part of the mean of the largest and the smallest channel.
inline int32_t Lightness(int32_t red, int32_t green, int32_t blue) {
  const int32_t largest = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
  const int32_t smallest = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
  return Trunc((largest + smallest) * 0.5);
}

// AdjustGrayscale: each channel becomes trunc(X * (1 - p) + Y * p).
void GrayscalePixels(const ImageView& image, double p, bool desaturate, VectorUnit unit);
void GrayscalePixelsPlain(const ImageView& image, double p, bool desaturate);
void GrayscaleAvx2(const ImageView& image, double p, bool desaturate);
void GrayscaleAvx512(const ImageView& image, double p, bool desaturate);

// AdjustColorize: each channel becomes trunc(T[Y] * p + X * (1 - p)) with its
// own table, Y the luminance.
struct ColorizeTables {
  uint8_t red[256], green[256], blue[256];
};
void ColorizePixels(const ImageView& image, double p, const ColorizeTables& tables, VectorUnit unit);
void ColorizePixelsPlain(const ImageView& image, double p, const ColorizeTables& tables);
void ColorizeAvx2(const ImageView& image, double p, const ColorizeTables& tables);
// Needs VBMI (the Avx512Vbmi level).
void ColorizeAvx512(const ImageView& image, double p, const ColorizeTables& tables);

// AdjustHue with the clamped angle.
void HuePixels(const ImageView& image, double p, double angle, VectorUnit unit);
void HuePixelsPlain(const ImageView& image, double p, double angle);
void HueAvx2(const ImageView& image, double p, double angle);
void HueAvx512(const ImageView& image, double p, double angle);

// AdjustSaturation with k = (level * p) * 0.01.
void SaturationPixels(const ImageView& image, double k, VectorUnit unit);
void SaturationPixelsPlain(const ImageView& image, double k);
void SaturationAvx2(const ImageView& image, double k);
void SaturationAvx512(const ImageView& image, double k);

}  // namespace vorlane::adjust
