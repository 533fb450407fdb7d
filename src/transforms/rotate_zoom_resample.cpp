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
//
// The polar form is the reference: for every destination pixel ToPolar, then
// the cosine and sine of phi + theta.  The product form,
// centre + k * R(theta) * (destination - centre), differs from it only by
// rounding; where that difference provably cannot change the bytes (the
// certificate below) the product form's bytes are taken.  Where it can, the
// pixel is put aside, and the pixels put aside in a row take the polar form
// together, through the array forms of the elementary functions.
//
// The certificate fails chiefly where a channel's four window values are
// equal: the bilinear sum is then that value in real numbers, and the double
// sum lies a few units of the last place above or below it (below at about
// one position in ten, by the last bits of the fractions), so only the exact
// polar position decides between v and v - 1.  Flat areas, smooth gradients
// and test patterns are full of such windows; noise has almost none.  A
// window of zeros is the one flat case decided without the position (every
// product is 0), and the certificate already takes it.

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

// Blue, green and red (MaskByte 0) sampled at n positions, into colours.
void SampleColours(const double* sx, const double* sy, size_t n, const uint8_t* scratch, int32_t width,
                   int32_t height, uint32_t* colours, VectorUnit vectors);

// The pixels of one row that the product form left undecided, by column; the
// polar form then works them out together.
class UndecidedPixels {
 public:
  explicit UndecidedPixels(int32_t width)
      : columns_(size_t(width)), dx_(size_t(width)), dy_(size_t(width)), r_(size_t(width)),
        angle_(size_t(width)), cosine_(size_t(width)), sine_(size_t(width)), colours_(size_t(width)) {}

  void Add(int32_t x) { columns_[count_++] = x; }

  // Writes every pixel added since the last call (row y): the polar form's
  // position, in the order of operations of ToPolar and RotatedPixelPolar,
  // then the bilinear sample; MaskByte 0.
  void Resolve(const ImageView& image, const uint8_t* scratch, int32_t y, double theta, double k,
               VectorUnit vectors) {
    const size_t n = count_;
    count_ = 0;
    if (n == 0) return;
    const double cx = image.width * 0.5, cy = image.height * 0.5;
    const double dy = y - cy;
    // The arrays are distinct: the loops below may be vectorised.
    const int32_t* __restrict columns = columns_.data();
    double* __restrict dx = dx_.data();
    double* __restrict dys = dy_.data();
    double* __restrict r = r_.data();
    double* __restrict angle = angle_.data();
    double* __restrict cosine = cosine_.data();
    double* __restrict sine = sine_.data();
    for (size_t i = 0; i < n; ++i) {
      dx[i] = columns[i] - cx;
      dys[i] = dy;
    }
    // The functions' vector forms no better than the operation's.
    math::Hypot(dx, dys, r, n, vectors);
    // r >= |dy|, so r = 0 only at the centre, on the row with dy = 0; its
    // angle is 0 and its quotient is not used.  Negating is exact, so the
    // sign may multiply.
    const bool centreRow = dy == 0;
    for (size_t i = 0; i < n; ++i) angle[i] = dx[i] / r[i];
    if (centreRow)
      for (size_t i = 0; i < n; ++i)
        if (r[i] == 0) angle[i] = 0.0;
    math::Acos(angle, angle, n, vectors);
    const double sign = dy < 0 ? -1.0 : 1.0;
    for (size_t i = 0; i < n; ++i) angle[i] = sign * angle[i] + theta;
    if (centreRow)
      for (size_t i = 0; i < n; ++i)
        if (r[i] == 0) angle[i] = 0.0 + theta;
    math::SinCos(angle, sine, cosine, n, vectors);
    for (size_t i = 0; i < n; ++i) {
      dx[i] = cosine[i] * k * r[i] + cx;
      dys[i] = sine[i] * k * r[i] + cy;
    }
    SampleColours(dx_.data(), dy_.data(), n, scratch, image.width, image.height, colours_.data(), vectors);
    uint8_t* row = image.Row(y);
    for (size_t i = 0; i < n; ++i) StorePixel(row + size_t(columns_[i]) * kBytesPerPixel, colours_[i]);
  }

