// TransformRotate, TransformZoom and TransformResample: inverse mappings about
// the centre (Width * 0.5, Height * 0.5).  Every destination pixel computes
// its source position in the scratch copy and samples it there.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/elementary.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/row_gather.h"
#include "transforms/samplers.h"
#include "transforms/transforms.h"
#include "transforms/zoom_vector.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own uninitialised-use check then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane {

// ---------------------------------------------------------------------------
// Rotate

void ToPolar(double x, double y, double cx, double cy, double* r, double* phi) {
  const double dx = x - cx;
  const double dy = y - cy;
  *r = math::Hypot(dx, dy);
  if (*r == 0) {
    *phi = 0;
    return;
  }
  const double angle = math::Acos(dx / *r);
  *phi = dy < 0 ? -angle : angle;
}

double RotationFitFactor(int32_t width, int32_t height, double theta) {
  const double cx = width * 0.5, cy = height * 0.5;
  const double corners[4][2] = {{0.0, 0.0},
                                {static_cast<double>(width - 1), 0.0},
                                {static_cast<double>(width - 1), static_cast<double>(height - 1)},
                                {0.0, static_cast<double>(height - 1)}};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double r, phi;
    ToPolar(corners[i][0], corners[i][1], cx, cy, &r, &phi);
    const double x = math::Cos(phi + theta) * r + cx;
    const double y = math::Sin(phi + theta) * r + cy;
    if (i == 0) {
      minX = maxX = x;
      minY = maxY = y;
      continue;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  const int32_t bw = Trunc(maxX - minX);
  const int32_t bh = Trunc(maxY - minY);
  const double kx = bw / static_cast<double>(width);
  const double ky = bh / static_cast<double>(height);
  return ky > kx ? ky : kx;
}

namespace {

// One destination pixel by the polar form, the reference computation.
void RotatedPixelPolar(int32_t x, int32_t y, double theta, double k, const uint8_t* scratch,
                       int32_t width, int32_t height, uint8_t* out) {
  const double cx = width * 0.5, cy = height * 0.5;
  double r, phi;
  ToPolar(x, y, cx, cy, &r, &phi);
  const double sx = math::Cos(phi + theta) * k * r + cx;
  const double sy = math::Sin(phi + theta) * k * r + cy;
  SampleBilinearColour(sx, sy, scratch, width, height, out);
}

enum class Certainty { Uncertain, Inside, Outside };

// One axis of the bilinear window shared by every position within `e` of
// `position`: Inside with the axis filled in, Outside when every such
// position samples the fill, Uncertain when they do not all agree (the window
// would change) or the position is not a number.  Positions are inside
// exactly when 0 <= position < size, and for those floor is truncation.
inline Certainty AxisIfCertain(double position, double e, int32_t size, BilinearAxis* axis) {
  const double lo = position - e, hi = position + e;
  if (hi < 0) return Certainty::Outside;
  if (!(lo >= 0)) return Certainty::Uncertain;
  if (!(hi < size)) return lo >= size ? Certainty::Outside : Certainty::Uncertain;
  const int32_t index = Trunc(lo);  // 0 <= lo < size: truncation is floor
  if (Trunc(hi) != index) return Certainty::Uncertain;
  // As BilinearAxisAt, for a position known to lie in the picture.
  if (index == size - 1) {
    axis->index = size - 2;
    axis->fraction = (position - 1.0) - axis->index;
  } else {
    axis->index = index;
    axis->fraction = position - index;
  }
  axis->inside = true;
  return Certainty::Inside;
}

// A bound on the difference between a source position worked out as the
// product k * R(theta) * (dx, dy) plus the centre and the polar form's,
// for a destination pixel at (dx, dy) from the centre.  Each form rounds a few
// times at the size of r * k (r <= |dx| + |dy|), plus the arccosine's error
// near 0 and pi, up to r / |dy| units per unit of its argument (r * k * r / |dy|
// in position, |dy| >= 0.5 off the centre row, where the angle is exact), plus
// the last additions at the size of the centre.  The factors hold these with a
// margin of over a thousand.
constexpr double kPerUnitOfReach = 1e-12;  // vs. a few units of 2^-52 per rounding
constexpr double kPerUnitOfCentre = 1e-14;
inline double PolarDifferenceBound(double dx, double dy, double k, double centreSum) {
  const double distance = std::fabs(dx) + std::fabs(dy);  // at least r
  const double reach = distance * k;
  return kPerUnitOfReach * (reach * (distance + 1) + 1) + kPerUnitOfCentre * (centreSum + reach);
}

// The pixel from a source position (sx, sy) known to lie within `e` of the
// one the polar form computes.  Writes the pixel and returns true only when
// every position within `e` gives the same bytes: the same window and, for
// each channel, the same truncated value.  The value moves by at most 255 per
// unit of fraction along each axis, plus rounding.
constexpr double kRoundingOfTheSum = 1e-9;  // vs. a few units of 2^-45 for sums up to 255
inline bool RotatedPixelIfCertain(double sx, double sy, double e, const uint8_t* scratch,
                                  int32_t width, int32_t height, uint8_t* out) {
  BilinearAxis ax, ay;
  const Certainty alongX = AxisIfCertain(sx, e, width, &ax);
  const Certainty alongY = AxisIfCertain(sy, e, height, &ay);
  if (alongX == Certainty::Outside || alongY == Certainty::Outside) {
    out[kBlue] = out[kGreen] = out[kRed] = 0;
    return true;
  }
  if (alongX == Certainty::Uncertain || alongY == Certainty::Uncertain) return false;
  const double d = 2 * 255 * e + kRoundingOfTheSum;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const uint8_t* q00 = scratch + static_cast<size_t>(ay.index) * rowBytes + static_cast<size_t>(ax.index) * kBytesPerPixel;
  const uint8_t* q10 = q00 + kBytesPerPixel;
  const uint8_t* q01 = q00 + rowBytes;
  const uint8_t* q11 = q01 + kBytesPerPixel;
  uint8_t colour[3];
  for (int c = 0; c < 3; ++c) {
    const double v = BilinearValue(q00[c], q10[c], q01[c], q11[c], ax.fraction, ay.fraction);
    const int32_t t = Trunc(v);
    if (Trunc(v - d) != t || Trunc(v + d) != t) return false;
    colour[c] = LowByte(t);
  }
  std::memcpy(out, colour, 3);
  return true;
}

// Destination row y from column `from` on.  The source position is
// centre + k * R(theta) * (destination - centre).  Worked out as that product
// it differs from the polar form only by rounding, within
// PolarDifferenceBound; where that difference cannot change the bytes the
// product form is used, elsewhere the polar form itself, so every pixel gets
// the polar form's bytes.
//
// Every destination pixel is written, so clearing the picture first comes
// down to writing each MaskByte as 0.
void RotateRowPlain(const ImageView& image, const uint8_t* scratch, double theta, double k, double c, double s,
                    int32_t y, int32_t from) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double dy = y - cy;
  uint8_t* out = image.At(from, y);
  for (int32_t x = from; x < width; ++x, out += kBytesPerPixel) {
    const double dx = x - cx;
    const double sx = k * (c * dx - s * dy) + cx;
    const double sy = k * (s * dx + c * dy) + cy;
    const double e = PolarDifferenceBound(dx, dy, k, cx + cy);
    if (!RotatedPixelIfCertain(sx, sy, e, scratch, width, height, out))
      RotatedPixelPolar(x, y, theta, k, scratch, width, height, out);
    out[kMaskByte] = 0;
  }
}

}  // namespace

