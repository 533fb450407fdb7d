// Plain, step-by-step transcriptions of the transforms, written for clarity
// and nothing else: every loop in the stated order, every formula as written,
// every wrap loop as a loop.  The tests compare the real kernels with these
// byte for byte.  Each takes the method's raw arguments (before any clamp) and
// returns the picture the call must leave.
#pragma once

#include <cstdint>

#include "reference_samplers.h"
#include "vorlane_test.h"

namespace vorlane::test::reference {

uint8_t SampleNearest(double x, double y, const uint8_t* buffer, int width, int height, int channel,
                      int bytesPerPixel, uint8_t fill);

Picture Flip(const Picture& in, bool useMask, double completeness, int16_t vertical);
Picture Shift(const Picture& in, double completeness, int32_t x, int32_t y);
Picture Rotate(const Picture& in, double completeness, double angle);
Picture Zoom(const Picture& in, double completeness, int32_t zoom);
Picture Resample(const Picture& in, double completeness, int32_t times);
Picture Perspective(const Picture& in, double completeness, int16_t vertical, double angle);
Picture Skew(const Picture& in, double completeness, int16_t vertical, double angle);
Picture Mirror(const Picture& in, bool useMask, double completeness, double level, int32_t type);

}  // namespace vorlane::test::reference

namespace vorlane::test {

// Picture sizes for the comparisons with the reference: the smallest, odd and
// uneven ones, and a few larger.
inline constexpr struct { int32_t width, height; } kCompareSizes[] = {
    {2, 2}, {3, 2}, {2, 5}, {5, 5}, {7, 4}, {16, 9}, {33, 17}, {64, 1 + 64}, {200, 150}, {151, 199},
    {1001, 3}, {3, 1001}};

// Runs `call` on `input` through the interface (with UseMask as given) and
// expects exactly the picture `want`, naming the case on failure.
inline void ExpectCall(const Picture& input, bool useMask,
                       const std::function<HRESULT(IVideoTransform*)>& call, const Picture& want,
                       const std::string& label) {
  SCOPED_TRACE(label + (useMask ? " mask" : "") + " on " + std::to_string(input.width) + "x" +
               std::to_string(input.height));
  EXPECT_PICTURE_EQ(Run(input, call, S_OK, useMask), want);
}

}  // namespace vorlane::test
