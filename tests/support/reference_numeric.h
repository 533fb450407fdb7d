// The numeric rules written out plainly for reference implementations in
// tests, independent of the component's own helpers.
#pragma once

#include <cmath>
#include <cstdint>

namespace vorlane::test {

// Toward zero into 32 bits; NaN gives 0, values beyond the range saturate.
inline int32_t RefTrunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

// The low eight bits of the value truncated toward zero (NaN gives 0).
inline uint8_t RefLowByteOfTrunc(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(v))) & 0xFF);
}

// Below 0 gives 0, above 255 gives 255, otherwise the truncation.
inline uint8_t RefClampToByte(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(RefTrunc(v));
}

// Completeness clamped to [0, 1]; NaN passes.
inline double RefClamp(double p) { return p < 0 ? 0 : (p > 1 ? 1 : p); }

}  // namespace vorlane::test