void RotatePicturePolar(const ImageView& image, const uint8_t* scratch, double theta) {
  const double k = RotationFitFactor(image.width, image.height, theta);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, out += kBytesPerPixel) {
      RotatedPixelPolar(x, y, theta, k, scratch, image.width, image.height, out);
      out[kMaskByte] = 0;
    }
  }
}

namespace {

// The vector form works eight destination pixels at a time with the plain
// form's operations in the plain form's order, lane by lane: the product
// form's position, the bound, the certainty of each axis and of each channel's
// truncation.  Lanes that are not certain take the polar form, as in the
// plain form.
#if VORLANE_HAS_X86_VECTORS

// A byte count below 2^52 as a double, exactly: its bits put into the
// mantissa of 2^52, less 2^52.
VORLANE_TARGET_AVX512 inline __m512d SmallToDouble(__m512i v) {
  const __m512i twoTo52 = _mm512_set1_epi64(0x4330000000000000);
  return _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(v, twoTo52)), _mm512_castsi512_pd(twoTo52));
}

// One axis of eight positions, as AxisIfCertain: `outside` where every
// position within e samples the fill, `inside` where all share one window
// inside the picture, with its first index and fraction.
struct AxisLanes {
  __mmask8 outside, inside;
  __m512i index;  // 64-bit lanes
  __m512d fraction;
};
VORLANE_TARGET_AVX512 inline AxisLanes AxisLanesIfCertain(__m512d position, __m512d e, int32_t size) {
  const __m512d lo = _mm512_sub_pd(position, e), hi = _mm512_add_pd(position, e);
  const __m512d sizeD = _mm512_set1_pd(size);
  AxisLanes a;
  a.outside = _mm512_cmp_pd_mask(hi, _mm512_setzero_pd(), _CMP_LT_OQ) | _mm512_cmp_pd_mask(lo, sizeD, _CMP_GE_OQ);
  const __mmask8 within = _mm512_cmp_pd_mask(lo, _mm512_setzero_pd(), _CMP_GE_OQ) & _mm512_cmp_pd_mask(hi, sizeD, _CMP_LT_OQ);
  // 0 <= lo <= hi < size: truncation is floor, and fits 32 bits.
  const __m256i loIndex = _mm512_maskz_cvttpd_epi32(within, lo);
  const __m256i hiIndex = _mm512_maskz_cvttpd_epi32(within, hi);
  a.inside = within & _mm256_cmpeq_epi32_mask(loIndex, hiIndex);
  const __m256i last = _mm256_set1_epi32(size - 1);
  const __mmask8 onLast = _mm256_cmpeq_epi32_mask(loIndex, last);
  const __m256i index = _mm256_mask_mov_epi32(loIndex, onLast, _mm256_set1_epi32(size - 2));
  const __m512d moved = _mm512_mask_sub_pd(position, onLast, position, _mm512_set1_pd(1.0));
  a.fraction = _mm512_sub_pd(moved, _mm512_cvtepi32_pd(index));
  a.index = _mm512_cvtepu32_epi64(index);
  return a;
}

