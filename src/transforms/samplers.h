// Reading one channel of a picture at a real position.  Pixel (x, y) sits at
// the real point (x, y) itself, y counted in memory rows from the bottom.
#pragma once

#include <cstdint>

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

}  // namespace vorlane
