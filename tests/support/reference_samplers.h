// The bilinear sampler written out step by step, for the reference
// implementations of the transforms and of the border, which samples with it.
#pragma once

#include <cstdint>

namespace vorlane::test::reference {

// Channel `channel` at the real position (x, y) of a picture of `width` x
// `height` pixels of `bytesPerPixel` bytes; `fill` outside.
uint8_t SampleBilinear(double x, double y, const uint8_t* buffer, int32_t width, int32_t height, int channel,
                       int bytesPerPixel, uint8_t fill);

}  // namespace vorlane::test::reference