VORLANE_TARGET_AVX512 void RotatePictureAvx512(const ImageView& image, const uint8_t* scratch, double theta) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double k = RotationFitFactor(width, height, theta);
  const double c = math::Cos(theta), s = math::Sin(theta);
  const int32_t blocks = width / 8;
  // Per column: dx, c * dx, s * dx, |dx|.
  std::vector<double> dxs(size_t(blocks) * 8), cdx(dxs.size()), sdx(dxs.size()), adx(dxs.size());
  for (size_t x = 0; x < dxs.size(); ++x) {
    dxs[x] = double(int32_t(x)) - cx;
    cdx[x] = c * dxs[x];
    sdx[x] = s * dxs[x];
    adx[x] = std::fabs(dxs[x]);
  }
  const size_t rowBytes = size_t(width) * kBytesPerPixel;
  const __m512d kV = _mm512_set1_pd(k), cxV = _mm512_set1_pd(cx), cyV = _mm512_set1_pd(cy);
  const __m512d one = _mm512_set1_pd(1.0), centreSum = _mm512_set1_pd(cx + cy);
  const __m512d perReach = _mm512_set1_pd(kPerUnitOfReach), perCentre = _mm512_set1_pd(kPerUnitOfCentre);
  const __m512d rounding = _mm512_set1_pd(kRoundingOfTheSum), twice255 = _mm512_set1_pd(2 * 255);
  const __m512i rowStep = _mm512_set1_epi64(int64_t(rowBytes));
  const __m512i byteMask = _mm512_set1_epi64(0xFF);
  for (int32_t y = 0; y < height; ++y) {
    const double dy = y - cy;
    const __m512d sdy = _mm512_set1_pd(s * dy), cdy = _mm512_set1_pd(c * dy), ady = _mm512_set1_pd(std::fabs(dy));
    uint8_t* out = image.Row(y);
    for (int32_t b = 0; b < blocks; ++b) {
      const size_t x0 = size_t(b) * 8;
      const __m512d sx = _mm512_add_pd(_mm512_mul_pd(kV, _mm512_sub_pd(_mm512_loadu_pd(cdx.data() + x0), sdy)), cxV);
      const __m512d sy = _mm512_add_pd(_mm512_mul_pd(kV, _mm512_add_pd(_mm512_loadu_pd(sdx.data() + x0), cdy)), cyV);
      // PolarDifferenceBound, lane by lane.
      const __m512d distance = _mm512_add_pd(_mm512_loadu_pd(adx.data() + x0), ady);
      const __m512d reach = _mm512_mul_pd(distance, kV);
      const __m512d e = _mm512_add_pd(
          _mm512_mul_pd(perReach, _mm512_add_pd(_mm512_mul_pd(reach, _mm512_add_pd(distance, one)), one)),
          _mm512_mul_pd(perCentre, _mm512_add_pd(centreSum, reach)));
      const AxisLanes ax = AxisLanesIfCertain(sx, e, width);
      const AxisLanes ay = AxisLanesIfCertain(sy, e, height);
      const __mmask8 black = ax.outside | ay.outside;
      const __mmask8 inside = static_cast<__mmask8>(ax.inside & ay.inside & ~black);
      __mmask8 certain = black;
      __m256i colour = _mm256_setzero_si256();
      if (inside != 0) {
        const __m512i offset = _mm512_add_epi64(_mm512_mul_epu32(ay.index, rowStep), _mm512_slli_epi64(ax.index, 2));
        const __m512i low = _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), inside, offset, scratch, 1);
        const __m512i high = _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), inside, _mm512_add_epi64(offset, rowStep), scratch, 1);
        const __m512d fx = ax.fraction, fy = ay.fraction;
        const __m512d gx = _mm512_sub_pd(one, fx), gy = _mm512_sub_pd(one, fy);
        const __m512d d = _mm512_add_pd(_mm512_mul_pd(twice255, e), rounding);
        __mmask8 stable = inside;
        for (int ch = 0; ch < 3; ++ch) {
          const unsigned shift = static_cast<unsigned>(8 * ch);
          const __m512d p00 = SmallToDouble(_mm512_and_si512(_mm512_srli_epi64(low, shift), byteMask));
          const __m512d p10 = SmallToDouble(_mm512_and_si512(_mm512_srli_epi64(low, shift + 32), byteMask));
          const __m512d p01 = SmallToDouble(_mm512_and_si512(_mm512_srli_epi64(high, shift), byteMask));
          const __m512d p11 = SmallToDouble(_mm512_and_si512(_mm512_srli_epi64(high, shift + 32), byteMask));
          __m512d v = _mm512_mul_pd(_mm512_mul_pd(p11, fy), fx);
          v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p01, gx), fy));
          v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p10, gy), fx));
          v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(p00, gy), gx));
          // Inside lanes have fractions in [0, 1): v and v -+ d lie well
          // within 32 bits, where the conversion is the truncation.
          const __m256i t = _mm512_maskz_cvttpd_epi32(inside, v);
          const __m256i below = _mm512_maskz_cvttpd_epi32(inside, _mm512_sub_pd(v, d));
          const __m256i above = _mm512_maskz_cvttpd_epi32(inside, _mm512_add_pd(v, d));
          stable = stable & _mm256_cmpeq_epi32_mask(below, t) & _mm256_cmpeq_epi32_mask(above, t);
          colour = _mm256_or_si256(colour, _mm256_slli_epi32(_mm256_and_si256(t, _mm256_set1_epi32(0xFF)), shift));
        }
        certain = certain | stable;
      }
      // Black lanes have colour 0 already; every MaskByte becomes 0.
      uint8_t* target = out + x0 * kBytesPerPixel;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), colour);
      for (unsigned rest = static_cast<uint8_t>(~certain); rest != 0; rest &= rest - 1) {
        const int32_t x = int32_t(x0) + __builtin_ctz(rest);
        RotatedPixelPolar(x, y, theta, k, scratch, width, height, target + size_t(__builtin_ctz(rest)) * kBytesPerPixel);
        target[size_t(__builtin_ctz(rest)) * kBytesPerPixel + kMaskByte] = 0;
      }
    }
    RotateRowPlain(image, scratch, theta, k, c, s, y, blocks * 8);
  }
}

