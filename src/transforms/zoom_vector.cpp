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

// How the 16 columns of one block find their two source pixels in a row.
enum class BlockReach : uint8_t {
  One,     // within the 16 pixels from `base`: one load, two permutes
  Two,     // within the 32 pixels from `base`: two loads, two permutes
  Gather,  // anywhere: gathers at the absolute column
};

struct ZoomBlock {
  BlockReach reach = BlockReach::Gather;
  int32_t base = 0;
  __mmask16 inside = 0;  // columns whose window lies in the picture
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

ZoomColumns PlanColumns(const std::vector<BilinearAxis>& columns, int32_t width, int32_t blocks) {
  ZoomColumns plan;
  plan.blocks.resize(size_t(blocks));
  plan.index.resize(size_t(blocks) * 16);
  plan.weightFar.resize(size_t(blocks) * 16);
  plan.weightNear.resize(size_t(blocks) * 16);
  plan.fraction.resize(size_t(blocks) * 16);
  for (int32_t b = 0; b < blocks; ++b) {
    ZoomBlock& block = plan.blocks[size_t(b)];
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t i = 0; i < 16; ++i) {
      const BilinearAxis& a = columns[size_t(b * 16 + i)];
      if (!a.inside) continue;
      block.inside = static_cast<__mmask16>(block.inside | (1u << i));
      lo = a.index < lo ? a.index : lo;
      hi = a.index > hi ? a.index : hi;
    }
    if (block.inside == 0) lo = hi = 0;
    // Windows start at lo .. hi and reach one pixel further.
    if (hi + 1 - lo < 16 && width >= 16) {
      block.reach = BlockReach::One;
      block.base = lo + 16 <= width ? lo : width - 16;
    } else if (hi + 1 - lo < 32 && width >= 32) {
      block.reach = BlockReach::Two;
      block.base = lo + 32 <= width ? lo : width - 32;
    } else {
      block.reach = BlockReach::Gather;
      block.base = 0;
    }
    for (int32_t i = 0; i < 16; ++i) {
      const BilinearAxis& a = columns[size_t(b * 16 + i)];
      const size_t at = size_t(b * 16 + i);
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
  return {_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), block.inside, index, from, 4),
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), block.inside, next, from, 4)};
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

// The exact colours of block b, as the plain form works them out: the
// bilinear sum in double precision in BilinearValue's order, truncated.
VORLANE_TARGET_AVX512 __m512i ExactColours(const uint8_t* lowerRow, const uint8_t* upperRow, const BilinearAxis& row,
                                           const ZoomColumns& plan, size_t b) {
  const PixelPair lower = FetchPairs(lowerRow, plan, b);  // p00, p10
  const PixelPair upper = FetchPairs(upperRow, plan, b);  // p01, p11
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d fy = _mm512_set1_pd(row.fraction);
  const __m512d gy = _mm512_sub_pd(one, fy);
  __m512i colour = _mm512_setzero_si512();
  for (int half = 0; half < 2; ++half) {
    const __m512d fx = _mm512_loadu_pd(plan.fraction.data() + b * 16 + size_t(half) * 8);
    const __m512d gx = _mm512_sub_pd(one, fx);
    __m512i halfColour = _mm512_setzero_si512();
    for (int c = 0; c < 3; ++c) {
      const __m512d p00 = Lanes(lower.left, c, half), p10 = Lanes(lower.right, c, half);
      const __m512d p01 = Lanes(upper.left, c, half), p11 = Lanes(upper.right, c, half);
      __m512d v = _mm512_mul_pd(_mm512_mul_pd(p11, fy), fx);
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p01, gx), fy));
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p10, gy), fx));
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p00, gy), gx));
      // 0 <= v < 256: the conversion is the truncation, and its low byte.
      const __m512i t = _mm512_castsi256_si512(_mm512_cvttpd_epi32(v));
      halfColour = _mm512_or_si512(halfColour, _mm512_slli_epi32(t, static_cast<unsigned>(8 * c)));
    }
    colour = half == 0 ? halfColour : _mm512_inserti64x4(colour, _mm512_castsi512_si256(halfColour), 1);
  }
  return colour;
}

