// The vector forms of the zoom.
//
// The exact value of a channel is the bilinear sum in double precision, in
// the order BilinearValue fixes, truncated.  In real numbers that sum is
// separable: V = gy * (gx * p00 + fx * p10) + fy * (gx * p01 + fx * p11),
// with gx = 1 - fx and gy = 1 - fy as the double precision computes them.  The
// vector forms work it out that way in single precision, A, the inner
// parenthesis once per source row and column (H below) and the outer sum once
// per destination pixel, and use trunc(A) where that cannot differ from the
// double sum's truncation; elsewhere the pixel is worked out exactly, in
// vector registers, with the plain form's operations in the plain form's
// order.
//
// The bound.  With u = 2^-24 (single precision's unit roundoff) and M = 255:
// the weights in single precision are within u / 2 of the double ones, so an
// H in single precision is within u * M (weights) + 2 u M (two products and a
// sum, each rounded by at most u of its size) of the exact H, and A within
// u * M (weights) + 3 u M (the H's, weighted by gy + fy = 1 in reals, up to
// a factor 1 + 2^-52) + 2 u M (products and sum) of V: |A - V| <= 6.1 u M,
// below 9.3e-5.  The double sum is within 11 roundings of 2^-53 * 256 of V,
// below 3.2e-13.  So the double sum v lies within 9.4e-5 of A.  With
// d = 2^-12 (2.4e-4), A - d and A + d rounded to single precision (by at most
// 2^-16 = 1.6e-5 for values below 256) still lie below and above v, and
// truncation is monotone: where both truncate to one t, trunc(v) = t.  Every
// value is at least 0 (products and sums of numbers >= 0), so truncation and
// floor agree wherever it matters, and below 256.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/vector_unit.h"
#include "transforms/pixel_words.h"
#include "transforms/samplers.h"
#include "transforms/zoom_vector.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own uninitialised-use check then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane {

#if VORLANE_HAS_X86_VECTORS

namespace {

constexpr float kCertainMargin = 1.0f / 4096;  // d above

// How the columns of one block (16 for AVX-512, 8 for AVX2) find their two
// source pixels in a row.
enum class BlockReach : uint8_t {
  One,     // within one vector of pixels from `base`: one load, two permutes
  Two,     // within two vectors from `base` (AVX-512 only): two loads, two permutes
  Gather,  // anywhere: gathers at the absolute column
};

struct ZoomBlock {
  BlockReach reach = BlockReach::Gather;
  int32_t base = 0;
  uint16_t inside = 0;  // columns whose window lies in the picture, one bit each
};

// Everything the rows share: per block how to reach the source, and per
// column the window's first pixel (relative to the block's base, or absolute
// for gathers) and the two weights in single precision.
struct ZoomColumns {
  std::vector<ZoomBlock> blocks;
  std::vector<int32_t> index;
  std::vector<float> weightFar, weightNear;  // fx and 1 - fx
  std::vector<double> fraction;              // fx itself, for the exact sums
};

ZoomColumns PlanColumns(const std::vector<BilinearAxis>& columns, int32_t width, int32_t blocks, int32_t lanes) {
  ZoomColumns plan;
  const size_t count = size_t(blocks) * size_t(lanes);
  plan.blocks.resize(size_t(blocks));
  plan.index.resize(count);
  plan.weightFar.resize(count);
  plan.weightNear.resize(count);
  plan.fraction.resize(count);
  for (int32_t b = 0; b < blocks; ++b) {
    ZoomBlock& block = plan.blocks[size_t(b)];
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t i = 0; i < lanes; ++i) {
      const BilinearAxis& a = columns[size_t(b * lanes + i)];
      if (!a.inside) continue;
      block.inside = static_cast<uint16_t>(block.inside | (1u << i));
      lo = a.index < lo ? a.index : lo;
      hi = a.index > hi ? a.index : hi;
    }
    if (block.inside == 0) lo = hi = 0;
    // Windows start at lo .. hi and reach one pixel further.
    if (hi + 1 - lo < lanes && width >= lanes) {
      block.reach = BlockReach::One;
      block.base = lo + lanes <= width ? lo : width - lanes;
    } else if (lanes == 16 && hi + 1 - lo < 32 && width >= 32) {
      block.reach = BlockReach::Two;
      block.base = lo + 32 <= width ? lo : width - 32;
    } else {
      block.reach = BlockReach::Gather;
      block.base = 0;
    }
    for (int32_t i = 0; i < lanes; ++i) {
      const BilinearAxis& a = columns[size_t(b * lanes + i)];
      const size_t at = size_t(b * lanes + i);
      plan.index[at] = a.inside ? a.index - block.base : 0;
      plan.weightFar[at] = a.inside ? static_cast<float>(a.fraction) : 0.0f;
      plan.weightNear[at] = a.inside ? static_cast<float>(1 - a.fraction) : 0.0f;
      plan.fraction[at] = a.inside ? a.fraction : 0.0;
    }
  }
  return plan;
}