// AVX2: the same on four pixels at a time.
VORLANE_TARGET_AVX2 inline __m256d SmallToDouble4(__m256i v) {
  const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, twoTo52)), _mm256_castsi256_pd(twoTo52));
}

struct AxisLanes4 {
  int outside, inside;  // one bit per lane
  __m256i index;        // 64-bit lanes
  __m256d fraction;
};
VORLANE_TARGET_AVX2 inline AxisLanes4 AxisLanesIfCertain4(__m256d position, __m256d e, int32_t size) {
  const __m256d lo = _mm256_sub_pd(position, e), hi = _mm256_add_pd(position, e);
  const __m256d sizeD = _mm256_set1_pd(size), zero = _mm256_setzero_pd();
  AxisLanes4 a;
  a.outside = _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(hi, zero, _CMP_LT_OQ), _mm256_cmp_pd(lo, sizeD, _CMP_GE_OQ)));
  const int within = _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(lo, zero, _CMP_GE_OQ), _mm256_cmp_pd(hi, sizeD, _CMP_LT_OQ)));
  // Where 0 <= lo <= hi < size, truncation is floor and fits 32 bits; other
  // lanes are not used.
  const __m128i loIndex = _mm256_cvttpd_epi32(lo), hiIndex = _mm256_cvttpd_epi32(hi);
  a.inside = within & _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(loIndex, hiIndex)));
  const __m128i onLast = _mm_cmpeq_epi32(loIndex, _mm_set1_epi32(size - 1));
  const __m128i index = _mm_blendv_epi8(loIndex, _mm_set1_epi32(size - 2), onLast);
  const __m256d moved = _mm256_blendv_pd(position, _mm256_sub_pd(position, _mm256_set1_pd(1.0)),
                                         _mm256_castsi256_pd(_mm256_cvtepi32_epi64(onLast)));
  a.fraction = _mm256_sub_pd(moved, _mm256_cvtepi32_pd(index));
  a.index = _mm256_cvtepu32_epi64(index);
  return a;
}

