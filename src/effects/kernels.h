// Pieces shared by the effects: argument clamps, the Completeness blend as a
// table, exact division of bounded sums, and the edge rule.
//
// Every effect reads its neighbourhood under one of two border rules:
// the edge rule (a coordinate outside the picture is replaced by the nearest
// valid one, so border pixels repeat outwards) for the blurs and the emboss,
// and window clipping (positions outside are ignored) for the rank filters.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image.h"
#include "core/numeric.h"

namespace vorlane::effects {

// v below lo becomes lo, above hi becomes hi; NaN passes unchanged.
inline double ClampReal(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A whole count from a real product: below lo gives lo, above hi gives hi,
// otherwise its truncation.  A NaN product is neither below nor above, yet a
// count (a radius, a cell size, a number of samples, an amplitude) must stay
// in [lo, hi] whatever the arguments, so NaN gives lo as well.
inline int32_t CountInRange(double v, int32_t lo, int32_t hi) {
  if (!(v == v)) return lo;
  return Trunc(ClampReal(v, lo, hi));
}

// The edge rule for one coordinate: clamped to [0, size - 1].
inline int64_t EdgeClamp(int64_t v, int64_t size) {
  if (v < 0) return 0;
  if (v > size - 1) return size - 1;
  return v;
}

// The Completeness blend trunc(src × (1 − p) + f × p) of every pair of bytes,
// evaluated once per call (64 KB) so that the pixel loops only look it up.
// For p in [0, 1] the value lies in [0, 255]; a NaN p gives 0.
class BlendTable {
 public:
  explicit BlendTable(double p) : table_(256 * 256) {
    const double keep = 1.0 - p;
    for (int src = 0; src < 256; ++src)
      for (int f = 0; f < 256; ++f)
        table_[src * 256 + f] = LowByte(Trunc(src * keep + f * p));
  }
  // The row of all blends whose source value is src, indexed by f.
  const uint8_t* Row(uint8_t src) const { return table_.data() + src * 256; }
  uint8_t operator()(uint8_t src, uint8_t f) const { return table_[src * 256 + f]; }

 private:
  std::vector<uint8_t> table_;
};

// Integer division of a sum below 2^17 by a divisor from 1 to 511, as one
// multiplication and shift: with m = floor(2^32 / d) + 1 the error of m × d
// over 2^32 is below d, so for every s < 2^17 the product s × m lies below the
// next multiple of 2^32 and floor(s × m / 2^32) = floor(s / d) exactly.
class BoundedDivider {
 public:
  static constexpr uint32_t kMaxDividend = (1u << 17) - 1;
  static constexpr uint32_t kMaxDivisor = 511;
  explicit BoundedDivider(uint32_t d) : multiplier_((uint64_t{1} << 32) / d + 1) {}
  uint32_t operator()(uint32_t s) const { return static_cast<uint32_t>((s * multiplier_) >> 32); }

 private:
  uint64_t multiplier_;
};

}  // namespace vorlane::effects