VORLANE_TARGET_AVX512 inline __m512 ChannelAsFloat(__m512i pixels, int channel) {
  return _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(pixels, static_cast<unsigned>(8 * channel)),
                                             _mm512_set1_epi32(0xFF)));
}

// The two source pixels of each column of block b in one source row: the
// window's first pixel and the one after it.
struct PixelPair {
  __m512i left, right;
};
VORLANE_TARGET_AVX512 inline PixelPair FetchPairs(const uint8_t* sourceRow, const ZoomColumns& plan, size_t b) {
  const ZoomBlock& block = plan.blocks[b];
  const __m512i index = _mm512_loadu_si512(plan.index.data() + b * 16);
  const __m512i next = _mm512_add_epi32(index, _mm512_set1_epi32(1));
  const uint8_t* from = sourceRow + size_t(block.base) * kBytesPerPixel;
  if (block.reach == BlockReach::One) {
    const __m512i pixels = _mm512_loadu_si512(from);
    return {_mm512_permutexvar_epi32(index, pixels), _mm512_permutexvar_epi32(next, pixels)};
  }
  if (block.reach == BlockReach::Two) {
    const __m512i low = _mm512_loadu_si512(from), high = _mm512_loadu_si512(from + 64);
    return {_mm512_permutex2var_epi32(low, index, high), _mm512_permutex2var_epi32(low, next, high)};
  }
  const __mmask16 inside = static_cast<__mmask16>(block.inside);
  return {_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, index, from, 4),
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, next, from, 4)};
}

// H of one source row for every block: planes[c * stride + x] for channel c.
VORLANE_TARGET_AVX512 void RowSums(const uint8_t* sourceRow, const ZoomColumns& plan, float* planes, size_t stride) {
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const size_t x0 = b * 16;
    const PixelPair pair = FetchPairs(sourceRow, plan, b);
    const __m512 near = _mm512_loadu_ps(plan.weightNear.data() + x0);
    const __m512 far = _mm512_loadu_ps(plan.weightFar.data() + x0);
    for (int c = 0; c < 3; ++c) {
      const __m512 sum = _mm512_add_ps(_mm512_mul_ps(near, ChannelAsFloat(pair.left, c)),
                                       _mm512_mul_ps(far, ChannelAsFloat(pair.right, c)));
      _mm512_storeu_ps(planes + size_t(c) * stride + x0, sum);
    }
  }
}

// Eight channel values (bytes in 32-bit lanes) as doubles.
VORLANE_TARGET_AVX512 inline __m512d Lanes(__m512i pixels, int channel, int half) {
  const __m512i bytes = _mm512_and_si512(_mm512_srli_epi32(pixels, static_cast<unsigned>(8 * channel)),
                                         _mm512_set1_epi32(0xFF));
  return _mm512_cvtepi32_pd(half == 0 ? _mm512_castsi512_si256(bytes) : _mm512_extracti64x4_epi64(bytes, 1));
}