VORLANE_TARGET_AVX2 void RotatePictureAvx2(const ImageView& image, const uint8_t* scratch, double theta) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double k = RotationFitFactor(width, height, theta);
  const double c = math::Cos(theta), s = math::Sin(theta);
  const int32_t blocks = width / 4;
  std::vector<double> cdx(size_t(blocks) * 4), sdx(cdx.size()), adx(cdx.size());
  for (size_t x = 0; x < cdx.size(); ++x) {
    const double dx = double(int32_t(x)) - cx;
    cdx[x] = c * dx;
    sdx[x] = s * dx;
    adx[x] = std::fabs(dx);
  }
  const size_t rowBytes = size_t(width) * kBytesPerPixel;
  const __m256d kV = _mm256_set1_pd(k), cxV = _mm256_set1_pd(cx), cyV = _mm256_set1_pd(cy);
  const __m256d one = _mm256_set1_pd(1.0), centreSum = _mm256_set1_pd(cx + cy);
  const __m256d perReach = _mm256_set1_pd(kPerUnitOfReach), perCentre = _mm256_set1_pd(kPerUnitOfCentre);
  const __m256d rounding = _mm256_set1_pd(kRoundingOfTheSum), twice255 = _mm256_set1_pd(2 * 255);
  const __m256i rowStep = _mm256_set1_epi64x(int64_t(rowBytes));
  const __m256i byteMask = _mm256_set1_epi64x(0xFF);
  const __m256i laneBit = _mm256_setr_epi64x(1, 2, 4, 8);
  const long long* base = reinterpret_cast<const long long*>(scratch);
  for (int32_t y = 0; y < height; ++y) {
    const double dy = y - cy;
    const __m256d sdy = _mm256_set1_pd(s * dy), cdy = _mm256_set1_pd(c * dy), ady = _mm256_set1_pd(std::fabs(dy));
    uint8_t* out = image.Row(y);
    for (int32_t b = 0; b < blocks; ++b) {
      const size_t x0 = size_t(b) * 4;
      const __m256d sx = _mm256_add_pd(_mm256_mul_pd(kV, _mm256_sub_pd(_mm256_loadu_pd(cdx.data() + x0), sdy)), cxV);
      const __m256d sy = _mm256_add_pd(_mm256_mul_pd(kV, _mm256_add_pd(_mm256_loadu_pd(sdx.data() + x0), cdy)), cyV);
      const __m256d distance = _mm256_add_pd(_mm256_loadu_pd(adx.data() + x0), ady);
      const __m256d reach = _mm256_mul_pd(distance, kV);
      const __m256d e = _mm256_add_pd(
          _mm256_mul_pd(perReach, _mm256_add_pd(_mm256_mul_pd(reach, _mm256_add_pd(distance, one)), one)),
          _mm256_mul_pd(perCentre, _mm256_add_pd(centreSum, reach)));
      const AxisLanes4 ax = AxisLanesIfCertain4(sx, e, width);
      const AxisLanes4 ay = AxisLanesIfCertain4(sy, e, height);
      const int black = ax.outside | ay.outside;
      const int inside = ax.inside & ay.inside & ~black & 0xF;
      int certain = black;
      __m128i colour = _mm_setzero_si128();
      if (inside != 0) {
        const __m256i gatherMask = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(inside), laneBit), laneBit);
        const __m256i offset = _mm256_add_epi64(_mm256_mul_epu32(ay.index, rowStep), _mm256_slli_epi64(ax.index, 2));
        const __m256i low = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(), base, offset, gatherMask, 1);
        const __m256i high = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(), base, _mm256_add_epi64(offset, rowStep), gatherMask, 1);
        const __m256d fx = ax.fraction, fy = ay.fraction;
        const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
        const __m256d d = _mm256_add_pd(_mm256_mul_pd(twice255, e), rounding);
        int stable = inside;
        for (int ch = 0; ch < 3; ++ch) {
          const int shift = 8 * ch;
          const __m256d p00 = SmallToDouble4(_mm256_and_si256(_mm256_srli_epi64(low, shift), byteMask));
          const __m256d p10 = SmallToDouble4(_mm256_and_si256(_mm256_srli_epi64(low, shift + 32), byteMask));
          const __m256d p01 = SmallToDouble4(_mm256_and_si256(_mm256_srli_epi64(high, shift), byteMask));
          const __m256d p11 = SmallToDouble4(_mm256_and_si256(_mm256_srli_epi64(high, shift + 32), byteMask));
          __m256d v = _mm256_mul_pd(_mm256_mul_pd(p11, fy), fx);
          v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p01, gx), fy));
          v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p10, gy), fx));
          v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(p00, gy), gx));
          const __m128i t = _mm256_cvttpd_epi32(v);
          const __m128i below = _mm256_cvttpd_epi32(_mm256_sub_pd(v, d));
          const __m128i above = _mm256_cvttpd_epi32(_mm256_add_pd(v, d));
          const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(below, t), _mm_cmpeq_epi32(above, t));
          stable &= _mm_movemask_ps(_mm_castsi128_ps(same));
          colour = _mm_or_si128(colour, _mm_slli_epi32(_mm_and_si128(t, _mm_set1_epi32(0xFF)), shift));
        }
        certain |= stable;
        // Lanes that are neither black nor inside keep colour 0 here and
        // take the polar form below.
        const __m128i insideLanes = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(inside), _mm_setr_epi32(1, 2, 4, 8)),
                                                    _mm_setr_epi32(1, 2, 4, 8));
        colour = _mm_and_si128(colour, insideLanes);
      }
      uint8_t* target = out + x0 * kBytesPerPixel;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target), colour);
      for (unsigned rest = static_cast<unsigned>(~certain) & 0xFu; rest != 0; rest &= rest - 1) {
        const int lane = __builtin_ctz(rest);
        RotatedPixelPolar(int32_t(x0) + lane, y, theta, k, scratch, width, height, target + size_t(lane) * kBytesPerPixel);
        target[size_t(lane) * kBytesPerPixel + kMaskByte] = 0;
      }
    }
    RotateRowPlain(image, scratch, theta, k, c, s, y, blocks * 4);
  }
}

