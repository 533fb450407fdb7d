#include "reference_samplers.h"

#include <cmath>

#include "reference_numeric.h"

namespace vorlane::test::reference {

uint8_t SampleBilinear(double x, double y, const uint8_t* buffer, int32_t width, int32_t height, int channel,
                       int bytesPerPixel, uint8_t fill) {
  int32_t ix = RefTrunc(std::floor(x));
  int32_t iy = RefTrunc(std::floor(y));
  if (ix == width - 1) {
    ix = width - 2;
    x = x - 1;
  }
  if (iy == height - 1) {
    iy = height - 2;
    y = y - 1;
  }
  if (ix < 0 || int64_t{ix} + 1 >= width || iy < 0 || int64_t{iy} + 1 >= height) return fill;
  const double fx = x - ix;
  const double fy = y - iy;
  auto P = [&](int64_t c, int64_t r) -> double { return buffer[(r * width + c) * bytesPerPixel + channel]; };
  double v = P(ix + 1, iy + 1) * fy * fx;
  v = v + P(ix, iy + 1) * (1 - fx) * fy;
  v = v + P(ix + 1, iy) * (1 - fy) * fx;
  v = v + P(ix, iy) * (1 - fy) * (1 - fx);
  return RefLowByteOfTrunc(v);
}

}  // namespace vorlane::test::reference
