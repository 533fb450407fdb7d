#include "transforms/samplers.h"

#include <cmath>

#include "core/image.h"
#include "core/numeric.h"

namespace vorlane {

namespace {

inline double Channel(const uint8_t* buffer, int32_t width, int64_t c, int64_t r, int channel,
                      int bytesPerPixel) {
  const size_t offset = (static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)) *
                            static_cast<size_t>(bytesPerPixel) +
                        static_cast<size_t>(channel);
  return buffer[offset];
}

}  // namespace

uint8_t SampleBilinear(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                       int channel, int bytesPerPixel, uint8_t fill) {
  const BilinearAxis ax = BilinearAxisAt(x, width);
  const BilinearAxis ay = BilinearAxisAt(y, height);
  if (!ax.inside || !ay.inside) return fill;
  const int64_t ix = ax.index, iy = ay.index;
  const double v = BilinearValue(Channel(buffer, width, ix, iy, channel, bytesPerPixel),
                                 Channel(buffer, width, ix + 1, iy, channel, bytesPerPixel),
                                 Channel(buffer, width, ix, iy + 1, channel, bytesPerPixel),
                                 Channel(buffer, width, ix + 1, iy + 1, channel, bytesPerPixel),
                                 ax.fraction, ay.fraction);
  return LowByte(Trunc(v));
}

uint8_t SampleNearest(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                      int channel, int bytesPerPixel, uint8_t fill) {
  const int32_t ix = Trunc(std::floor(x));
  const int32_t iy = Trunc(std::floor(y));
  if (ix < 0 || ix >= width || iy < 0 || iy >= height) return fill;
  return buffer[(static_cast<size_t>(iy) * static_cast<size_t>(width) + static_cast<size_t>(ix)) *
                    static_cast<size_t>(bytesPerPixel) +
                static_cast<size_t>(channel)];
}

void SampleBilinearColour(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                          uint8_t* out) {
  BilinearColour(BilinearAxisAt(x, width), BilinearAxisAt(y, height), buffer, width, out);
}

}  // namespace vorlane
