// Neighbourhood filters: EffectBlur, EffectSharpen, EffectGaussianBlur and
// EffectEmboss (EffectMotionBlur has its own file).
//
// Every neighbour is read as it was before the call, so the result never
// depends on the order of the writes: the emboss, whose samples may lie far
// away, reads them from the ScratchCopy; the blur and the sharpen reach only
// one row either way and keep the old values of the rows they have written
// in two rows of working memory.  They skip protected pixels (MaskByte
// non-zero) yet still read them as neighbours.  The Gaussian blur goes
// through a private plane and, with UseMask on, keeps the blur only on the
// pixels whose MaskByte is non-zero.  None of them writes MaskByte.  Each
// kernel runs in the vector form the object asks for (core/vector_unit.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/elementary.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane {
namespace {

using effects::BlendRule;
using effects::BlendTable;
using effects::ClampReal;
using effects::CountInRange;
using effects::EdgeClamp;

constexpr double kMaxLevel = 100.0;
constexpr int32_t kMaxGaussianRadius = 255;

// ---------------------------------------------------------------------------
// 3 × 3 kernels

// N, the integer sum of the eight neighbours of every byte of one row under
// the edge rule, from the rows below, at and above.  Columns x − 1 and x + 1
// of the first and last pixel repeat their own column sums outwards.
VORLANE_KERNEL void NeighbourSums(const uint8_t* __restrict below, const uint8_t* __restrict centre,
                                  const uint8_t* __restrict above, size_t channels,
                                  uint16_t* __restrict columnSums, uint16_t* __restrict neighbours) {
  for (size_t i = 0; i < channels; ++i)
    columnSums[i] = static_cast<uint16_t>(below[i] + centre[i] + above[i]);
  for (int c = 0; c < kBytesPerPixel; ++c) {
    const size_t first = static_cast<size_t>(c);
    const size_t last = channels - kBytesPerPixel + c;
    neighbours[first] = static_cast<uint16_t>(columnSums[first] + columnSums[first] +
                                              columnSums[first + kBytesPerPixel] - centre[first]);
    neighbours[last] = static_cast<uint16_t>(columnSums[last] + columnSums[last] +
                                             columnSums[last - kBytesPerPixel] - centre[last]);
  }
  for (size_t i = kBytesPerPixel; i + kBytesPerPixel < channels; ++i)
    neighbours[i] = static_cast<uint16_t>(columnSums[i - kBytesPerPixel] + columnSums[i] +
                                          columnSums[i + kBytesPerPixel] - centre[i]);
}

// f = ClampToByte((centre × v ± N) × normaliser) for a row of bytes, in double
// precision in exactly that order (adding −N is subtracting N).  The clamp is
// written as two selections that the vectoriser turns into minimum and
// maximum: above 255 gives 255, and what is not above 0 (below 0, or NaN)
// gives 0, as ClampToByte does; what remains lies in (0, 255] and truncates.
template <bool kSubtract>
VORLANE_KERNEL void FilterBytes(const uint8_t* __restrict value, const uint16_t* __restrict neighbours,
                                size_t count, double centre, double normaliser, uint8_t* __restrict filtered) {
  for (size_t i = 0; i < count; ++i) {
    const double n = neighbours[i];
    const double s = kSubtract ? centre * value[i] - n : centre * value[i] + n;
    double q = s * normaliser;
    q = q > 255.0 ? 255.0 : q;
    q = q > 0.0 ? q : 0.0;
    filtered[i] = static_cast<uint8_t>(static_cast<int32_t>(q));
  }
}

// The same formula written out for the vector units, eight doubles (AVX-512)
// or four (AVX2) at a time, each operation the scalar one lane by lane; the
// clamp is a maximum with 0, which gives 0 for NaN, and then a minimum with
// 255.  The last few bytes go through FilterBytes.
#if VORLANE_HAS_X86_VECTORS
// GCC 12 takes the undefined pass-through vector inside the unmasked AVX-512
// intrinsics for an uninitialised value; the warning says nothing about this
// code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
template <bool kSubtract>
VORLANE_TARGET_AVX512 inline __m256i FilterEight(__m256i v, __m256i n, __m512d c, __m512d q) {
  const __m512d product = _mm512_mul_pd(c, _mm512_cvtepi32_pd(v));
  const __m512d nd = _mm512_cvtepi32_pd(n);
  const __m512d sum = kSubtract ? _mm512_sub_pd(product, nd) : _mm512_add_pd(product, nd);
  const __m512d clamped =
      _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(sum, q), _mm512_setzero_pd()), _mm512_set1_pd(255.0));
  return _mm512_maskz_cvttpd_epi32(0xFF, clamped);
}

