// The vector form of ApplyLut.  A 256-byte table is sixteen 16-byte pieces;
// each piece is looked up by the low nibble of every byte at once (a byte
// shuffle), and the high nibble then picks one of the sixteen results, one
// bit at a time, with byte blends.  Sixteen pixels per step; the last few go
// through ApplyLut.
#include "adjust/lut.h"

#include "adjust/colour_space.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLANE_ADJUST_AVX2 1
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_ADJUST_AVX2

namespace {

#define VORLANE_AVX2 __attribute__((target("avx2")))
#define VORLANE_AVX2_INLINE __attribute__((target("avx2"), always_inline))

constexpr int kPieces = 16;
constexpr size_t kStepPixels = 16;

// table[byte] for each of the 32 bytes of x (each piece sits in both halves
// of its vector, as the shuffle works on each half separately).
VORLANE_AVX2_INLINE inline __m256i LookUp(const __m256i* pieces, __m256i x) {
  const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
  // A blend takes its choice from bit 7 of each mask byte, so shifting x
  // left by 3, 2, 1 and 0 brings bits 4, 5, 6 and 7 of every byte there.
  const __m256i bit4 = _mm256_slli_epi16(x, 3), bit5 = _mm256_slli_epi16(x, 2), bit6 = _mm256_slli_epi16(x, 1);
  __m256i quarter[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i* p = pieces + 4 * k;
    const __m256i a = _mm256_blendv_epi8(_mm256_shuffle_epi8(p[0], low), _mm256_shuffle_epi8(p[1], low), bit4);
    const __m256i b = _mm256_blendv_epi8(_mm256_shuffle_epi8(p[2], low), _mm256_shuffle_epi8(p[3], low), bit4);
    quarter[k] = _mm256_blendv_epi8(a, b, bit5);
  }
  return _mm256_blendv_epi8(_mm256_blendv_epi8(quarter[0], quarter[1], bit6),
                            _mm256_blendv_epi8(quarter[2], quarter[3], bit6), x);
}

// Eight pixels: the table applied to blue, green and red, MaskByte kept, and
// protected pixels kept whole.
VORLANE_AVX2_INLINE inline void Apply(uint8_t* px, const __m256i* pieces, bool useMask) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
  const __m256i maskBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i keep = maskBytes;
  if (useMask) {
    const __m256i open = _mm256_cmpeq_epi32(_mm256_and_si256(x, maskBytes), _mm256_setzero_si256());
    keep = _mm256_or_si256(keep, _mm256_andnot_si256(open, _mm256_set1_epi32(-1)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_blendv_epi8(LookUp(pieces, x), x, keep));
}

VORLANE_AVX2 size_t ApplyTableAvx2(const ImageView& image, const uint8_t* table) {
  __m256i pieces[kPieces];
  for (int j = 0; j < kPieces; ++j)
    pieces[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * j)));
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  size_t i = 0;
  for (; i + kStepPixels <= count; i += kStepPixels, px += kStepPixels * kBytesPerPixel) {
    Apply(px, pieces, image.useMask);
    Apply(px + 8 * kBytesPerPixel, pieces, image.useMask);
  }
  return i;
}

}  // namespace

bool ApplyTable(const ImageView& image, const uint8_t* table) {
  if (table == nullptr) return false;
  if (!HasVectorKernels()) return ApplyLut(image, table);
  const size_t done = ApplyTableAvx2(image, table);
  const size_t rest = image.PixelCount() - done;
  if (rest == 0) return true;
  // The remaining pixels as one row of their own.
  const ImageView tail{image.pixels + done * kBytesPerPixel, static_cast<int32_t>(rest), 1, image.useMask};
  return ApplyLut(tail, table);
}

#else

bool ApplyTable(const ImageView& image, const uint8_t* table) { return ApplyLut(image, table); }

#endif

}  // namespace vorlane::adjust