// One destination row from the H of its two source rows; blocks with a
// column whose value is not certain are worked out exactly as well, and the
// exact colours taken there.
VORLANE_TARGET_AVX512 void BlendRows(uint8_t* out, const float* lower, const float* upper, size_t stride,
                                     const BilinearAxis& row, const ZoomColumns& plan, const uint8_t* lowerRow,
                                     const uint8_t* upperRow) {
  const __m512 near = _mm512_set1_ps(static_cast<float>(1 - row.fraction));
  const __m512 far = _mm512_set1_ps(static_cast<float>(row.fraction));
  const __m512 margin = _mm512_set1_ps(kCertainMargin);
  const __m512i maskBits = _mm512_set1_epi32(static_cast<int>(kMaskBits));
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    const size_t x0 = b * 16;
    const __mmask16 inside = plan.blocks[b].inside;
    __mmask16 certain = inside;
    __m512i colour = _mm512_setzero_si512();
    for (int c = 0; c < 3; ++c) {
      const __m512 a = _mm512_add_ps(_mm512_mul_ps(near, _mm512_loadu_ps(lower + size_t(c) * stride + x0)),
                                     _mm512_mul_ps(far, _mm512_loadu_ps(upper + size_t(c) * stride + x0)));
      const __m512i low = _mm512_cvttps_epi32(_mm512_sub_ps(a, margin));
      const __m512i high = _mm512_cvttps_epi32(_mm512_add_ps(a, margin));
      certain = _mm512_mask_cmpeq_epi32_mask(certain, low, high);
      colour = _mm512_or_si512(colour, _mm512_slli_epi32(low, static_cast<unsigned>(8 * c)));
    }
    const __mmask16 uncertain = static_cast<__mmask16>(inside & ~certain);
    if (uncertain != 0) colour = _mm512_mask_mov_epi32(colour, uncertain, ExactColours(lowerRow, upperRow, row, plan, b));
    uint8_t* target = out + x0 * kBytesPerPixel;
    // Outside columns get black; the MaskBytes stay.
    const __m512i kept = _mm512_and_si512(_mm512_loadu_si512(target), maskBits);
    _mm512_storeu_si512(target, _mm512_mask_or_epi32(kept, inside, kept, colour));
  }
}

}  // namespace

VORLANE_TARGET_AVX512 void ZoomPictureAvx512(const ImageView& image, const uint8_t* scratch,
                                             const std::vector<BilinearAxis>& columns,
                                             const std::vector<BilinearAxis>& rows) {
  const int32_t width = image.width, height = image.height;
  const int32_t blocks = width / 16;
  const ZoomColumns plan = PlanColumns(columns, width, blocks);
  const size_t stride = size_t(blocks) * 16;
  const size_t rowBytes = size_t(width) * kBytesPerPixel;
  // The H of two source rows, kept while the destination rows use them.
  std::vector<float> sums(stride * 3 * 2);
  int32_t held[2] = {-1, -1};
  auto sumsOf = [&](int32_t sourceRow, int32_t avoid) -> const float* {
    for (int s = 0; s < 2; ++s)
      if (held[s] == sourceRow) return sums.data() + size_t(s) * stride * 3;
    const int s = held[0] == avoid ? 1 : 0;
    held[s] = sourceRow;
    float* planes = sums.data() + size_t(s) * stride * 3;
    RowSums(scratch + size_t(sourceRow) * rowBytes, plan, planes, stride);
    return planes;
  };
  for (int32_t y = 0; y < height; ++y) {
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
      BlendRows(out, lower, upper, stride, row, plan, lowerRow, lowerRow + rowBytes);
    }
    for (int32_t x = blocks * 16; x < width; ++x)
      BilinearColour(columns[size_t(x)], row, scratch, width, out + size_t(x) * kBytesPerPixel);
  }
}

#endif

}  // namespace vorlane