template <bool kSubtract>
VORLANE_TARGET_AVX512 void FilterBytesAvx512(const uint8_t* value, const uint16_t* neighbours, size_t count,
                                             double centre, double normaliser, uint8_t* filtered) {
  const __m512d c = _mm512_set1_pd(centre), q = _mm512_set1_pd(normaliser);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i v = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + i)));
    const __m512i n =
        _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(neighbours + i)));
    const __m256i low = FilterEight<kSubtract>(_mm512_castsi512_si256(v), _mm512_castsi512_si256(n), c, q);
    const __m256i high = FilterEight<kSubtract>(_mm512_maskz_extracti64x4_epi64(0xFF, v, 1),
                                                _mm512_maskz_extracti64x4_epi64(0xFF, n, 1), c, q);
    const __m512i all = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(filtered + i), _mm512_maskz_cvtepi32_epi8(0xFFFF, all));
  }
  FilterBytes<kSubtract>(value + i, neighbours + i, count - i, centre, normaliser, filtered + i);
}

template <bool kSubtract>
VORLANE_TARGET_AVX2 inline __m128i FilterFour(__m128i v, __m128i n, __m256d c, __m256d q) {
  const __m256d product = _mm256_mul_pd(c, _mm256_cvtepi32_pd(v));
  const __m256d nd = _mm256_cvtepi32_pd(n);
  const __m256d sum = kSubtract ? _mm256_sub_pd(product, nd) : _mm256_add_pd(product, nd);
  const __m256d clamped =
      _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(sum, q), _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  return _mm256_cvttpd_epi32(clamped);
}

template <bool kSubtract>
VORLANE_TARGET_AVX2 void FilterBytesAvx2(const uint8_t* value, const uint16_t* neighbours, size_t count,
                                         double centre, double normaliser, uint8_t* filtered) {
  const __m256d c = _mm256_set1_pd(centre), q = _mm256_set1_pd(normaliser);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(value + i)));
    const __m256i n = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(neighbours + i)));
    const __m128i low = FilterFour<kSubtract>(_mm256_castsi256_si128(v), _mm256_castsi256_si128(n), c, q);
    const __m128i high = FilterFour<kSubtract>(_mm256_extracti128_si256(v, 1), _mm256_extracti128_si256(n, 1), c, q);
    const __m128i words = _mm_packus_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(filtered + i), _mm_packus_epi16(words, words));
  }
  FilterBytes<kSubtract>(value + i, neighbours + i, count - i, centre, normaliser, filtered + i);
}
#pragma GCC diagnostic pop
#endif

// The vector forms of FilterBytes for a row; the plain one is FilterBytes
// itself, inlined where the choice gives none.
using FilterRow = void (*)(const uint8_t*, const uint16_t*, size_t, double, double, uint8_t*);
template <bool kSubtract>
constexpr VectorForms<FilterRow> kFilterRowForms{nullptr, VORLANE_X86_FORM(FilterBytesAvx2<kSubtract>),
                                                 VORLANE_X86_FORM(FilterBytesAvx512<kSubtract>)};

template <bool kSubtract>
VORLANE_KERNEL void FilterBytesWhole(const uint8_t* __restrict value, const uint16_t* __restrict neighbours,
                                     size_t count, int32_t centre, uint32_t multiplier,
                                     uint8_t* __restrict filtered) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t n = neighbours[i];
    const int32_t s = kSubtract ? centre * value[i] - n : centre * value[i] + n;
    filtered[i] = effects::WholeWeight::Quotient(s, multiplier);
  }
}

