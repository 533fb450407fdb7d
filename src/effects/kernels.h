// Pieces shared by the effects: argument clamps, the Completeness blend (as a
// table and per byte), exact division of bounded sums and of window sums, the
// integer form of the 3 × 3 kernels' whole weights, the stores of a row of
// colours under the mask rules, and the edge rule.
//
// Every effect reads its neighbourhood under one of two border rules:
// the edge rule (a coordinate outside the picture is replaced by the nearest
// valid one, so border pixels repeat outwards) for the blurs and the emboss,
// and window clipping (positions outside are ignored) for the rank filters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/image.h"
#include "core/numeric.h"
#include "core/vector_unit.h"

namespace vorlane::effects {

// v below lo becomes lo, above hi becomes hi; NaN passes unchanged.
inline double ClampReal(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

inline bool IsNaN(double v) { return !(v == v); }

// A whole count from a real product: below lo gives lo, above hi gives hi,
// otherwise its truncation.  A NaN product is neither below nor above; where
// its truncation, 0, would divide by zero (a cell size, a number of samples)
// it gives lo.  The Gaussian radius and the noise amplitude, for which 0 is
// harmless and leaves the picture as it was, test for NaN before this.
inline int32_t CountInRange(double v, int32_t lo, int32_t hi) {
  if (IsNaN(v)) return lo;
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
  explicit BlendTable(double p) : table_(256 * 256), keepsFiltered_(p == 1.0) {
    const double keep = 1.0 - p;
    for (int src = 0; src < 256; ++src)
      for (int f = 0; f < 256; ++f)
        table_[src * 256 + f] = LowByte(Trunc(src * keep + f * p));
  }
  uint8_t operator()(uint8_t src, uint8_t f) const { return table_[src * 256 + f]; }
  // f[i] becomes the blend of src[i] and f[i], for a row of bytes.  At p = 1
  // that is f itself (src × 0 + f × 1 is exactly f), and the row stays.
  void ApplyRow(const uint8_t* __restrict src, uint8_t* __restrict f, size_t count) const {
    if (keepsFiltered_) return;
    const uint8_t* __restrict table = table_.data();
    for (size_t i = 0; i < count; ++i) f[i] = table[src[i] * 256 + f[i]];
  }
  // The same for blue, green and red of a row of pixels; the fourth byte of
  // each pixel of f is left as it is.
  void ApplyColours(const uint8_t* __restrict src, uint8_t* __restrict f, size_t pixels) const {
    if (keepsFiltered_) return;
    const uint8_t* __restrict table = table_.data();
    for (size_t o = 0; o < pixels * 4; o += 4)
      for (size_t c = 0; c < 3; ++c) f[o + c] = table[src[o + c] * 256 + f[o + c]];
  }

 private:
  std::vector<uint8_t> table_;
  bool keepsFiltered_;
};

// The same blend computed per byte, for the kernels that run in vector
// forms: trunc(src × (1 − p) + f × p) in double precision, the operations of
// BlendTable's entries in their order.  p = 1 keeps f; at p = 0.5 both
// products are exact halves and so is their sum, which is (src + f) / 2
// rounded down; a NaN p gives 0, as its truncation does.
class BlendRule {
 public:
  explicit BlendRule(double p)
      : p_(p), keep_(1.0 - p), keepsFiltered_(p == 1.0), mean_(p == 0.5), zero_(IsNaN(p)) {}
  bool KeepsFiltered() const { return keepsFiltered_; }
  // f[i] becomes the blend of src[i] and f[i] for `count` bytes.
  VORLANE_KERNEL void Apply(const uint8_t* __restrict src, uint8_t* __restrict f, size_t count) const {
    if (keepsFiltered_) return;
    if (zero_) {
      std::memset(f, 0, count);
      return;
    }
    if (mean_) {
      for (size_t i = 0; i < count; ++i) f[i] = static_cast<uint8_t>((src[i] + f[i]) >> 1);
      return;
    }
    const double p = p_, keep = keep_;
    for (size_t i = 0; i < count; ++i) f[i] = static_cast<uint8_t>(static_cast<int32_t>(src[i] * keep + f[i] * p));
  }

 private:
  double p_;
  double keep_;
  bool keepsFiltered_;
  bool mean_;
  bool zero_;
};

// A whole centre weight c (1 to 21 for the blur, 9 to 32 for the sharpen)
// makes S = c × v ± N (N the sum of the eight neighbours, 0 to 2040) an
// integer computed exactly in double precision, and then
// f = ClampToByte(S × (1 / d)), d = c + 8 or c − 8, equals
// min(255, max(0, S) / d) in integers, which the tests prove for every weight
// and divisor admitted here and every S the kernel can form.  The quotient is
// (S × m) >> 18 with m = ceil(2^18 / d): m exceeds 2^18 / d by e / d with
// e < d, so the error S × e / (d × 2^18) stays below 1 / d while S × d < 2^18,
// which Applies requires.
class WholeWeight {
 public:
  static constexpr int kShift = 18;
  static constexpr int32_t kLargestSum = 8 * 255;
  static constexpr int32_t kLargestWeight = 32;
  static constexpr int32_t kLargestDivisor = 32;
  // True when `centre` and `divisor` are whole, at least 1, at most 32 (the
  // reach of both kernels; from 49 on, S × (1 / d) can fall just short of a
  // whole quotient), and the largest S times d stays below 2^18; otherwise
  // the kernel works in double precision.  A NaN is not whole.
  static bool Applies(double centre, double divisor) {
    if (!(centre >= 1 && centre <= kLargestWeight && divisor >= 1 && divisor <= kLargestDivisor)) return false;
    const int32_t c = static_cast<int32_t>(centre), d = static_cast<int32_t>(divisor);
    if (c != centre || d != divisor) return false;
    return int64_t{255 * c + kLargestSum} * d < (int64_t{1} << kShift);
  }
  // For a centre and divisor that Applies admits.
  WholeWeight(double centre, double divisor)
      : centre_(static_cast<int32_t>(centre)),
        multiplier_(((uint32_t{1} << kShift) + static_cast<uint32_t>(divisor) - 1) / static_cast<uint32_t>(divisor)) {}
  int32_t centre() const { return centre_; }
  uint32_t multiplier() const { return multiplier_; }
  // min(255, max(0, s) / d) for the multiplier of d.
  static VORLANE_KERNEL uint8_t Quotient(int32_t s, uint32_t multiplier) {
    const uint32_t positive = static_cast<uint32_t>(s > 0 ? s : 0);
    const uint32_t q = (positive * multiplier) >> kShift;
    return static_cast<uint8_t>(q > 255 ? 255 : q);
  }

 private:
  int32_t centre_;
  uint32_t multiplier_;
};

// At p = 0 the blend of src with any byte is src itself (src × 1 + f × 0 is
// exactly src): an effect whose result is that blend leaves the picture as it
// is and need not compute anything.
inline bool BlendKeepsSource(double p) { return p == 0.0; }

// Integer division of a sum below 2^17 by a divisor from 1 to 511, as one
// 32 × 32-bit multiplication and shift, which vector units do directly.  For
// d ≥ 2, m = floor(2^32 / d) + 1 fits 32 bits and exceeds 2^32 / d by e / d with
// e < d, so for every s < 2^17 the error s × e / 2^32 stays below 1 / d and
// floor(s × m / 2^32) = floor(s / d) exactly.  For d = 1, m is 0 and s itself
// is added back, without a branch.
class BoundedDivider {
 public:
  static constexpr uint32_t kMaxDividend = (1u << 17) - 1;
  static constexpr uint32_t kMaxDivisor = 511;
  explicit BoundedDivider(uint32_t d)
      : multiplier_(d == 1 ? 0 : static_cast<uint32_t>((uint64_t{1} << 32) / d + 1)),
        keep_(d == 1 ? ~0u : 0u) {}
  uint32_t operator()(uint32_t s) const {
    return static_cast<uint32_t>((uint64_t{s} * multiplier_) >> 32) + (s & keep_);
  }

 private:
  uint32_t multiplier_;
  uint32_t keep_;
};

// The mean of a window of d = 2r + 1 bytes (d odd, 1 to 511), floor(s / d)
// for a sum s from 0 to 255 × d, in single precision: floor((s + 0.5) × (1 / d)).
// s + 0.5 is exact, and (s + 0.5) / d lies at least 0.5 / d ≥ 1 / 1022 from
// every integer, while the two roundings move a value below 256 by less than
// 256 × 2^-23; so the truncation is the integer quotient.  The tests check it
// for every d and s.
class WindowDivider {
 public:
  static constexpr uint32_t kMaxDivisor = 511;
  explicit WindowDivider(uint32_t d) : inverse_(1.0f / static_cast<float>(d)) {}
  VORLANE_KERNEL uint8_t operator()(uint32_t s) const {
    const float q = (static_cast<float>(static_cast<int32_t>(s)) + 0.5f) * inverse_;
    return static_cast<uint8_t>(static_cast<int32_t>(q));
  }

 private:
  float inverse_;
};

// out[i] = divide(sums[i]) for a row; the two never overlap.
template <class Sum>
VORLANE_KERNEL void DivideRow(const Sum* __restrict sums, uint8_t* __restrict out, size_t count,
                      BoundedDivider divide) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(divide(sums[i]));
}

// The four bytes of one pixel as four 32-bit lanes, so that running sums
// along a row add whole pixels at a time.
using PixelLanes = uint32_t __attribute__((vector_size(16)));
inline PixelLanes Lanes(const uint8_t* px) { return PixelLanes{px[0], px[1], px[2], px[3]}; }

// Which pixels keep their old colours when a row of new ones is stored: none,
// those whose MaskByte is non-zero (the mask rule), or those whose MaskByte
// is 0 (the Gaussian blur's reverse rule).
enum class KeepColours { None, Marked, Unmarked };

// Blue, green and red of every pixel from `colours` into `out`, except where
// `keep` says; the MaskByte of `out` stays.  Whole pixels as 32-bit words
// (MaskByte the high byte).
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
constexpr uint32_t kColourBits = 0x00FFFFFFu;
VORLANE_KERNEL void StoreColoursKeeping(const uint8_t* __restrict colours, uint8_t* __restrict out, size_t pixels,
                                        KeepColours keep) {
  for (size_t i = 0; i < pixels; ++i) {
    uint32_t c, o;
    std::memcpy(&c, colours + i * 4, 4);
    std::memcpy(&o, out + i * 4, 4);
    const bool marked = (o & ~kColourBits) != 0;
    const bool kept = keep == KeepColours::None ? false : (keep == KeepColours::Marked ? marked : !marked);
    const uint32_t stored = kept ? o : (o & ~kColourBits) | (c & kColourBits);
    std::memcpy(out + i * 4, &stored, 4);
  }
}

// The same under the mask rule: with useMask a pixel whose MaskByte is
// non-zero keeps its colour.
VORLANE_KERNEL void StoreColours(const uint8_t* __restrict colours, uint8_t* __restrict out, size_t pixels,
                                 bool useMask) {
  StoreColoursKeeping(colours, out, pixels, useMask ? KeepColours::Marked : KeepColours::None);
}

// The filtered bytes f of a row of pixels, blended with the pixels' own
// bytes `own` by the rule and stored as StoreColours stores them.  f is
// changed; own may be out itself.
VORLANE_KERNEL void StoreFiltered(const uint8_t* own, uint8_t* __restrict f, uint8_t* out, size_t pixels,
                                  const BlendRule& blend, bool useMask) {
  blend.Apply(own, f, pixels * kBytesPerPixel);
  StoreColours(f, out, pixels, useMask);
}

// to(row x, column y) = from(row y, column x) for 4-byte pixels: a picture of
// `width` × `height` becomes one of `height` × `width`.  In tiles, so that
// both sides stay in cache.
inline void Transpose(const uint8_t* __restrict from, int64_t width, int64_t height,
                      uint8_t* __restrict to) {
  constexpr int64_t kTile = 16;
  const size_t pixel = 4;
  for (int64_t y0 = 0; y0 < height; y0 += kTile) {
    const int64_t y1 = y0 + kTile < height ? y0 + kTile : height;
    for (int64_t x0 = 0; x0 < width; x0 += kTile) {
      const int64_t x1 = x0 + kTile < width ? x0 + kTile : width;
      for (int64_t x = x0; x < x1; ++x) {
        uint8_t* column = to + static_cast<size_t>(x) * static_cast<size_t>(height) * pixel;
        const uint8_t* source = from + static_cast<size_t>(x) * pixel;
        for (int64_t y = y0; y < y1; ++y)
          std::memcpy(column + static_cast<size_t>(y) * pixel,
                      source + static_cast<size_t>(y) * static_cast<size_t>(width) * pixel, pixel);
      }
    }
  }
}

}  // namespace vorlane::effects