// The exact values of the channels of block b that the single-precision
// estimate left open (open[c], one bit per column), as the plain form works
// them out: the bilinear sum in double precision in BilinearValue's order,
// truncated; written into estimate[c] there.
//
// Nearly every open value has a flat window in its channel (its four values
// equal p: the sum is then p in real numbers, and only the double sum's last
// bits decide between p and p - 1).  For those the sum is worked out from p
// alone, ((p fy) fx + (p gx) fy) + (p gy) fx + (p gy) gx: the same operations
// on the same values, with one conversion and p gy formed once.  Only a block
// with an open value whose window is not flat takes the whole sum as well.
// The block is worked whole, without a branch per channel or half: which
// values are open follows the picture and cannot be predicted.
VORLANE_TARGET_AVX512 inline __attribute__((always_inline)) void SettleOpenValues(const uint8_t* lowerRow, const uint8_t* upperRow, const BilinearAxis& row,
                                            const ZoomColumns& plan, size_t b, const __mmask16 open[3],
                                            __m512i estimate[3]) {
  const PixelPair lower = FetchPairs(lowerRow, plan, b);  // p00, p10
  const PixelPair upper = FetchPairs(upperRow, plan, b);  // p01, p11
  const __m512i differ = _mm512_or_si512(_mm512_or_si512(_mm512_xor_si512(lower.left, lower.right),
                                                         _mm512_xor_si512(lower.left, upper.left)),
                                         _mm512_xor_si512(lower.left, upper.right));
  __mmask16 notFlat = 0;
  for (int c = 0; c < 3; ++c)
    notFlat = static_cast<__mmask16>(notFlat | _mm512_mask_test_epi32_mask(open[c], differ, _mm512_set1_epi32(0xFF << (8 * c))));
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d fy = _mm512_set1_pd(row.fraction);
  const __m512d gy = _mm512_sub_pd(one, fy);
  __m256i exact[3][2];
  for (int half = 0; half < 2; ++half) {
    const __m512d fx = _mm512_loadu_pd(plan.fraction.data() + b * 16 + size_t(half) * 8);
    const __m512d gx = _mm512_sub_pd(one, fx);
    for (int c = 0; c < 3; ++c) {
      const __m512d p = Lanes(lower.left, c, half);
      const __m512d pgy = _mm512_mul_pd(p, gy);
      __m512d v = _mm512_mul_pd(_mm512_mul_pd(p, fy), fx);
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p, gx), fy));
      v = _mm512_add_pd(v, _mm512_mul_pd(pgy, fx));
      v = _mm512_add_pd(v, _mm512_mul_pd(pgy, gx));
      exact[c][half] = _mm512_cvttpd_epi32(v);
    }
    if (((notFlat >> (8 * half)) & 0xFF) == 0) continue;
    for (int c = 0; c < 3; ++c) {
      const __m512d p00 = Lanes(lower.left, c, half), p10 = Lanes(lower.right, c, half);
      const __m512d p01 = Lanes(upper.left, c, half), p11 = Lanes(upper.right, c, half);
      __m512d v = _mm512_mul_pd(_mm512_mul_pd(p11, fy), fx);
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p01, gx), fy));
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p10, gy), fx));
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p00, gy), gx));
      // 0 <= v < 256: the conversion is the truncation.
      exact[c][half] = _mm256_mask_mov_epi32(exact[c][half], static_cast<__mmask8>(notFlat >> (8 * half)),
                                             _mm512_cvttpd_epi32(v));
    }
  }
  for (int c = 0; c < 3; ++c)
    estimate[c] = _mm512_mask_mov_epi32(estimate[c], open[c],
                                        _mm512_inserti64x4(_mm512_castsi256_si512(exact[c][0]), exact[c][1], 1));
}