#endif

}  // namespace

void RotatePicture(const ImageView& image, const uint8_t* scratch, double theta, VectorUnit vectors) {
#if VORLANE_HAS_X86_VECTORS
  if (vectors == VectorUnit::Avx512) return RotatePictureAvx512(image, scratch, theta);
  if (vectors == VectorUnit::Avx2) return RotatePictureAvx2(image, scratch, theta);
#endif
  (void)vectors;
  const double k = RotationFitFactor(image.width, image.height, theta);
  const double c = math::Cos(theta), s = math::Sin(theta);
  for (int32_t y = 0; y < image.height; ++y) RotateRowPlain(image, scratch, theta, k, c, s, y, 0);
}

HRESULT VideoTransform::TransformRotate(double Completeness, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double a = !(Angle == Angle) ? 360.0 : (Angle < -360.0 ? -360.0 : (Angle > 360.0 ? 360.0 : Angle));
    if (std::fabs(a * p) < 0.001) return S_OK;
    const double theta = p * (a * p) * kDegreesToRadians;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    RotatePicture(image, scratch.data(), theta, state_.VectorUnitToUse());
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Zoom.  The source position of column x depends on x alone and that of row y
// on y alone, so each axis of the bilinear window is worked out once.

namespace {

struct ZoomAxes {
  std::vector<BilinearAxis> columns, rows;
};

ZoomAxes ZoomAxesOf(const ImageView& image, double scale) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double inverse = 1 / scale;
  ZoomAxes axes{std::vector<BilinearAxis>(static_cast<size_t>(width)), std::vector<BilinearAxis>(static_cast<size_t>(height))};
  for (int32_t x = 0; x < width; ++x) axes.columns[size_t(x)] = BilinearAxisAt((x - cx) * inverse + cx, width);
  for (int32_t y = 0; y < height; ++y) axes.rows[size_t(y)] = BilinearAxisAt((y - cy) * inverse + cy, height);
  return axes;
}

void ZoomFromAxes(const ImageView& image, const uint8_t* scratch, double scale, const ZoomAxes& axes,
                  VectorUnit vectors) {
  // The vector forms need fractions that are numbers; a NaN scale (from a
  // NaN Completeness) makes every one NaN, and the plain form gives black.
  if (std::isfinite(1 / scale)) {
#if VORLANE_HAS_X86_VECTORS
    if (vectors == VectorUnit::Avx512) return ZoomPictureAvx512(image, scratch, axes.columns, axes.rows);
    if (vectors == VectorUnit::Avx2) return ZoomPictureAvx2(image, scratch, axes.columns, axes.rows);
#endif
  }
  (void)vectors;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, out += kBytesPerPixel)
      BilinearColour(axes.columns[size_t(x)], axes.rows[size_t(y)], scratch, image.width, out);
  }
}

}  // namespace

void ZoomPicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors) {
  ZoomFromAxes(image, scratch, scale, ZoomAxesOf(image, scale), vectors);
}

void ZoomPictureFromPart(const ImageView& image, uint8_t* copy, double scale, VectorUnit vectors) {
  const ZoomAxes axes = ZoomAxesOf(image, scale);
  // Only the rows some window reaches are read: rows index and index + 1 of
  // the rows that lie inside.
  int64_t first = image.height, last = -1;
  for (const BilinearAxis& row : axes.rows) {
    if (!row.inside) continue;
    first = row.index < first ? row.index : first;
    last = row.index + 1 > last ? row.index + 1 : last;
  }
  if (last >= first) {
    const size_t rowBytes = size_t(image.width) * kBytesPerPixel;
    std::memcpy(copy + size_t(first) * rowBytes, image.Row(first), size_t(last - first + 1) * rowBytes);
  }
  ZoomFromAxes(image, copy, scale, axes, vectors);
}

HRESULT VideoTransform::TransformZoom(double Completeness, LONG Zoom) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t z = Zoom < -100 ? -100 : (Zoom > 100 ? 100 : Zoom);
    if (z == 0) return S_OK;
    if (std::fabs(p) < 0.001) return S_OK;
    double s;
    if (z < 0) {
      double f = std::fabs(z * p * 0.01);
      if (f > 0.999) f = 0.999;
      s = 1 - f;
    } else {
      const double t = z * p * 0.01;
      const int32_t m = image.width < image.height ? image.width : image.height;
      s = t * t * m * 0.5 + 1;
    }
    uint8_t* copy = state_.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize());
    if (copy == nullptr) return E_OUTOFMEMORY;
    ZoomPictureFromPart(image, copy, s, state_.VectorUnitToUse());
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Resample

