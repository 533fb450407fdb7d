#include "transforms/samplers.h"

#include <cmath>
#include <cstddef>

#include "core/numeric.h"

namespace vorlane {

namespace {

inline double Channel(const uint8_t* buffer, int32_t width, int32_t c, int32_t r, int channel,
                      int bytesPerPixel) {
  const size_t offset =
      (static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)) * bytesPerPixel +
      channel;
  return buffer[offset];
}

}  // namespace

uint8_t SampleBilinear(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                       int channel, int bytesPerPixel, uint8_t fill) {
  int32_t ix = Trunc(std::floor(x));
  int32_t iy = Trunc(std::floor(y));
  if (ix == width - 1) {
    ix = width - 2;
    x -= 1.0;
  }
  if (iy == height - 1) {
    iy = height - 2;
    y -= 1.0;
  }
  if (ix < 0 || int64_t{ix} + 1 >= width || iy < 0 || int64_t{iy} + 1 >= height) return fill;
  const double fx = x - ix;
  const double fy = y - iy;
  const double v = Channel(buffer, width, ix + 1, iy + 1, channel, bytesPerPixel) * fy * fx +
                   Channel(buffer, width, ix, iy + 1, channel, bytesPerPixel) * (1 - fx) * fy +
                   Channel(buffer, width, ix + 1, iy, channel, bytesPerPixel) * (1 - fy) * fx +
                   Channel(buffer, width, ix, iy, channel, bytesPerPixel) * (1 - fy) * (1 - fx);
  return LowByte(Trunc(v));
}

uint8_t SampleNearest(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                      int channel, int bytesPerPixel, uint8_t fill) {
  const int32_t ix = Trunc(std::floor(x));
  const int32_t iy = Trunc(std::floor(y));
  if (ix < 0 || ix >= width || iy < 0 || iy >= height) return fill;
  return static_cast<uint8_t>(Channel(buffer, width, ix, iy, channel, bytesPerPixel));
}

}  // namespace vorlane
