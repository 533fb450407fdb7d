// Reading one channel of a picture at a real position.  Pixel (x, y) sits at
// the real point (x, y) itself, y counted in memory rows from the bottom.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/numeric.h"

namespace vorlane {

// Bilinear interpolation over the 2 x 2 window at floor(x), floor(y).  On the
// last column (row) the window moves one pixel inward with the same fraction,
// so a position exactly on it returns column width - 2.  Positions outside
// 0 <= x < width, 0 <= y < height return `fill`.
uint8_t SampleBilinear(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                       int channel, int bytesPerPixel, uint8_t fill);

// The pixel at floor(x), floor(y); `fill` outside the picture.
uint8_t SampleNearest(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                      int channel, int bytesPerPixel, uint8_t fill);

// The pieces of SampleBilinear, for transforms that sample many positions
// sharing a column or a row and want to work them out once.

// One axis of a bilinear sample: the first index of the 2-pixel window (after
// the last-column rule), the fraction within it, and whether the window lies
// inside 0 .. size - 1.
struct BilinearAxis {
  int32_t index = 0;
  double fraction = 0.0;
  bool inside = false;
};
inline BilinearAxis BilinearAxisAt(double position, int32_t size) {
  BilinearAxis axis;
  axis.index = Trunc(std::floor(position));
  // Last-column (last-row) rule: the window moves one pixel inward and the
  // position with it, so the fraction stays the same.
  if (axis.index == size - 1) {
    axis.index = size - 2;
    position -= 1.0;
  }
  axis.inside = axis.index >= 0 && int64_t{axis.index} + 1 < size;
  axis.fraction = position - axis.index;
  return axis;
}

// The interpolated value of the window p00 = (ix, iy), p10 = (ix + 1, iy),
// p01 = (ix, iy + 1), p11 = (ix + 1, iy + 1), in the one order of operations
// every sampler uses.
inline double BilinearValue(double p00, double p10, double p01, double p11, double fx, double fy) {
  return p11 * fy * fx + p01 * (1 - fx) * fy + p10 * (1 - fy) * fx + p00 * (1 - fy) * (1 - fx);
}

// Blue, green and red of a 4-byte-per-pixel picture sampled bilinearly at one
// position (fill 0 outside), written to out[0..2]: the same bytes as three
// SampleBilinear calls.
void SampleBilinearColour(double x, double y, const uint8_t* buffer, int32_t width, int32_t height,
                          uint8_t* out);
// The same for a position whose two axes are already worked out.
inline void BilinearColour(const BilinearAxis& ax, const BilinearAxis& ay, const uint8_t* buffer,
                           int32_t width, uint8_t* out) {
  if (!ax.inside || !ay.inside) {
    out[kBlue] = out[kGreen] = out[kRed] = 0;
    return;
  }
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const uint8_t* q00 = buffer + static_cast<size_t>(ay.index) * rowBytes +
                       static_cast<size_t>(ax.index) * kBytesPerPixel;
  const uint8_t* q10 = q00 + kBytesPerPixel;
  const uint8_t* q01 = q00 + rowBytes;
  const uint8_t* q11 = q01 + kBytesPerPixel;
  for (int c = 0; c < 3; ++c)
    out[c] = LowByte(Trunc(BilinearValue(q00[c], q10[c], q01[c], q11[c], ax.fraction, ay.fraction)));
}

}  // namespace vorlane
