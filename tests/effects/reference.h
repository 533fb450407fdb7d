// Plain reference implementations of the ten effects, written as directly as
// possible from their algorithms: one pixel at a time, every neighbour read
// with its own edge test, no tables, no running sums.  The component's fast
// paths are compared with these byte for byte.
#pragma once

#include <cstdint>

#include "vorlane_test.h"

namespace vorlane::test::reference {

// Each takes the picture before the call and the arguments as the host passes
// them, and returns the picture after the call.
Picture Blur(const Picture& in, bool useMask, double completeness, double level);
Picture Sharpen(const Picture& in, bool useMask, double completeness, double level);
Picture GaussianBlur(const Picture& in, bool useMask, double completeness, int32_t size);
Picture MotionBlur(const Picture& in, bool useMask, double completeness, double angle, double distance);
Picture Emboss(const Picture& in, bool useMask, double completeness, double angle, double distance,
               double amount);
Picture Minimal(const Picture& in, bool useMask, double completeness, int32_t size);
Picture Maximal(const Picture& in, bool useMask, double completeness, int32_t size);
Picture Mosaic(const Picture& in, bool useMask, double completeness, int32_t size, int16_t simple);
// The random effects with the draws of the generator seeded by `seed`.
Picture Noise(const Picture& in, bool useMask, double completeness, double level, int16_t mono,
              uint32_t seed);
Picture Diffuse(const Picture& in, bool useMask, double completeness, double distance, uint32_t seed);

}  // namespace vorlane::test::reference