 private:
  std::vector<int32_t> columns_;
  std::vector<double> dx_, dy_, r_, angle_, cosine_, sine_;
  std::vector<uint32_t> colours_;
  size_t count_ = 0;
};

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

// The columns [first, end) of destination row y whose product-form source
// position lies inside the picture or less than a pixel outside it.  Every
// other column's position is a pixel or more outside, far beyond its
// difference from the polar form's, so it samples the fill: black.  Both
// coordinates are linear in the column; the span is widened by two columns
// against rounding, and is the whole row where a coefficient is not a number.
struct ColumnSpan {
  int32_t first, end;
};
ColumnSpan ColumnsNearThePicture(int32_t width, int32_t height, double k, double c, double s, int32_t y) {
  const double cx = width * 0.5, cy = height * 0.5, dy = y - cy;
  // Along the row, with t = x - cx: sx = k c t + (cx - k s dy), sy = k s t + (cy + k c dy).
  const double slope[2] = {k * c, k * s};
  const double start[2] = {cx - k * (s * dy), cy + k * (c * dy)};
  const double size[2] = {static_cast<double>(width), static_cast<double>(height)};
  double lo = -HUGE_VAL, hi = HUGE_VAL;  // the span of t
  for (int axis = 0; axis < 2; ++axis) {
    if (!std::isfinite(slope[axis]) || !std::isfinite(start[axis])) return {0, width};
    const double low = -1 - start[axis], high = size[axis] + 1 - start[axis];
    if (slope[axis] == 0) {
      if (!(low <= 0 && 0 <= high)) return {0, 0};
      continue;
    }
    const double t1 = low / slope[axis], t2 = high / slope[axis];
    lo = std::fmax(lo, std::fmin(t1, t2));
    hi = std::fmin(hi, std::fmax(t1, t2));
  }
  const double first = std::floor(lo + cx) - 2, end = std::ceil(hi + cx) + 3;
  if (!(first < end) || end <= 0 || first >= width) return {0, 0};
  return {first <= 0 ? 0 : Trunc(first), end >= width ? width : Trunc(end)};
}

// Destination row y from column `from` on, by the product form where the
// certificate holds; the other pixels are put aside.  Every destination
// pixel is written, so clearing the picture first comes down to writing each
// MaskByte as 0.
void RotateRowPlain(const ImageView& image, const uint8_t* scratch, double k, double c, double s, int32_t y,
                    int32_t from, UndecidedPixels& undecided) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double dy = y - cy;
  uint8_t* out = image.At(from, y);
  for (int32_t x = from; x < width; ++x, out += kBytesPerPixel) {
    const double dx = x - cx;
    const double sx = k * (c * dx - s * dy) + cx;
    const double sy = k * (s * dx + c * dy) + cy;
    const double e = PolarDifferenceBound(dx, dy, k, cx + cy);
    if (!RotatedPixelIfCertain(sx, sy, e, scratch, width, height, out)) undecided.Add(x);
    out[kMaskByte] = 0;
  }
}

void SampleColoursPlain(const double* sx, const double* sy, size_t n, const uint8_t* scratch, int32_t width,
                        int32_t height, uint32_t* colours) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t pixel[kBytesPerPixel] = {0, 0, 0, 0};
    SampleBilinearColour(sx[i], sy[i], scratch, width, height, pixel);
    colours[i] = LoadPixel(pixel);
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

// The vector forms work eight (AVX-512) or four (AVX2) destination pixels at
// a time with the plain form's operations in the plain form's order, lane by
// lane: the product form's position, the bound, the certainty of each axis
// and of each channel's truncation.  Lanes that are not certain are put
// aside, as in the plain form.  The same block routine, with no margin, samples
// the polar form's positions: every lane whose position is a number is then
// certain, and the rest (not-a-number positions) take the plain sampler.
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

