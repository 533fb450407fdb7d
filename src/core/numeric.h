// Numeric rules shared by every operation.  Results are defined bit for bit,
// so operation code converts reals only through these helpers and never uses
// a bare cast, round or lrint.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/truncate.h"

namespace vorlane {

// Degrees to radians, the factor every angle argument is multiplied by.
constexpr double kDegreesToRadians = 0.017453292519944444;

// Trunc and Trunc64 (real to integer toward zero, NaN 0, saturating) come
// from the platform layer, which converts the same way.

// The low eight bits of a truncated value, for the places that store a
// truncated integer into a byte.
inline uint8_t LowByte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu); }

// Below 0 gives 0, above 255 gives 255, otherwise the truncation; NaN gives 0.
inline uint8_t ClampToByte(double v) {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  if (!(v == v)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// Completeness below 0 becomes 0, above 1 becomes 1; NaN passes unchanged.
inline double ClampCompleteness(double p) {
  if (p < 0.0) return 0.0;
  if (p > 1.0) return 1.0;
  return p;
}

// a * b / c with the product formed exactly, rounded to nearest with halves
// away from zero.  A zero divisor or a quotient outside 32 bits gives -1, as
// the platform's routine of the same name does.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  const uint64_t quotient = (magnitude + divisor / 2) / divisor;
  const bool negative = (product < 0) != (c < 0);
  if (negative) {
    if (quotient > uint64_t{1} << 31) return -1;
    return static_cast<int32_t>(0 - static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  return static_cast<int32_t>(quotient);
}

// A 16-bit automation boolean counts as true only when all 16 bits are set.
inline bool IsTrue(int16_t value) { return value == -1; }

}  // namespace vorlane
