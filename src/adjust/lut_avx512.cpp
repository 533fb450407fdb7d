// The AVX-512 form of ApplyLut and ApplyLut3, for processors with VBMI.  The
// bytes are looked up where they lie, sixty-four at a time (sixteen pixels):
// a 256-byte table is four 64-byte registers, a two-source byte permute looks
// a byte's low seven bits up in two of them, and bit 7 of the byte picks one
// of the two results.  With three tables each is looked up for all bytes and
// the blue, green and red positions take theirs; MaskByte is put back from
// the input, and protected pixels keep all four bytes.  The last pixels go
// through a masked load and a masked store of the same step.
#include <cstring>

#include "adjust/lut.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {


constexpr size_t kStepBytes = 64;
// Which bytes of a step are whose: blue, green, red and MaskByte of sixteen
// pixels.
constexpr __mmask64 kBlueBytes = 0x1111111111111111ull;
constexpr __mmask64 kGreenBytes = kBlueBytes << 1;
constexpr __mmask64 kRedBytes = kBlueBytes << 2;
constexpr __mmask64 kMaskBytes = kBlueBytes << 3;

struct Table {
  __m512i quarter[4];
};

VORLANE_INLINE_AVX512_VBMI inline Table LoadTable(const uint8_t* table) {
  Table t;
  for (int k = 0; k < 4; ++k) t.quarter[k] = _mm512_loadu_si512(table + kStepBytes * k);
  return t;
}

// table[byte] for each of the 64 bytes of x.
VORLANE_INLINE_AVX512_VBMI inline __m512i LookUp(const Table& t, __m512i x) {
  const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], x, t.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], x, t.quarter[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// One step: the new bytes for the 64 bytes of x.
template <bool kOneTable, bool kUseMask>
VORLANE_INLINE_AVX512_VBMI inline __m512i Step(__m512i x, const Table& red, const Table& green, const Table& blue) {
  __m512i y;
  if constexpr (kOneTable) {
    y = LookUp(blue, x);
  } else {
    y = _mm512_mask_blend_epi8(kGreenBytes, LookUp(blue, x), LookUp(green, x));
    y = _mm512_mask_blend_epi8(kRedBytes, y, LookUp(red, x));
  }
  y = _mm512_mask_blend_epi8(kMaskBytes, y, x);
  if constexpr (kUseMask) {
    const __mmask16 open = _mm512_testn_epi32_mask(x, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    y = _mm512_mask_blend_epi32(open, x, y);
  }
  return y;
}

template <bool kOneTable, bool kUseMask>
VORLANE_TARGET_AVX512_VBMI void Run(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                             const uint8_t* tableBlue) {
  const Table blue = LoadTable(tableBlue);
  const Table green = kOneTable ? blue : LoadTable(tableGreen);
  const Table red = kOneTable ? blue : LoadTable(tableRed);
  uint8_t* px = image.pixels;
  const size_t bytes = image.ByteSize();
  size_t i = 0;
  // Four steps at a time, so that their lookups overlap.
  for (; i + 4 * kStepBytes <= bytes; i += 4 * kStepBytes) {
    __m512i x[4];
    for (int k = 0; k < 4; ++k) x[k] = _mm512_loadu_si512(px + i + kStepBytes * k);
    for (int k = 0; k < 4; ++k)
      _mm512_storeu_si512(px + i + kStepBytes * k, Step<kOneTable, kUseMask>(x[k], red, green, blue));
  }
  for (; i + kStepBytes <= bytes; i += kStepBytes)
    _mm512_storeu_si512(px + i, Step<kOneTable, kUseMask>(_mm512_loadu_si512(px + i), red, green, blue));
  if (i < bytes) {
    // Fewer than sixteen pixels: the bytes past the picture are neither read
    // nor written.
    const __mmask64 inside = (__mmask64{1} << (bytes - i)) - 1;
    const __m512i x = _mm512_maskz_loadu_epi8(inside, px + i);
    _mm512_mask_storeu_epi8(px + i, inside, Step<kOneTable, kUseMask>(x, red, green, blue));
  }
}

}  // namespace

void ApplyTablesAvx512(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                       const uint8_t* tableBlue) {
  // One table for all three channels needs a third of the lookups.
  const bool one = std::memcmp(tableRed, tableBlue, 256) == 0 && std::memcmp(tableGreen, tableBlue, 256) == 0;
  if (one) {
    if (image.useMask) Run<true, true>(image, tableRed, tableGreen, tableBlue);
    else Run<true, false>(image, tableRed, tableGreen, tableBlue);
  } else {
    if (image.useMask) Run<false, true>(image, tableRed, tableGreen, tableBlue);
    else Run<false, false>(image, tableRed, tableGreen, tableBlue);
  }
}

#else

void ApplyTablesAvx512(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                       const uint8_t* tableBlue) {
  ApplyLut3(image, tableRed, tableGreen, tableBlue);
}

#endif

}  // namespace vorlane::adjust