// Eight pixels from positions (sx, sy) within e of the polar form's, as
// RotatedPixelIfCertain with d the margin of the truncations: the colours
// (MaskByte 0; black where outside, unused where not certain) and the lanes
// that are certain.
struct BlockColours {
  __m256i colour;
  __mmask8 certain;
};
// With kExact the positions are the polar form's own (e and d are 0): the
// truncations are then certain and are not tested.
template <bool kExact = false>
VORLANE_TARGET_AVX512 inline BlockColours ColoursIfCertain(__m512d sx, __m512d sy, __m512d e, __m512d d,
                                                          const uint8_t* scratch, int32_t width, int32_t height) {
  const AxisLanes ax = AxisLanesIfCertain(sx, e, width);
  const AxisLanes ay = AxisLanesIfCertain(sy, e, height);
  const __mmask8 black = ax.outside | ay.outside;
  const __mmask8 inside = static_cast<__mmask8>(ax.inside & ay.inside & ~black);
  BlockColours result{_mm256_setzero_si256(), black};
  if (inside == 0) return result;
  const __m512i rowStep = _mm512_set1_epi64(int64_t(width) * kBytesPerPixel);
  const __m512i byteMask = _mm512_set1_epi64(0xFF);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512i offset = _mm512_add_epi64(_mm512_mul_epu32(ay.index, rowStep), _mm512_slli_epi64(ax.index, 2));
  const __m512i low = _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), inside, offset, scratch, 1);
  const __m512i high = _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), inside, _mm512_add_epi64(offset, rowStep), scratch, 1);
  const __m512d fx = ax.fraction, fy = ay.fraction;
  const __m512d gx = _mm512_sub_pd(one, fx), gy = _mm512_sub_pd(one, fy);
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
    // Inside lanes have fractions in [0, 1): v and v -+ d lie well within 32
    // bits, where the conversion is the truncation.
    const __m256i t = _mm512_maskz_cvttpd_epi32(inside, v);
    if (!kExact) {
      const __m256i below = _mm512_maskz_cvttpd_epi32(inside, _mm512_sub_pd(v, d));
      const __m256i above = _mm512_maskz_cvttpd_epi32(inside, _mm512_add_pd(v, d));
      stable = stable & _mm256_cmpeq_epi32_mask(below, t) & _mm256_cmpeq_epi32_mask(above, t);
    }
    result.colour = _mm256_or_si256(result.colour, _mm256_slli_epi32(_mm256_and_si256(t, _mm256_set1_epi32(0xFF)), shift));
  }
  result.certain = static_cast<__mmask8>(result.certain | stable);
  return result;
}

VORLANE_TARGET_AVX512 void SampleColoursAvx512(const double* sx, const double* sy, size_t n, const uint8_t* scratch,
                                               int32_t width, int32_t height, uint32_t* colours) {
  const __m512d zero = _mm512_setzero_pd();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const BlockColours block = ColoursIfCertain<true>(_mm512_loadu_pd(sx + i), _mm512_loadu_pd(sy + i), zero, zero,
                                                      scratch, width, height);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + i), block.colour);
    for (unsigned rest = static_cast<uint8_t>(~block.certain); rest != 0; rest &= rest - 1) {
      const size_t lane = i + size_t(__builtin_ctz(rest));
      SampleColoursPlain(sx + lane, sy + lane, 1, scratch, width, height, colours + lane);
    }
  }
  SampleColoursPlain(sx + i, sy + i, n - i, scratch, width, height, colours + i);
}

