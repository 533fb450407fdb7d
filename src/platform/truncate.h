// Real to integer, the one way every part of the component converts: toward
// zero, NaN to 0, and values beyond the integer's range saturated to its ends
// (a plain cast would be undefined behaviour).  The automation conversions and
// the font object need it as much as the operations do.
#pragma once

#include <cstdint>
#include <limits>

namespace vorlane {

// Real to 32-bit integer.
inline int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Real to 64-bit integer.
inline int64_t Trunc64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace vorlane
