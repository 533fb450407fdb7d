// The window of each column and of each row is found once; then every pixel
// is the bilinear value of its window, BilinearValue's operations in
// BilinearValue's order, so every form gives the same bytes.
//
// The AVX-512 form computes eight pixels of a row at a time, one channel per
// vector of eight doubles.  The eight windows of a block of columns lie
// within sixteen source pixels (64 bytes) wherever the picture is shrunk by
// less than about two: one load per source row, and one byte permute gives
// each of eight 64-bit lanes the two pixels of one window.  A shift and a
// mask then leave one channel's value in the low byte of each lane, with the
// other bytes those of 2^52, so that subtracting 2^52 leaves the value as an
// exact double.  A block whose windows spread wider, or that holds a window
// outside the picture, is computed by the plain form, as are the last few
// columns.
#include "draw/border_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "transforms/samplers.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC's AVX-512 intrinsics pass deliberately undefined operands, which its
// own flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane {

namespace {

// The window of column i (or row j) of the rectangle: position size × i /
// span, reduced to just below size.  The product is formed in 64 bits so
// that wide pictures scale correctly.
BilinearAxis AxisOf(int64_t i, int64_t span, int32_t size) {
  const double limit = size - 0.001;
  double s = static_cast<double>(int64_t{size} * i) / static_cast<double>(span);
  if (s > limit) s = limit;
  return BilinearAxisAt(s, size);
}

std::vector<BilinearAxis> Columns(const ImageView& image, const InnerRect& inner) {
  const int64_t span = int64_t{inner.right} - inner.left;
  std::vector<BilinearAxis> columns;
  columns.reserve(static_cast<size_t>(span) + 1);
  for (int64_t i = 0; i <= span; ++i) columns.push_back(AxisOf(i, span, image.width));
  return columns;
}

// Columns first .. end - 1 of one row of the rectangle, pixel by pixel.
void ScaleRowPlain(const ImageView& image, const uint8_t* scratch, const BilinearAxis* columns, size_t first,
                   size_t end, const BilinearAxis& row, uint8_t* out) {
  for (size_t i = first; i < end; ++i) BilinearColour(columns[i], row, scratch, image.width, out + i * kBytesPerPixel);
}

// Rows j = first .. end - 1 of the inner rectangle (0 at its bottom); each
// reads the copy alone.
void ScalePlain(const ImageView& image, const uint8_t* scratch, const InnerRect& inner, int64_t first, int64_t end) {
  const std::vector<BilinearAxis> columns = Columns(image, inner);
  const int64_t spanY = int64_t{inner.top} - inner.bottom;
  for (int64_t j = first; j < end; ++j)
    ScaleRowPlain(image, scratch, columns.data(), 0, columns.size(), AxisOf(j, spanY, image.height), image.At(inner.left, inner.bottom + j));
}

#if VORLANE_HAS_X86_VECTORS

constexpr size_t kBlock = 8;             // columns per step
constexpr int32_t kReachPixels = 16;     // source pixels one load holds
constexpr __mmask64 kQwordLowBytes = 0x0101010101010101ull;
constexpr double kTwoTo52 = 4503599627370496.0;
constexpr int64_t kTwoTo52Bits = 0x4330000000000000;  // the bits of kTwoTo52

// What a block of eight columns needs in every row.
struct ColumnBlock {
  bool vector = false;  // false: computed by the plain form
  int32_t base = 0;     // first source column of the load
  uint8_t index[64] = {};  // bytes 8k .. 8k + 7: the two pixels of column k's window
};

std::vector<ColumnBlock> Blocks(const std::vector<BilinearAxis>& columns, int32_t width) {
  std::vector<ColumnBlock> blocks(columns.size() / kBlock);
  for (size_t b = 0; b < blocks.size(); ++b) {
    const BilinearAxis* c = columns.data() + b * kBlock;
    ColumnBlock& block = blocks[b];
    int32_t low = c[0].index, high = c[0].index;
    bool inside = true;
    for (size_t k = 0; k < kBlock; ++k) {
      low = std::min(low, c[k].index);
      high = std::max(high, c[k].index);
      inside = inside && c[k].inside;
    }
    // Every window's right pixel high + 1 must lie in the load; inside
    // windows end within the picture, so the load reads no byte past it
    // that it uses.
    if (!inside || high + 1 - low >= kReachPixels || low < 0 || high + 1 >= width) continue;
    block.vector = true;
    block.base = low;
    for (size_t k = 0; k < kBlock; ++k)
      for (int byte = 0; byte < 2 * kBytesPerPixel; ++byte)
        block.index[8 * k + byte] = static_cast<uint8_t>((c[k].index - low) * kBytesPerPixel + byte);
  }
  return blocks;
}

// The byte `at` (0 .. 7) of each 64-bit lane of `windows` in the low byte
// of the lane, the other bytes those of 2^52: after subtracting 2^52, eight
// exact doubles.  `pick` holds, in the low byte of each lane, the position
// of that lane's byte 0 within its 128-bit half.
VORLANE_TARGET_AVX512_VBMI inline __m512d Values(__m512i windows, __m512i pick, int at) {
  const __m512i bits = _mm512_mask_shuffle_epi8(_mm512_set1_epi64(kTwoTo52Bits), kQwordLowBytes, windows,
                                                _mm512_add_epi64(pick, _mm512_set1_epi64(at)));
  return _mm512_sub_pd(_mm512_castsi512_pd(bits), _mm512_set1_pd(kTwoTo52));
}

// Three vectors of eight 32-bit channel values (blue, green, red) as eight
// pixels, their low bytes interleaved, with the MaskBytes of `old`.
VORLANE_TARGET_AVX512_VBMI inline __m256i Interleave(__m256i blue, __m256i green, __m256i red, __m256i old) {
  const __m512i blueGreen = _mm512_inserti64x4(_mm512_castsi256_si512(blue), green, 1);
  alignas(64) static constexpr uint8_t kOrder[64] = {
      0,  32, 64,  0, 4,  36, 68,  0, 8,  40, 72,  0, 12, 44, 76,  0,
      16, 48, 80,  0, 20, 52, 84,  0, 24, 56, 88,  0, 28, 60, 92,  0};
  const __m512i bytes = _mm512_permutex2var_epi8(blueGreen, _mm512_load_si512(kOrder), _mm512_castsi256_si512(red));
  return _mm256_mask_mov_epi8(old, static_cast<__mmask32>(0x77777777u), _mm512_castsi512_si256(bytes));
}

VORLANE_TARGET_AVX512_VBMI void ScaleAvx512(const ImageView& image, const uint8_t* scratch, const InnerRect& inner,
                                            int64_t first, int64_t end) {
  const std::vector<BilinearAxis> columns = Columns(image, inner);
  const std::vector<ColumnBlock> blocks = Blocks(columns, image.width);
  std::vector<double> fx(columns.size()), ofx(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    fx[i] = columns[i].fraction;
    ofx[i] = 1 - columns[i].fraction;
  }
  const size_t rowBytes = static_cast<size_t>(image.width) * kBytesPerPixel;
  const int64_t spanY = int64_t{inner.top} - inner.bottom;
  // Lane k's bytes start at 8 (k mod 2) within its 128-bit half.
  const __m512i pick = _mm512_set_epi64(8, 0, 8, 0, 8, 0, 8, 0);
  for (int64_t j = first; j < end; ++j) {
    const BilinearAxis row = AxisOf(j, spanY, image.height);
    uint8_t* out = image.At(inner.left, inner.bottom + j);
    if (!row.inside) {
      ScaleRowPlain(image, scratch, columns.data(), 0, columns.size(), row, out);
      continue;
    }
    const uint8_t* r0 = scratch + static_cast<size_t>(row.index) * rowBytes;
    const uint8_t* r1 = r0 + rowBytes;
    const __m512d fy = _mm512_set1_pd(row.fraction);
    const __m512d ofy = _mm512_set1_pd(1 - row.fraction);
    for (size_t b = 0; b < blocks.size(); ++b) {
      const ColumnBlock& block = blocks[b];
      uint8_t* target = out + b * kBlock * kBytesPerPixel;
      if (!block.vector) {
        ScaleRowPlain(image, scratch, columns.data(), b * kBlock, (b + 1) * kBlock, row, out);
        continue;
      }
      // Only the bytes of the row are loaded; the masked-off rest reads
      // nothing.
      const int64_t available = (int64_t{image.width} - block.base) * kBytesPerPixel;
      const size_t offset = static_cast<size_t>(block.base) * kBytesPerPixel;
      __m512i v0, v1;
      if (available >= 64) {
        v0 = _mm512_loadu_si512(r0 + offset);
        v1 = _mm512_loadu_si512(r1 + offset);
      } else {
        const __mmask64 load = (__mmask64{1} << available) - 1;
        v0 = _mm512_maskz_loadu_epi8(load, r0 + offset);
        v1 = _mm512_maskz_loadu_epi8(load, r1 + offset);
      }
      const __m512i index = _mm512_loadu_si512(block.index);
      const __m512i bottom = _mm512_permutexvar_epi8(index, v0), top = _mm512_permutexvar_epi8(index, v1);
      const __m512d x = _mm512_loadu_pd(fx.data() + b * kBlock);
      const __m512d ox = _mm512_loadu_pd(ofx.data() + b * kBlock);
      __m256i channel[3];
      for (int c = 0; c < 3; ++c) {
        const __m512d p00 = Values(bottom, pick, c), p10 = Values(bottom, pick, c + kBytesPerPixel);
        const __m512d p01 = Values(top, pick, c), p11 = Values(top, pick, c + kBytesPerPixel);
        // p11 fy fx + p01 (1 - fx) fy + p10 (1 - fy) fx + p00 (1 - fy) (1 - fx)
        const __m512d t11 = _mm512_mul_pd(_mm512_mul_pd(p11, fy), x);
        const __m512d t01 = _mm512_mul_pd(_mm512_mul_pd(p01, ox), fy);
        const __m512d t10 = _mm512_mul_pd(_mm512_mul_pd(p10, ofy), x);
        const __m512d t00 = _mm512_mul_pd(_mm512_mul_pd(p00, ofy), ox);
        const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(t11, t01), t10), t00);
        channel[c] = _mm512_cvttpd_epi32(sum);
      }
      const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), Interleave(channel[0], channel[1], channel[2], old));
    }
    ScaleRowPlain(image, scratch, columns.data(), blocks.size() * kBlock, columns.size(), row, out);
  }
}

#endif

}  // namespace

void ScaleIntoInner(const ImageView& image, const uint8_t* scratch, const InnerRect& inner, VectorUnit form) {
  static constexpr VectorForms<void (*)(const ImageView&, const uint8_t*, const InnerRect&, int64_t, int64_t)>
      kForms{ScalePlain, nullptr, nullptr, VORLANE_X86_FORM(ScaleAvx512)};
  const auto scale = kForms.For(form);
  const int64_t rows = int64_t{inner.top} - inner.bottom + 1;
  ForEachBand(image.pool, rows, [&](int64_t first, int64_t end) { scale(image, scratch, inner, first, end); });
}

}  // namespace vorlane