// One destination row from the H of its two source rows; the values the
// estimate leaves open are worked out exactly (SettleOpenValues).
VORLANE_TARGET_AVX512 void BlendRows(uint8_t* out, const float* lower, const float* upper, size_t stride,
                                     const BilinearAxis& row, const ZoomColumns& plan, const uint8_t* lowerRow,
                                     const uint8_t* upperRow) {
  const __m512 near = _mm512_set1_ps(static_cast<float>(1 - row.fraction));
  const __m512 far = _mm512_set1_ps(static_cast<float>(row.fraction));
  const __m512 margin = _mm512_set1_ps(kCertainMargin);
  const __m512i maskBits = _mm512_set1_epi32(static_cast<int>(kMaskBits));
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const size_t x0 = b * 16;
    const __mmask16 inside = static_cast<__mmask16>(plan.blocks[b].inside);
    __m512i estimate[3];
    __mmask16 open[3];
    for (int c = 0; c < 3; ++c) {
      const __m512 a = _mm512_add_ps(_mm512_mul_ps(near, _mm512_loadu_ps(lower + size_t(c) * stride + x0)),
                                     _mm512_mul_ps(far, _mm512_loadu_ps(upper + size_t(c) * stride + x0)));
      estimate[c] = _mm512_cvttps_epi32(_mm512_sub_ps(a, margin));
      open[c] = _mm512_mask_cmpneq_epi32_mask(inside, estimate[c], _mm512_cvttps_epi32(_mm512_add_ps(a, margin)));
    }
    if ((open[0] | open[1] | open[2]) != 0) SettleOpenValues(lowerRow, upperRow, row, plan, b, open, estimate);
    const __m512i colour = _mm512_or_si512(
        _mm512_or_si512(estimate[0], _mm512_slli_epi32(estimate[1], 8)), _mm512_slli_epi32(estimate[2], 16));
    uint8_t* target = out + x0 * kBytesPerPixel;
    // Outside columns get black; the MaskBytes stay.
    const __m512i kept = _mm512_and_si512(_mm512_loadu_si512(target), maskBits);
    _mm512_storeu_si512(target, _mm512_mask_or_epi32(kept, inside, kept, colour));
  }
}

// The rows of a vector form: `lanes` columns per block, its RowSums and
// BlendRows.
struct ZoomForm {
  int32_t lanes;
  void (*rowSums)(const uint8_t*, const ZoomColumns&, float*, size_t);
  void (*blendRows)(uint8_t*, const float*, const float*, size_t, const BilinearAxis&, const ZoomColumns&,
                    const uint8_t*, const uint8_t*);
};

void ZoomRows(const ImageView& image, const uint8_t* scratch, const std::vector<BilinearAxis>& columns,
              const std::vector<BilinearAxis>& rows, const ZoomForm& form) {
  const int32_t width = image.width, height = image.height;
  const int32_t blocks = width / form.lanes;
  const ZoomColumns plan = PlanColumns(columns, width, blocks, form.lanes);
  const size_t stride = size_t(blocks) * size_t(form.lanes);
  const size_t rowBytes = size_t(width) * kBytesPerPixel;
  // Each band keeps the sums of its own source rows.
  ForEachBand(image.pool, height, [&](int64_t first, int64_t last) {
    // The H of two source rows, kept while the destination rows use them.
    std::vector<float> sums(stride * 3 * 2);
    int32_t held[2] = {-1, -1};
    auto sumsOf = [&](int32_t sourceRow, int32_t avoid) -> const float* {
      for (int s = 0; s < 2; ++s)
        if (held[s] == sourceRow) return sums.data() + size_t(s) * stride * 3;
      const int s = held[0] == avoid ? 1 : 0;
      held[s] = sourceRow;
      float* planes = sums.data() + size_t(s) * stride * 3;
      form.rowSums(scratch + size_t(sourceRow) * rowBytes, plan, planes, stride);
      return planes;
    };
    for (int32_t y = int32_t(first); y < last; ++y) {
      const BilinearAxis& row = rows[size_t(y)];
      uint8_t* out = image.Row(y);
      if (!row.inside) {
        for (int32_t x = 0; x < width; ++x) StorePixel(out + size_t(x) * kBytesPerPixel, LoadPixel(out + size_t(x) * kBytesPerPixel) & kMaskBits);
        continue;
      }
      if (blocks > 0) {
        const float* lower = sumsOf(row.index, row.index + 1);
        const float* upper = sumsOf(row.index + 1, row.index);
        const uint8_t* lowerRow = scratch + size_t(row.index) * rowBytes;
        form.blendRows(out, lower, upper, stride, row, plan, lowerRow, lowerRow + rowBytes);
      }
      for (int32_t x = int32_t(stride); x < width; ++x)
        BilinearColour(columns[size_t(x)], row, scratch, width, out + size_t(x) * kBytesPerPixel);
    }
  });
}

