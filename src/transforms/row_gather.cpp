#include "transforms/row_gather.h"

#include "transforms/pixel_words.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own uninitialised-use check then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane {

namespace {

using Word = uint32_t __attribute__((may_alias, aligned(1)));

__attribute__((always_inline)) inline void GatherPlainLoop(Word* __restrict out, const Word* __restrict source,
                                                           const int32_t* __restrict from, int32_t n,
                                                           uint32_t kept) {
  for (int32_t x = 0; x < n; ++x)
    out[x] = (out[x] & kept) | (from[x] < 0 ? 0u : source[from[x]] & kColourBits);
}

// The forms, with one signature over the bytes of the rows: only the AVX-512
// one looks at the length of the source row.
Word* Words(uint8_t* bytes) { return reinterpret_cast<Word*>(bytes); }
const Word* Words(const uint8_t* bytes) { return reinterpret_cast<const Word*>(bytes); }

void GatherPlain(uint8_t* out, const uint8_t* source, int32_t, const int32_t* from, int32_t n, uint32_t kept) {
  GatherPlainLoop(Words(out), Words(source), from, n, kept);
}

#if VORLANE_HAS_X86_VECTORS
VORLANE_TARGET_AVX2 void GatherAvx2(uint8_t* outBytes, const uint8_t* sourceBytes, int32_t, const int32_t* from,
                                    int32_t n, uint32_t kept) {
  Word* out = Words(outBytes);
  const Word* source = Words(sourceBytes);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(kColourBits));
  const __m256i keep = _mm256_set1_epi32(static_cast<int>(kept));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    // Lanes with a negative index load nothing and stay 0.
    const __m256i inside = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(-1));
    const __m256i v = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(source),
                                                  index, inside, 4);
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_and_si256(old, keep), _mm256_and_si256(v, colour)));
  }
  GatherPlainLoop(out + x, source, from + x, n - x, kept);
}

// Blocks whose sixteen sources lie within 32 pixels of a row take them from
// two loads and one permute; others gather.
VORLANE_TARGET_AVX512 void GatherAvx512(uint8_t* outBytes, const uint8_t* sourceBytes, int32_t sourceLength,
                                        const int32_t* from, int32_t n, uint32_t kept) {
  Word* out = Words(outBytes);
  const Word* source = Words(sourceBytes);
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i keep = _mm512_set1_epi32(static_cast<int>(kept));
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m512i index = _mm512_loadu_si512(from + x);
    const __mmask16 inside = _mm512_cmpge_epi32_mask(index, _mm512_setzero_si512());
    __m512i v;
    const int32_t lo = _mm512_mask_reduce_min_epi32(inside, index);
    const int32_t hi = _mm512_mask_reduce_max_epi32(inside, index);
    int32_t base = lo;
    if (sourceLength >= 32 && base > sourceLength - 32) base = sourceLength - 32;
    if (inside != 0 && sourceLength >= 32 && hi - base < 32) {
      const __m512i low = _mm512_loadu_si512(source + base), high = _mm512_loadu_si512(source + base + 16);
      const __m512i at = _mm512_sub_epi32(index, _mm512_set1_epi32(base));
      v = _mm512_maskz_permutex2var_epi32(inside, low, at, high);
    } else {
      v = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, index, source, 4);
    }
    const __m512i old = _mm512_loadu_si512(out + x);
    _mm512_storeu_si512(out + x, _mm512_or_si512(_mm512_and_si512(old, keep), _mm512_and_si512(v, colour)));
  }
  GatherPlainLoop(out + x, source, from + x, n - x, kept);
}
#endif

constexpr VectorForms<void (*)(uint8_t*, const uint8_t*, int32_t, const int32_t*, int32_t, uint32_t)> kGatherForms{
    GatherPlain, VORLANE_X86_FORM(GatherAvx2), VORLANE_X86_FORM(GatherAvx512)};

}  // namespace

void GatherRowColours(uint8_t* out, const uint8_t* source, int32_t sourceLength, const int32_t* from, int32_t n,
                      bool keepMaskBytes, VectorUnit vectors) {
  const uint32_t kept = keepMaskBytes ? kMaskBits : 0u;
  kGatherForms.For(vectors)(out, source, sourceLength, from, n, kept);
}

}  // namespace vorlane