VORLANE_TARGET_AVX512 void RotateRowsAvx512(const ImageView& image, const uint8_t* scratch, double theta, double k,
                                            int32_t firstRow, int32_t endRow, UndecidedPixels& undecided) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double c = math::Cos(theta), s = math::Sin(theta);
  const int32_t blocks = width / 8;
  // Per column: c * dx, s * dx, |dx|.
  std::vector<double> cdx(size_t(blocks) * 8), sdx(cdx.size()), adx(cdx.size());
  for (size_t x = 0; x < cdx.size(); ++x) {
    const double dx = double(int32_t(x)) - cx;
    cdx[x] = c * dx;
    sdx[x] = s * dx;
    adx[x] = std::fabs(dx);
  }
  const __m512d kV = _mm512_set1_pd(k), cxV = _mm512_set1_pd(cx), cyV = _mm512_set1_pd(cy);
  const __m512d one = _mm512_set1_pd(1.0), centreSum = _mm512_set1_pd(cx + cy);
  const __m512d perReach = _mm512_set1_pd(kPerUnitOfReach), perCentre = _mm512_set1_pd(kPerUnitOfCentre);
  const __m512d rounding = _mm512_set1_pd(kRoundingOfTheSum), twice255 = _mm512_set1_pd(2 * 255);
  for (int32_t y = firstRow; y < endRow; ++y) {
    const double dy = y - cy;
    const __m512d sdy = _mm512_set1_pd(s * dy), cdy = _mm512_set1_pd(c * dy), ady = _mm512_set1_pd(std::fabs(dy));
    uint8_t* out = image.Row(y);
    // Blocks wholly outside the span near the picture are black.
    const ColumnSpan span = ColumnsNearThePicture(width, height, k, c, s, y);
    const int32_t near = span.first / 8, far = (span.end + 7) / 8;
    const int32_t firstBlock = near < blocks ? near : blocks, endBlock = far < blocks ? far : blocks;
    std::memset(out, 0, size_t(firstBlock) * 8 * kBytesPerPixel);
    std::memset(out + size_t(endBlock) * 8 * kBytesPerPixel, 0, size_t(blocks - endBlock) * 8 * kBytesPerPixel);
    for (int32_t b = firstBlock; b < endBlock; ++b) {
      const size_t x0 = size_t(b) * 8;
      const __m512d sx = _mm512_add_pd(_mm512_mul_pd(kV, _mm512_sub_pd(_mm512_loadu_pd(cdx.data() + x0), sdy)), cxV);
      const __m512d sy = _mm512_add_pd(_mm512_mul_pd(kV, _mm512_add_pd(_mm512_loadu_pd(sdx.data() + x0), cdy)), cyV);
      // PolarDifferenceBound and the margin d, lane by lane.
      const __m512d distance = _mm512_add_pd(_mm512_loadu_pd(adx.data() + x0), ady);
      const __m512d reach = _mm512_mul_pd(distance, kV);
      const __m512d e = _mm512_add_pd(
          _mm512_mul_pd(perReach, _mm512_add_pd(_mm512_mul_pd(reach, _mm512_add_pd(distance, one)), one)),
          _mm512_mul_pd(perCentre, _mm512_add_pd(centreSum, reach)));
      const __m512d d = _mm512_add_pd(_mm512_mul_pd(twice255, e), rounding);
      const BlockColours block = ColoursIfCertain(sx, sy, e, d, scratch, width, height);
      // Every MaskByte becomes 0; the lanes put aside are written later.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x0 * kBytesPerPixel), block.colour);
      for (unsigned rest = static_cast<uint8_t>(~block.certain); rest != 0; rest &= rest - 1)
        undecided.Add(int32_t(x0) + __builtin_ctz(rest));
    }
    RotateRowPlain(image, scratch, k, c, s, y, blocks * 8, undecided);
    undecided.Resolve(image, scratch, y, theta, k, VectorUnit::Avx512);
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

struct BlockColours4 {
  __m128i colour;
  int certain;  // one bit per lane
};
VORLANE_TARGET_AVX2 inline BlockColours4 ColoursIfCertain4(__m256d sx, __m256d sy, __m256d e, __m256d d,
                                                          const uint8_t* scratch, int32_t width, int32_t height) {
  const AxisLanes4 ax = AxisLanesIfCertain4(sx, e, width);
  const AxisLanes4 ay = AxisLanesIfCertain4(sy, e, height);
  const int black = ax.outside | ay.outside;
  const int inside = ax.inside & ay.inside & ~black & 0xF;
  BlockColours4 result{_mm_setzero_si128(), black};
  if (inside == 0) return result;
  const __m256i rowStep = _mm256_set1_epi64x(int64_t(width) * kBytesPerPixel);
  const __m256i byteMask = _mm256_set1_epi64x(0xFF);
  const __m256i laneBit = _mm256_setr_epi64x(1, 2, 4, 8);
  const __m256d one = _mm256_set1_pd(1.0);
  const long long* base = reinterpret_cast<const long long*>(scratch);
  const __m256i gatherMask = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(inside), laneBit), laneBit);
  const __m256i offset = _mm256_add_epi64(_mm256_mul_epu32(ay.index, rowStep), _mm256_slli_epi64(ax.index, 2));
  const __m256i low = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(), base, offset, gatherMask, 1);
  const __m256i high = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(), base, _mm256_add_epi64(offset, rowStep), gatherMask, 1);
  const __m256d fx = ax.fraction, fy = ay.fraction;
  const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
  int stable = inside;
  __m128i colour = _mm_setzero_si128();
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
  // Lanes that are neither black nor inside get colour 0 here.
  const __m128i insideLanes = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(inside), _mm_setr_epi32(1, 2, 4, 8)),
                                              _mm_setr_epi32(1, 2, 4, 8));
  result.colour = _mm_and_si128(colour, insideLanes);
  result.certain |= stable;
  return result;
}