// ---------------------------------------------------------------------------
// AVX2: the same steps on eight columns.

VORLANE_TARGET_AVX2 inline __m256 ChannelAsFloat8(__m256i pixels, int channel) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pixels, 8 * channel), _mm256_set1_epi32(0xFF)));
}

// The lanes of a block's bits as a vector mask (all ones where set).
VORLANE_TARGET_AVX2 inline __m256i LaneMask8(uint32_t bits) {
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit), bit);
}

struct PixelPair8 {
  __m256i left, right;
};
VORLANE_TARGET_AVX2 inline PixelPair8 FetchPairs8(const uint8_t* sourceRow, const ZoomColumns& plan, size_t b) {
  const ZoomBlock& block = plan.blocks[b];
  const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.index.data() + b * 8));
  const __m256i next = _mm256_add_epi32(index, _mm256_set1_epi32(1));
  const uint8_t* from = sourceRow + size_t(block.base) * kBytesPerPixel;
  if (block.reach == BlockReach::One) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    return {_mm256_permutevar8x32_epi32(pixels, index), _mm256_permutevar8x32_epi32(pixels, next)};
  }
  const __m256i inside = LaneMask8(block.inside);
  const int* base = reinterpret_cast<const int*>(from);
  return {_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, inside, 4),
          _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, next, inside, 4)};
}

VORLANE_TARGET_AVX2 void RowSums8(const uint8_t* sourceRow, const ZoomColumns& plan, float* planes, size_t stride) {
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const size_t x0 = b * 8;
    const PixelPair8 pair = FetchPairs8(sourceRow, plan, b);
    const __m256 near = _mm256_loadu_ps(plan.weightNear.data() + x0);
    const __m256 far = _mm256_loadu_ps(plan.weightFar.data() + x0);
    for (int c = 0; c < 3; ++c) {
      const __m256 sum = _mm256_add_ps(_mm256_mul_ps(near, ChannelAsFloat8(pair.left, c)),
                                       _mm256_mul_ps(far, ChannelAsFloat8(pair.right, c)));
      _mm256_storeu_ps(planes + size_t(c) * stride + x0, sum);
    }
  }
}

VORLANE_TARGET_AVX2 inline __m256d Lanes4(__m256i pixels, int channel, int half) {
  const __m256i bytes = _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * channel), _mm256_set1_epi32(0xFF));
  return _mm256_cvtepi32_pd(half == 0 ? _mm256_castsi256_si128(bytes) : _mm256_extracti128_si256(bytes, 1));
}