// Working-buffer slots of the 3 × 3 kernels.
constexpr size_t kRowsSlot = 1;

// S = centre × value ± (sum of the eight neighbours under the edge rule),
// f = ClampToByte(S × normaliser), then the Completeness blend of f stored in
// every unprotected pixel.  The product of an integer sum by ±1 is exact, so
// the value is centre × v + N or centre × v − N.
//
// The picture is written row by row in place: the old values of the row
// below and of the row itself are kept in two rows of working memory, and the
// row above is still unwritten, so every neighbour is read as it was before
// the call, as from a copy of the picture.  In bands of rows, which run at
// once, the old values of the rows just outside each band (the row below its
// first and the row above its last) are put aside before any band writes.
template <bool kSubtract>
HRESULT ThreeByThree(ImageState& state, const ImageView& image, double centre, double divisor, double p) {
  const double normaliser = 1 / divisor;
  const bool whole = effects::WholeWeight::Applies(centre, divisor);
  const effects::WholeWeight weight(whole ? centre : 1, whole ? divisor : 1);
  const BlendRule blend(p);
  const int64_t height = image.height;
  const size_t width = static_cast<size_t>(image.width);
  const size_t rowBytes = width * kBytesPerPixel;
  const size_t rowStride = (rowBytes + 63) / 64 * 64;
  const int64_t bands = BandCount(image.pool, height);
  // Per band: the working rows, and the two rows outside it.
  const size_t bandStride = 3 * rowStride + 4 * rowStride + (bands > 1 ? 2 * rowStride : 0);
  uint8_t* rows = state.Working.Get(kRowsSlot, size_t(bands) * bandStride);
  if (rows == nullptr) return E_OUTOFMEMORY;
  const VectorUnit unit = state.VectorUnitToUse();
  const FilterRow filterRow = kFilterRowForms<kSubtract>.For(unit);
  auto outside = [&](int64_t band) { return rows + size_t(band) * bandStride + 7 * rowStride; };
  if (bands > 1)
    ForEachBand(image.pool, height, [&](int64_t band, int64_t first, int64_t end) {
      if (first > 0) std::memcpy(outside(band), image.Row(first - 1), rowBytes);
      if (end < height) std::memcpy(outside(band) + rowStride, image.Row(end), rowBytes);
    });
  ForEachBand(image.pool, height, [&](int64_t band, int64_t first, int64_t end) {
    uint8_t* const mine = rows + size_t(band) * bandStride;
    RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
      uint8_t* previous = mine;             // old values of row y − 1
      uint8_t* own = mine + rowStride;      // old values of row y
      uint8_t* filtered = mine + 2 * rowStride;
      auto* columnSums = reinterpret_cast<uint16_t*>(mine + 3 * rowStride);
      auto* neighbours = reinterpret_cast<uint16_t*>(mine + 5 * rowStride);
      if (first > 0) std::memcpy(previous, outside(band), rowBytes);
      for (int64_t y = first; y < end; ++y) {
        uint8_t* out = image.Row(y);
        std::memcpy(own, out, rowBytes);
        const uint8_t* below = y == 0 ? own : previous;
        const uint8_t* above = y + 1 == height ? own : (y + 1 == end ? outside(band) + rowStride : image.Row(y + 1));
        NeighbourSums(below, own, above, rowBytes, columnSums, neighbours);
        if (whole) {
          FilterBytesWhole<kSubtract>(own, neighbours, rowBytes, weight.centre(), weight.multiplier(), filtered);
        } else {
          if (filterRow != nullptr) filterRow(own, neighbours, rowBytes, centre, normaliser, filtered);
          else FilterBytes<kSubtract>(own, neighbours, rowBytes, centre, normaliser, filtered);
        }
        effects::StoreFiltered(own, filtered, out, width, blend, image.useMask);
        std::swap(previous, own);
      }
    });
  });
  return S_OK;
}