VORLANE_TARGET_AVX2 void SampleColoursAvx2(const double* sx, const double* sy, size_t n, const uint8_t* scratch,
                                           int32_t width, int32_t height, uint32_t* colours) {
  const __m256d zero = _mm256_setzero_pd();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const BlockColours4 block = ColoursIfCertain4(_mm256_loadu_pd(sx + i), _mm256_loadu_pd(sy + i), zero, zero,
                                                  scratch, width, height);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + i), block.colour);
    for (unsigned rest = static_cast<unsigned>(~block.certain) & 0xFu; rest != 0; rest &= rest - 1) {
      const size_t lane = i + size_t(__builtin_ctz(rest));
      SampleColoursPlain(sx + lane, sy + lane, 1, scratch, width, height, colours + lane);
    }
  }
  SampleColoursPlain(sx + i, sy + i, n - i, scratch, width, height, colours + i);
}

VORLANE_TARGET_AVX2 void RotateRowsAvx2(const ImageView& image, const uint8_t* scratch, double theta, double k,
                                        int32_t firstRow, int32_t endRow, UndecidedPixels& undecided) {
  const int32_t width = image.width, height = image.height;
  const double cx = width * 0.5, cy = height * 0.5;
  const double c = math::Cos(theta), s = math::Sin(theta);
  const int32_t blocks = width / 4;
  std::vector<double> cdx(size_t(blocks) * 4), sdx(cdx.size()), adx(cdx.size());
  for (size_t x = 0; x < cdx.size(); ++x) {
    const double dx = double(int32_t(x)) - cx;
    cdx[x] = c * dx;
    sdx[x] = s * dx;
    adx[x] = std::fabs(dx);
  }
  const __m256d kV = _mm256_set1_pd(k), cxV = _mm256_set1_pd(cx), cyV = _mm256_set1_pd(cy);
  const __m256d one = _mm256_set1_pd(1.0), centreSum = _mm256_set1_pd(cx + cy);
  const __m256d perReach = _mm256_set1_pd(kPerUnitOfReach), perCentre = _mm256_set1_pd(kPerUnitOfCentre);
  const __m256d rounding = _mm256_set1_pd(kRoundingOfTheSum), twice255 = _mm256_set1_pd(2 * 255);
  for (int32_t y = firstRow; y < endRow; ++y) {
    const double dy = y - cy;
    const __m256d sdy = _mm256_set1_pd(s * dy), cdy = _mm256_set1_pd(c * dy), ady = _mm256_set1_pd(std::fabs(dy));
    uint8_t* out = image.Row(y);
    // Blocks wholly outside the span near the picture are black.
    const ColumnSpan span = ColumnsNearThePicture(width, height, k, c, s, y);
    const int32_t near = span.first / 4, far = (span.end + 3) / 4;
    const int32_t firstBlock = near < blocks ? near : blocks, endBlock = far < blocks ? far : blocks;
    std::memset(out, 0, size_t(firstBlock) * 4 * kBytesPerPixel);
    std::memset(out + size_t(endBlock) * 4 * kBytesPerPixel, 0, size_t(blocks - endBlock) * 4 * kBytesPerPixel);
    for (int32_t b = firstBlock; b < endBlock; ++b) {
      const size_t x0 = size_t(b) * 4;
      const __m256d sx = _mm256_add_pd(_mm256_mul_pd(kV, _mm256_sub_pd(_mm256_loadu_pd(cdx.data() + x0), sdy)), cxV);
      const __m256d sy = _mm256_add_pd(_mm256_mul_pd(kV, _mm256_add_pd(_mm256_loadu_pd(sdx.data() + x0), cdy)), cyV);
      const __m256d distance = _mm256_add_pd(_mm256_loadu_pd(adx.data() + x0), ady);
      const __m256d reach = _mm256_mul_pd(distance, kV);
      const __m256d e = _mm256_add_pd(
          _mm256_mul_pd(perReach, _mm256_add_pd(_mm256_mul_pd(reach, _mm256_add_pd(distance, one)), one)),
          _mm256_mul_pd(perCentre, _mm256_add_pd(centreSum, reach)));
      const __m256d d = _mm256_add_pd(_mm256_mul_pd(twice255, e), rounding);
      const BlockColours4 block = ColoursIfCertain4(sx, sy, e, d, scratch, width, height);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x0 * kBytesPerPixel), block.colour);
      for (unsigned rest = static_cast<unsigned>(~block.certain) & 0xFu; rest != 0; rest &= rest - 1)
        undecided.Add(int32_t(x0) + __builtin_ctz(rest));
    }
    RotateRowPlain(image, scratch, k, c, s, y, blocks * 4, undecided);
    undecided.Resolve(image, scratch, y, theta, k, VectorUnit::Avx2);
  }
}