VORLANE_TARGET_AVX2 __m256i ExactColours8(const uint8_t* lowerRow, const uint8_t* upperRow, const BilinearAxis& row,
                                          const ZoomColumns& plan, size_t b) {
  const PixelPair8 lower = FetchPairs8(lowerRow, plan, b);  // p00, p10
  const PixelPair8 upper = FetchPairs8(upperRow, plan, b);  // p01, p11
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d fy = _mm256_set1_pd(row.fraction);
  const __m256d gy = _mm256_sub_pd(one, fy);
  __m128i halves[2];
  for (int half = 0; half < 2; ++half) {
    const __m256d fx = _mm256_loadu_pd(plan.fraction.data() + b * 8 + size_t(half) * 4);
    const __m256d gx = _mm256_sub_pd(one, fx);
    __m128i colour = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) {
      const __m256d p00 = Lanes4(lower.left, c, half), p10 = Lanes4(lower.right, c, half);
      const __m256d p01 = Lanes4(upper.left, c, half), p11 = Lanes4(upper.right, c, half);
      __m256d v = _mm256_mul_pd(_mm256_mul_pd(p11, fy), fx);
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p01, gx), fy));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p10, gy), fx));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p00, gy), gx));
      colour = _mm_or_si128(colour, _mm_slli_epi32(_mm256_cvttpd_epi32(v), 8 * c));
    }
    halves[half] = colour;
  }
  return _mm256_set_m128i(halves[1], halves[0]);
}

VORLANE_TARGET_AVX2 void BlendRows8(uint8_t* out, const float* lower, const float* upper, size_t stride,
                                    const BilinearAxis& row, const ZoomColumns& plan, const uint8_t* lowerRow,
                                    const uint8_t* upperRow) {
  const __m256 near = _mm256_set1_ps(static_cast<float>(1 - row.fraction));
  const __m256 far = _mm256_set1_ps(static_cast<float>(row.fraction));
  const __m256 margin = _mm256_set1_ps(kCertainMargin);
  const __m256i maskBits = _mm256_set1_epi32(static_cast<int>(kMaskBits));
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const size_t x0 = b * 8;
    const __m256i inside = LaneMask8(plan.blocks[b].inside);
    __m256i certain = inside;
    __m256i colour = _mm256_setzero_si256();
    for (int c = 0; c < 3; ++c) {
      const __m256 a = _mm256_add_ps(_mm256_mul_ps(near, _mm256_loadu_ps(lower + size_t(c) * stride + x0)),
                                     _mm256_mul_ps(far, _mm256_loadu_ps(upper + size_t(c) * stride + x0)));
      const __m256i low = _mm256_cvttps_epi32(_mm256_sub_ps(a, margin));
      const __m256i high = _mm256_cvttps_epi32(_mm256_add_ps(a, margin));
      certain = _mm256_and_si256(certain, _mm256_cmpeq_epi32(low, high));
      colour = _mm256_or_si256(colour, _mm256_slli_epi32(low, 8 * c));
    }
    const __m256i uncertain = _mm256_andnot_si256(certain, inside);
    if (!_mm256_testz_si256(uncertain, uncertain))
      colour = _mm256_blendv_epi8(colour, ExactColours8(lowerRow, upperRow, row, plan, b), uncertain);
    uint8_t* target = out + x0 * kBytesPerPixel;
    // Outside columns get black; the MaskBytes stay.
    const __m256i kept = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(target)), maskBits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_or_si256(kept, _mm256_and_si256(colour, inside)));
  }
}

}  // namespace

void ZoomPictureAvx512(const ImageView& image, const uint8_t* scratch, const std::vector<BilinearAxis>& columns,
                       const std::vector<BilinearAxis>& rows) {
  ZoomRows(image, scratch, columns, rows, ZoomForm{16, RowSums, BlendRows});
}

void ZoomPictureAvx2(const ImageView& image, const uint8_t* scratch, const std::vector<BilinearAxis>& columns,
                     const std::vector<BilinearAxis>& rows) {
  ZoomRows(image, scratch, columns, rows, ZoomForm{8, RowSums8, BlendRows8});
}

#endif

}  // namespace vorlane