// ---------------------------------------------------------------------------
// Gaussian blur: two box blurs in each direction by running window sums

// Working-buffer slots: the private plane between the two repetitions, and
// the rows of the passes.
constexpr size_t kPlaneSlot = 1;
constexpr size_t kGaussianRowsSlot = 2;

// Vertical box of radius r under the edge rule, row by row: the means
// (sum of from[x, y + k], k = −r…r) / (2r + 1) of row y, all four bytes of every
// pixel, go to `emit(y, means)` as soon as they are known.  `sums` holds one
// row of 32-bit sums, `means` one row of bytes.
// Rows first .. end - 1 only: the sums start from the window of row first,
// whole numbers, so a band gets the values the whole pass gives its rows.
template <class Emit>
VORLANE_KERNEL void BoxVertical(const uint8_t* from, int64_t width, int64_t height, int32_t r,
                                const effects::WindowDivider& divide, uint32_t* __restrict sums,
                                uint8_t* __restrict means, int64_t first, int64_t end, Emit&& emit) {
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  auto row = [&](int64_t y) -> const uint8_t* {
    return from + static_cast<size_t>(EdgeClamp(y, height)) * rowBytes;
  };
  for (size_t i = 0; i < rowBytes; ++i) sums[i] = 0;
  for (int64_t k = first - r; k <= first + r; ++k) {
    const uint8_t* __restrict src = row(k);
    for (size_t i = 0; i < rowBytes; ++i) sums[i] += src[i];
  }
  for (int64_t y = first; y < end; ++y) {
    if (y + 1 == height) {
      for (size_t i = 0; i < rowBytes; ++i) means[i] = divide(sums[i]);
    } else {
      const uint8_t* __restrict enter = row(y + 1 + r);
      const uint8_t* __restrict leave = row(y - r);
      for (size_t i = 0; i < rowBytes; ++i) {
        const uint32_t sum = sums[i];
        means[i] = divide(sum);
        sums[i] = sum + enter[i] - leave[i];
      }
    }
    emit(y, means);
  }
}

// Horizontal box of radius r under the edge rule, one row: the running sums
// from the left of the row with its end pixels repeated r times on either
// side (prefix[j] is the sum of its first j pixels, four lanes per pixel),
// and each window the difference of two of them.
VORLANE_KERNEL void BoxRow(const uint8_t* __restrict from, int64_t width, int32_t r,
                           const effects::WindowDivider& divide, uint32_t* __restrict prefix,
                           uint8_t* __restrict means) {
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  effects::PixelLanes sum = {0, 0, 0, 0};
  const effects::PixelLanes first = effects::Lanes(from);
  const effects::PixelLanes last = effects::Lanes(from + rowBytes - kBytesPerPixel);
  uint32_t* at = prefix;
  std::memcpy(at, &sum, sizeof sum);
  for (int32_t j = 0; j < r; ++j) {
    sum += first;
    std::memcpy(at += kBytesPerPixel, &sum, sizeof sum);
  }
  for (int64_t x = 0; x < width; ++x) {
    sum += effects::Lanes(from + x * kBytesPerPixel);
    std::memcpy(at += kBytesPerPixel, &sum, sizeof sum);
  }
  for (int32_t j = 0; j < r; ++j) {
    sum += last;
    std::memcpy(at += kBytesPerPixel, &sum, sizeof sum);
  }
  const uint32_t* __restrict high = prefix + (2 * static_cast<size_t>(r) + 1) * kBytesPerPixel;
  for (size_t i = 0; i < rowBytes; ++i) means[i] = divide(high[i] - prefix[i]);
}

