// The vector form of ApplyLut and ApplyLut3.  Thirty-two pixels per step: the
// step's blue, green and red bytes are first gathered into one vector each
// (a byte shuffle and a 4 x 4 transpose of 32-bit groups, undone at the end),
// then each vector is looked up in its table.  A 256-byte table is sixteen
// 16-byte pieces; every piece is looked up by the low nibble of all bytes at
// once (a byte shuffle), and the high nibble picks one of the sixteen results,
// one bit at a time, with byte blends.  The caller does the last few pixels.
#include "adjust/lut.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {


constexpr int kPieces = 16;
constexpr size_t kStepPixels = 32;

// A table as sixteen pieces, each in both halves of its vector (the shuffle
// works on each 128-bit half separately).
struct Pieces {
  __m256i piece[kPieces];
};

VORLANE_INLINE_AVX2 inline Pieces Split(const uint8_t* table) {
  Pieces p;
  for (int j = 0; j < kPieces; ++j)
    p.piece[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * j)));
  return p;
}

// table[byte] for each of the 32 bytes of x.
VORLANE_INLINE_AVX2 inline __m256i LookUp(const Pieces& table, __m256i x) {
  const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
  // A blend takes its choice from bit 7 of each mask byte, so shifting x
  // left by 3, 2, 1 and 0 brings bits 4, 5, 6 and 7 of every byte there.
  const __m256i bit4 = _mm256_slli_epi16(x, 3), bit5 = _mm256_slli_epi16(x, 2), bit6 = _mm256_slli_epi16(x, 1);
  __m256i quarter[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i* p = table.piece + 4 * k;
    const __m256i a = _mm256_blendv_epi8(_mm256_shuffle_epi8(p[0], low), _mm256_shuffle_epi8(p[1], low), bit4);
    const __m256i b = _mm256_blendv_epi8(_mm256_shuffle_epi8(p[2], low), _mm256_shuffle_epi8(p[3], low), bit4);
    quarter[k] = _mm256_blendv_epi8(a, b, bit5);
  }
  return _mm256_blendv_epi8(_mm256_blendv_epi8(quarter[0], quarter[1], bit6),
                            _mm256_blendv_epi8(quarter[2], quarter[3], bit6), x);
}

// Regroups the bytes of each four pixels (each 128-bit half of a vector) as
// four blues, four greens, four reds, four MaskBytes.  The regrouping (a 4 x 4
// byte transpose) is its own inverse.
VORLANE_INLINE_AVX2 inline __m256i GroupChannels(__m256i v) {
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                         0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(v, order);
}

// The 4 x 4 transpose of 32-bit groups within each 128-bit half, across four
// vectors: afterwards v[0] holds every blue group, v[1] green, v[2] red and
// v[3] the MaskBytes.  Applied twice it gives the vectors back.
VORLANE_INLINE_AVX2 inline void Transpose(__m256i v[4]) {
  const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
  v[0] = _mm256_unpacklo_epi64(t0, t2);
  v[1] = _mm256_unpackhi_epi64(t0, t2);
  v[2] = _mm256_unpacklo_epi64(t1, t3);
  v[3] = _mm256_unpackhi_epi64(t1, t3);
}

}  // namespace

VORLANE_TARGET_AVX2 size_t ApplyTablesAvx2(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                                    const uint8_t* tableBlue) {
  const Pieces red = Split(tableRed), green = Split(tableGreen), blue = Split(tableBlue);
  const __m256i maskBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  size_t i = 0;
  for (; i + kStepPixels <= count; i += kStepPixels, px += kStepPixels * kBytesPerPixel) {
    __m256i old[4], v[4];
    for (int k = 0; k < 4; ++k) {
      old[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 32 * k));
      v[k] = GroupChannels(old[k]);
    }
    Transpose(v);
    v[0] = LookUp(blue, v[0]);
    v[1] = LookUp(green, v[1]);
    v[2] = LookUp(red, v[2]);
    Transpose(v);
    for (int k = 0; k < 4; ++k) {
      __m256i out = GroupChannels(v[k]);
      if (image.useMask) {
        const __m256i open = _mm256_cmpeq_epi32(_mm256_and_si256(old[k], maskBytes), _mm256_setzero_si256());
        out = _mm256_blendv_epi8(old[k], out, open);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 32 * k), out);
    }
  }
  return i;
}


#else

size_t ApplyTablesAvx2(const ImageView&, const uint8_t*, const uint8_t*, const uint8_t*) { return 0; }

#endif

}  // namespace vorlane::adjust