#endif

void SampleColours(const double* sx, const double* sy, size_t n, const uint8_t* scratch, int32_t width,
                   int32_t height, uint32_t* colours, VectorUnit vectors) {
  static constexpr VectorForms<void (*)(const double*, const double*, size_t, const uint8_t*, int32_t, int32_t,
                                        uint32_t*)>
      kForms{SampleColoursPlain, VORLANE_X86_FORM(SampleColoursAvx2), VORLANE_X86_FORM(SampleColoursAvx512)};
  kForms.For(vectors)(sx, sy, n, scratch, width, height, colours);
}

void RotateRowsPlain(const ImageView& image, const uint8_t* scratch, double theta, double k, int32_t firstRow,
                     int32_t endRow, UndecidedPixels& undecided) {
  const double c = math::Cos(theta), s = math::Sin(theta);
  for (int32_t y = firstRow; y < endRow; ++y) {
    RotateRowPlain(image, scratch, k, c, s, y, 0, undecided);
    undecided.Resolve(image, scratch, y, theta, k, VectorUnit::Plain);
  }
}

}  // namespace

void RotateRows(const ImageView& image, const uint8_t* scratch, double theta, double k, int32_t firstRow,
                int32_t endRow, VectorUnit vectors) {
  static constexpr VectorForms<void (*)(const ImageView&, const uint8_t*, double, double, int32_t, int32_t,
                                        UndecidedPixels&)>
      kForms{RotateRowsPlain, VORLANE_X86_FORM(RotateRowsAvx2), VORLANE_X86_FORM(RotateRowsAvx512)};
  UndecidedPixels undecided(image.width);
  kForms.For(vectors)(image, scratch, theta, k, firstRow, endRow, undecided);
}