// V, H, V, H.  Each horizontal pass takes the rows of the vertical pass before
// it as they come out, so one repetition reads its source once and writes its
// result once: the first from Pixels into a private plane, the second from
// the plane into Pixels, which until then keeps its old colours for the mask
// rule.  Each repetition runs in bands of rows, the second after the first
// is done everywhere.
HRESULT GaussianBlur(ImageState& state, const ImageView& image, int32_t r) {
  const int64_t width = image.width, height = image.height;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const size_t prefixCount = (static_cast<size_t>(width) + 2 * static_cast<size_t>(r) + 1) * kBytesPerPixel;
  const size_t bandWords = rowBytes + prefixCount + rowBytes / 2 + 1;
  const int64_t bands = BandCount(image.pool, height);
  // Every working buffer is had before the first write, so a failure leaves
  // the picture as it was.
  uint8_t* plane = state.Working.Get(kPlaneSlot, image.ByteSize());
  uint32_t* rows = state.Working.Get<uint32_t>(kGaussianRowsSlot, size_t(bands) * bandWords);
  if (plane == nullptr || rows == nullptr) return E_OUTOFMEMORY;
  const effects::WindowDivider divide(2 * r + 1);
  const VectorUnit unit = state.VectorUnitToUse();
  for (int pass = 0; pass < 2; ++pass)
    ForEachBand(image.pool, height, [&](int64_t band, int64_t first, int64_t end) {
      RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
        uint32_t* sums = rows + size_t(band) * bandWords;
        uint32_t* prefix = sums + rowBytes;
        auto* vertical = reinterpret_cast<uint8_t*>(prefix + prefixCount);
        uint8_t* horizontal = vertical + rowBytes;
        if (pass == 0) {
          BoxVertical(image.pixels, width, height, r, divide, sums, vertical, first, end,
                      [&](int64_t y, const uint8_t* means) {
                        BoxRow(means, width, r, divide, prefix, plane + static_cast<size_t>(y) * rowBytes);
                      });
          return;
        }
        BoxVertical(plane, width, height, r, divide, sums, vertical, first, end, [&](int64_t y, const uint8_t* means) {
          BoxRow(means, width, r, divide, prefix, horizontal);
          // With UseMask the blur stays only where MaskByte is non-zero, the
          // reverse of the usual mask rule: a pixel whose MaskByte is 0 keeps
          // its old colours.
          effects::StoreColoursKeeping(horizontal, image.Row(y), static_cast<size_t>(width),
                                       image.useMask ? effects::KeepColours::Unmarked : effects::KeepColours::None);
        });
      });
    });
  return S_OK;
}

// ---------------------------------------------------------------------------
// Emboss

// Sample coordinates trunc(i + offset) under the edge rule, for i = 0…size−1.
// Huge or NaN offsets go through the saturating trunc and then the edge rule.
std::vector<int32_t> ShiftedCoordinates(int64_t size, double offset) {
  std::vector<int32_t> coordinates(static_cast<size_t>(size));
  for (int64_t i = 0; i < size; ++i)
    coordinates[static_cast<size_t>(i)] =
        static_cast<int32_t>(EdgeClamp(Trunc(static_cast<double>(i) + offset), size));
  return coordinates;
}

// Columns [begin, end) over which each sample column either is the column
// itself moved by a constant or stays at one column (where the edge rule holds
// it at the border): there the samples of a row are a contiguous run or one
// pixel repeated.
struct SampleColumns {
  bool moves;
  int64_t value;  // the shift when the column moves, else the column
  int64_t At(int64_t x) const { return moves ? x + value : value; }
};
struct ColumnRun {
  int64_t begin, end;
  SampleColumns first, second;
};
std::vector<ColumnRun> ColumnRuns(const std::vector<int32_t>& x1, const std::vector<int32_t>& x2) {
  const int64_t width = static_cast<int64_t>(x1.size());
  // The rule that starts at x: fixed when the next column samples the same
  // place, else moving.
  auto start = [&](const std::vector<int32_t>& c, int64_t x) {
    const int64_t here = c[static_cast<size_t>(x)];
    if (x + 1 < width && c[static_cast<size_t>(x + 1)] == here) return SampleColumns{false, here};
    return SampleColumns{true, here - x};
  };
  std::vector<ColumnRun> runs;
  for (int64_t x = 0; x < width; ++x) {
    if (!runs.empty() && runs.back().first.At(x) == x1[static_cast<size_t>(x)] &&
        runs.back().second.At(x) == x2[static_cast<size_t>(x)]) {
      runs.back().end = x + 1;
    } else {
      runs.push_back({x, x + 1, start(x1, x), start(x2, x)});
    }
  }
  return runs;
}