double WrapPosition(double position, double period) {
  // Adding (or subtracting) a whole period to a position of smaller magnitude
  // is exact, so the repeated steps give position + q * period with at most
  // one rounding, in the last step.  q is the fewest periods that bring the
  // exact sum to >= 0 (or the exact difference to <= period); the estimate by
  // division is off by at most one and is corrected against those exact tests.
  if (position < 0) {
    double q = std::ceil(-position / period);
    if (q < 1) q = 1;
    for (int i = 0; i < 2 && q > 1 && (q - 1) * period >= -position; ++i) q -= 1;
    for (int i = 0; i < 2 && q * period < -position; ++i) q += 1;
    return position + q * period;
  }
  if (position > period) {
    double q = std::ceil(position / period) - 1;
    if (q < 1) q = 1;
    for (int i = 0; i < 2 && q > 1 && q * period >= position; ++i) q -= 1;
    for (int i = 0; i < 2 && (q + 1) * period < position; ++i) q += 1;
    return position - q * period;
  }
  return position;
}

namespace {

// The index of the nearest pixel along one axis of the resampled picture, or
// -1 where the sampler would return the fill.
std::vector<int32_t> ResampleAxis(int32_t size, double scale) {
  std::vector<int32_t> indices(static_cast<size_t>(size));
  const double centre = size * 0.5;
  const double period = size - 1;
  for (int32_t i = 0; i < size; ++i) {
    const int32_t index = Trunc(std::floor(WrapPosition((i - centre) * scale + centre, period)));
    indices[size_t(i)] = index < 0 || index >= size ? -1 : index;
  }
  return indices;
}

}  // namespace

void ResamplePicture(const ImageView& image, const uint8_t* scratch, double scale, VectorUnit vectors) {
  const int32_t width = image.width, height = image.height;
  const std::vector<int32_t> columns = ResampleAxis(width, scale);
  const std::vector<int32_t> rows = ResampleAxis(height, scale);
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = image.Row(y);
    const int32_t row = rows[size_t(y)];
    if (row < 0) {
      for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) StorePixel(out, LoadPixel(out) & kMaskBits);
      continue;
    }
    GatherRowColours(out, scratch + size_t(row) * rowBytes, width, columns.data(), width, true, vectors);
  }
}

void ResamplePictureInPlace(const ImageView& image, uint8_t* spare, double scale, VectorUnit vectors) {
  const int32_t width = image.width, height = image.height;
  const std::vector<int32_t> columns = ResampleAxis(width, scale);
  const std::vector<int32_t> rows = ResampleAxis(height, scale);
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  std::vector<uint8_t> buffer(rowBytes);
  // Rows are written in ascending order, so a source row is still as it was
  // when its readers come before it or at it; a row read later than that is
  // put aside first, into the same place of `spare`.
  std::vector<int32_t> lastReader(static_cast<size_t>(height), -1);
  for (int32_t y = 0; y < height; ++y)
    if (rows[size_t(y)] >= 0) lastReader[size_t(rows[size_t(y)])] = y;
  for (int32_t r = 0; r < height; ++r)
    if (lastReader[size_t(r)] > r) std::memcpy(spare + size_t(r) * rowBytes, image.Row(r), rowBytes);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = image.Row(y);
    const int32_t row = rows[size_t(y)];
    if (row < 0) {
      for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) StorePixel(out, LoadPixel(out) & kMaskBits);
      continue;
    }
    // The source row is read in order into the row buffer first: the gathers
    // then find every pixel in the nearest cache.
    std::memcpy(buffer.data(), row < y ? spare + size_t(row) * rowBytes : image.Row(row), rowBytes);
    GatherRowColours(out, buffer.data(), width, columns.data(), width, true, vectors);
  }
}

HRESULT VideoTransform::TransformResample(double Completeness, LONG Times) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t m = image.width < image.height ? image.width : image.height;
    const int32_t t = Times < 1 ? 1 : (Times > m ? m : Times);
    const double s = (t - 1) * p + 1;
    uint8_t* spare = state_.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize());
    if (spare == nullptr) return E_OUTOFMEMORY;
    ResamplePictureInPlace(image, spare, s, state_.VectorUnitToUse());
    return S_OK;
  });
}

}  // namespace vorlane