void RotatePicture(const ImageView& image, const uint8_t* scratch, double theta, VectorUnit vectors) {
  const double k = RotationFitFactor(image.width, image.height, theta);
  ForEachBand(image.pool, image.height, [&](int64_t first, int64_t last) {
    RotateRows(image, scratch, theta, k, int32_t(first), int32_t(last), vectors);
  });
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
  static constexpr VectorForms<void (*)(const ImageView&, const uint8_t*, const std::vector<BilinearAxis>&,
                                        const std::vector<BilinearAxis>&)>
      kForms{nullptr, VORLANE_X86_FORM(ZoomPictureAvx2), VORLANE_X86_FORM(ZoomPictureAvx512)};
  if (std::isfinite(1 / scale)) {
    if (const auto zoom = kForms.For(vectors)) return zoom(image, scratch, axes.columns, axes.rows);
  }
  ForEachBand(image.pool, image.height, [&](int64_t first, int64_t last) {
    for (int32_t y = int32_t(first); y < last; ++y) {
      uint8_t* out = image.Row(y);
      for (int32_t x = 0; x < image.width; ++x, out += kBytesPerPixel)
        BilinearColour(axes.columns[size_t(x)], axes.rows[size_t(y)], scratch, image.width, out);
    }
  });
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
  ForEachBand(image.pool, height, [&](int64_t first, int64_t last) {
    for (int32_t y = int32_t(first); y < last; ++y) {
      uint8_t* out = image.Row(y);
      const int32_t row = rows[size_t(y)];
      if (row < 0) {
        for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) StorePixel(out, LoadPixel(out) & kMaskBits);
        continue;
      }
      GatherRowColours(out, scratch + size_t(row) * rowBytes, width, columns.data(), width, true, vectors);
    }
  });
}

void ResamplePictureInPlace(const ImageView& image, uint8_t* spare, double scale, VectorUnit vectors) {
  const int32_t width = image.width, height = image.height;
  const std::vector<int32_t> columns = ResampleAxis(width, scale);
  const std::vector<int32_t> rows = ResampleAxis(height, scale);
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  // Rows are written in ascending order, so on one thread a source row is
  // still as it was when its readers come before it or at it; a row read
  // later than that is put aside first, into the same place of `spare`.  In
  // bands, which run at once, every row read by another row is put aside.
  const bool inBands = image.pool != nullptr;
  std::vector<uint8_t> aside(static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row = rows[size_t(y)];
    if (row >= 0 && (inBands ? row != y : row < y)) aside[size_t(row)] = 1;
  }
  ForEachBand(image.pool, height, [&](int64_t first, int64_t last) {
    for (int64_t r = first; r < last; ++r)
      if (aside[size_t(r)] != 0) std::memcpy(spare + size_t(r) * rowBytes, image.Row(r), rowBytes);
  });
  ForEachBand(image.pool, height, [&](int64_t first, int64_t last) {
    std::vector<uint8_t> buffer(rowBytes);
    for (int32_t y = int32_t(first); y < last; ++y) {
      uint8_t* out = image.Row(y);
      const int32_t row = rows[size_t(y)];
      if (row < 0) {
        for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) StorePixel(out, LoadPixel(out) & kMaskBits);
        continue;
      }
      // The source row is read in order into the row buffer first: the
      // gathers then find every pixel in the nearest cache.
      std::memcpy(buffer.data(), aside[size_t(row)] != 0 ? spare + size_t(row) * rowBytes : image.Row(row), rowBytes);
      GatherRowColours(out, buffer.data(), width, columns.data(), width, true, vectors);
    }
  });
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