// The 256-byte relief table looked up by 64 bytes at once: two two-register
// byte permutations cover the low and the high half, and bit 7 of each
// index picks between them.  Needs AVX-512 VBMI.
#if VORLANE_HAS_X86_VECTORS
VORLANE_TARGET_AVX512_VBMI void LookUpRowVbmi(const uint8_t* table, const uint8_t* index, uint8_t* out, size_t count) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64),
                t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i x = _mm512_loadu_si512(index + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
  for (; i < count; ++i) out[i] = table[index[i]];
}
#endif
// The relief lookup has a VBMI form only: without it the emboss takes the
// combined table below instead.
using LookUpRow = void (*)(const uint8_t*, const uint8_t*, uint8_t*, size_t);
constexpr VectorForms<LookUpRow> kLookUpRowForms{nullptr, nullptr, nullptr, VORLANE_X86_FORM(LookUpRowVbmi)};

// e = (P1 − P2 + 255) / 2 for the bytes of one run of pixels; the sum is
// never negative, so the halving rounds down.
VORLANE_KERNEL void HalvedDifferences(const uint8_t* __restrict first, const uint8_t* __restrict second,
                                      size_t count, uint8_t* __restrict e) {
  for (size_t i = 0; i < count; ++i) e[i] = static_cast<uint8_t>((first[i] - second[i] + 255) >> 1);
}

constexpr size_t kEmbossSlot = 1;

// The relief value v = ClampToByte((e − 127) × gain + 127) of every halved
// difference e comes from a 256-byte table; the stored byte is the
// Completeness blend of v with the pixel's own value.
HRESULT Emboss(ImageState& state, const ImageView& image, const uint8_t* source, double dx, double dy,
               double gain, double p) {
  const BlendRule blend(p);
  alignas(64) uint8_t relief[256];
  for (int e = 0; e < 256; ++e) relief[e] = ClampToByte((e - 127) * gain + 127);
  const std::vector<int32_t> column1 = ShiftedCoordinates(image.width, dx);
  const std::vector<int32_t> column2 = ShiftedCoordinates(image.width, -dx);
  const std::vector<int32_t> row1 = ShiftedCoordinates(image.height, dy);
  const std::vector<int32_t> row2 = ShiftedCoordinates(image.height, -dy);
  const std::vector<ColumnRun> runs = ColumnRuns(column1, column2);
  const size_t width = static_cast<size_t>(image.width);
  const size_t rowBytes = width * kBytesPerPixel;
  // Each band of rows reads the copy alone, in four working rows of its own.
  const int64_t bands = BandCount(image.pool, image.height);
  uint8_t* working = state.Working.Get(kEmbossSlot, size_t(bands) * 4 * rowBytes);
  if (working == nullptr) return E_OUTOFMEMORY;
  const VectorUnit unit = state.VectorUnitToUse();
  const LookUpRow lookUpRow = kLookUpRowForms.For(unit);
  const bool shuffles = lookUpRow != nullptr;
  // Without the byte shuffles, one lookup per colour byte in a table of the
  // stored byte for every own value and e (the blend of the two) costs less
  // than a relief lookup and a blend.
  std::vector<uint8_t> stored;
  if (!shuffles) {
    const BlendTable table(p);
    stored.resize(256 * 256);
    for (int src = 0; src < 256; ++src)
      for (int e = 0; e < 256; ++e)
        stored[static_cast<size_t>(src * 256 + e)] = table(static_cast<uint8_t>(src), relief[e]);
  }
  const uint8_t* __restrict storedTable = stored.data();
  ForEachBand(image.pool, image.height, [&](int64_t band, int64_t firstRow, int64_t endRow) {
    uint8_t* const rows = working + size_t(band) * 4 * rowBytes;
    RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
      uint8_t* e = rows;
      uint8_t* v = rows + rowBytes;
      uint8_t* repeatedFirst = rows + 2 * rowBytes;
      uint8_t* repeatedSecond = rows + 3 * rowBytes;
      for (int64_t y = firstRow; y < endRow; ++y) {
        const uint8_t* own = source + static_cast<size_t>(y) * rowBytes;
        const uint8_t* first = source + static_cast<size_t>(row1[static_cast<size_t>(y)]) * rowBytes;
        const uint8_t* second = source + static_cast<size_t>(row2[static_cast<size_t>(y)]) * rowBytes;
        for (const ColumnRun& run : runs) {
          const size_t o = static_cast<size_t>(run.begin) * kBytesPerPixel;
          const size_t pixels = static_cast<size_t>(run.end - run.begin);
          // The samples of the run: in place where the column moves, else
          // its one pixel repeated in a working row.
          auto samples = [&](const uint8_t* line, const SampleColumns& columns, uint8_t* repeated) {
            const uint8_t* at = line + static_cast<size_t>(columns.At(run.begin)) * kBytesPerPixel;
            if (columns.moves) return at;
            uint32_t pixel;
            std::memcpy(&pixel, at, kBytesPerPixel);
            for (size_t i = 0; i < pixels; ++i) std::memcpy(repeated + o + i * kBytesPerPixel, &pixel, kBytesPerPixel);
            return static_cast<const uint8_t*>(repeated + o);
          };
          HalvedDifferences(samples(first, run.first, repeatedFirst), samples(second, run.second, repeatedSecond),
                            pixels * kBytesPerPixel, e + o);
        }
        if (!shuffles) {
          // Pixel by pixel, blue, green and red of the unprotected ones.
          uint8_t* out = image.Row(y);
          for (size_t o = 0; o < rowBytes; o += kBytesPerPixel) {
            if (image.useMask && own[o + kMaskByte] != 0) continue;
            for (size_t c = 0; c < 3; ++c) out[o + c] = storedTable[own[o + c] * 256 + e[o + c]];
          }
          continue;
        }
        lookUpRow(relief, e, v, rowBytes);
        effects::StoreFiltered(own, v, image.Row(y), width, blend, image.useMask);
      }
    });
  });
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The methods

HRESULT VideoTransform::EffectBlur(double Completeness, double Level) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    const double level = ClampReal(Level, 0.0, kMaxLevel);
    const double centre = 21 - p * level * 0.2;
    return ThreeByThree<false>(state_, image, centre, centre + 8, p);
  });
}

HRESULT VideoTransform::EffectSharpen(double Completeness, double Level) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    const double level = ClampReal(Level, 0.0, kMaxLevel);
    const double centre = (1 - p * level * 0.01) * 23 + 9;
    return ThreeByThree<true>(state_, image, centre, centre - 8, p);
  });
}

HRESULT VideoTransform::EffectGaussianBlur(double Completeness, LONG Size) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    // A NaN product passes the clamp and truncates to radius 0: a one-pixel
    // window copies every value, so the picture stays as it was.
    if (effects::IsNaN(p * Size)) return S_OK;
    const int32_t r = CountInRange(p * Size, 1, kMaxGaussianRadius);
    return GaussianBlur(state_, image, r);
  });
}

HRESULT VideoTransform::EffectEmboss(double Completeness, double Angle, double Distance,
                                     double Amount) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    const double amount = ClampReal(p * Amount, 1.0, 100.0);
    const double gain = amount * 0.1;
    const double radians = Angle * kDegreesToRadians;
    const double dx = math::Cos(radians) * p * Distance * 0.5;
    const double dy = math::Sin(radians) * p * Distance * 0.5;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    return Emboss(state_, image, scratch.data(), dx, dy, gain, p);
  });
}

}  // namespace vorlane
