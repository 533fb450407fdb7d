// The plain forms are the reference; the vector forms do the same per pixel,
// sixteen (AVX-512) or eight (AVX2) pixels at a time, with masked loads and
// stores or the plain form for the last few pixels.
//
// The table lookup in AVX-512 uses VBMI's two-register byte permute: one
// permute looks up 128 entries by the low seven bits of every byte, so a
// channel's 256 entries are two permutes, and bit 7 of the byte picks
// between them.  Each channel is looked up for all sixteen pixels and kept
// only in its own byte lanes.
#include "draw/pixel_runs.h"

#include <cstring>

#include "core/image.h"
#include "core/numeric.h"
#include "draw/color_channels.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane {

namespace {

constexpr uint32_t kMaskByteBits = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

void ClearMaskBytesPlain(uint8_t* pixels, int64_t byteSize) {
  for (int64_t o = 0; o + kMaskByte < byteSize; o += kBytesPerPixel)
    if (pixels[o + kMaskByte] != 0) pixels[o + kMaskByte] = 0;
}

void CopyColourRunPlain(uint8_t* target, const uint8_t* source, int64_t count) {
  for (int64_t i = 0; i < count; ++i, target += kBytesPerPixel, source += kBytesPerPixel) CopyColourPixel(target, source);
}

void FillColourRunPlain(uint8_t* target, uint32_t colour, int64_t count) {
  for (int64_t i = 0; i < count; ++i, target += kBytesPerPixel) {
    target[kBlue] = static_cast<uint8_t>(colour);
    target[kGreen] = static_cast<uint8_t>(colour >> 8);
    target[kRed] = static_cast<uint8_t>(colour >> 16);
  }
}

void LookUpRunPlain(uint8_t* target, const uint8_t* source, int64_t count, const ChannelTables& t) {
  for (int64_t i = 0; i < count; ++i, target += kBytesPerPixel, source += kBytesPerPixel) LookUpPixel(target, source, t);
}

#if VORLANE_HAS_X86_VECTORS


constexpr int64_t kAvx2Pixels = 8;
constexpr int64_t kAvx512Pixels = 16;

// The vector forms of the clear take the whole pixels of byteSize; a part
// pixel at the end has no MaskByte, and the plain form leaves it alone.
int64_t WholePixels(int64_t byteSize) { return byteSize > 0 ? byteSize / kBytesPerPixel : 0; }

VORLANE_TARGET_AVX2 void ClearMaskBytesAvx2(uint8_t* pixels, int64_t byteSize) {
  const int64_t count = WholePixels(byteSize);
  const __m256i mask = _mm256_set1_epi32(static_cast<int32_t>(kMaskByteBits));
  int64_t i = 0;
  for (; i + kAvx2Pixels <= count; i += kAvx2Pixels) {
    auto* p = reinterpret_cast<__m256i*>(pixels + i * kBytesPerPixel);
    const __m256i v = _mm256_loadu_si256(p);
    if (!_mm256_testz_si256(v, mask)) _mm256_storeu_si256(p, _mm256_andnot_si256(mask, v));
  }
  ClearMaskBytesPlain(pixels + i * kBytesPerPixel, (count - i) * kBytesPerPixel);
}

VORLANE_TARGET_AVX512 void ClearMaskBytesAvx512(uint8_t* pixels, int64_t byteSize) {
  const int64_t count = WholePixels(byteSize);
  const __m512i mask = _mm512_set1_epi32(static_cast<int32_t>(kMaskByteBits));
  const __m512i colour = _mm512_set1_epi32(static_cast<int32_t>(kColourBits));
  int64_t i = 0;
  // Four vectors per step: the test of all four costs one branch.
  for (; i + 4 * kAvx512Pixels <= count; i += 4 * kAvx512Pixels) {
    uint8_t* p = pixels + i * kBytesPerPixel;
    const __m512i a = _mm512_loadu_si512(p), b = _mm512_loadu_si512(p + 64);
    const __m512i c = _mm512_loadu_si512(p + 128), d = _mm512_loadu_si512(p + 192);
    const __m512i any = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
    if (_mm512_test_epi32_mask(any, mask) == 0) continue;
    _mm512_storeu_si512(p, _mm512_and_si512(colour, a));
    _mm512_storeu_si512(p + 64, _mm512_and_si512(colour, b));
    _mm512_storeu_si512(p + 128, _mm512_and_si512(colour, c));
    _mm512_storeu_si512(p + 192, _mm512_and_si512(colour, d));
  }
  for (; i < count; i += kAvx512Pixels) {
    const __mmask16 lanes = count - i >= kAvx512Pixels ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (count - i)) - 1);
    uint8_t* p = pixels + i * kBytesPerPixel;
    const __m512i v = _mm512_maskz_loadu_epi32(lanes, p);
    _mm512_mask_storeu_epi32(p, _mm512_test_epi32_mask(v, mask), _mm512_and_si512(colour, v));
  }
}

VORLANE_TARGET_AVX2 void CopyColourRunAvx2(uint8_t* target, const uint8_t* source, int64_t count) {
  const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(kColourBits));
  int64_t i = 0;
  for (; i + kAvx2Pixels <= count; i += kAvx2Pixels) {
    auto* t = reinterpret_cast<__m256i*>(target + i * kBytesPerPixel);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * kBytesPerPixel));
    _mm256_storeu_si256(t, _mm256_blendv_epi8(_mm256_loadu_si256(t), s, colour));
  }
  CopyColourRunPlain(target + i * kBytesPerPixel, source + i * kBytesPerPixel, count - i);
}

VORLANE_TARGET_AVX2 void FillColourRunAvx2(uint8_t* target, uint32_t colour, int64_t count) {
  const __m256i lanes = _mm256_set1_epi32(static_cast<int32_t>(kColourBits));
  const __m256i c = _mm256_set1_epi32(static_cast<int32_t>(colour));
  int64_t i = 0;
  for (; i + kAvx2Pixels <= count; i += kAvx2Pixels) {
    auto* t = reinterpret_cast<__m256i*>(target + i * kBytesPerPixel);
    _mm256_storeu_si256(t, _mm256_blendv_epi8(_mm256_loadu_si256(t), c, lanes));
  }
  FillColourRunPlain(target + i * kBytesPerPixel, colour, count - i);
}

// Byte lanes of blue, green, red, and of all three colour channels.
VORLANE_TARGET_AVX512 inline __mmask64 ChannelLanes(int channel) {
  return static_cast<__mmask64>(0x1111111111111111ull << channel);
}
constexpr __mmask64 kColourLanes = 0x7777777777777777ull;

VORLANE_TARGET_AVX512 inline __mmask64 RunLanes(int64_t left) {
  return left >= kAvx512Pixels ? ~__mmask64{0} : (__mmask64{1} << (left * kBytesPerPixel)) - 1;
}

// Whole vectors are read, merged with the target's MaskBytes and written
// whole; only the last part vector uses masked loads and stores.
VORLANE_TARGET_AVX512 void CopyColourRunAvx512(uint8_t* target, const uint8_t* source, int64_t count) {
  int64_t i = 0;
  for (; i + kAvx512Pixels <= count; i += kAvx512Pixels) {
    uint8_t* t = target + i * kBytesPerPixel;
    const __m512i s = _mm512_loadu_si512(source + i * kBytesPerPixel);
    _mm512_storeu_si512(t, _mm512_mask_mov_epi8(_mm512_loadu_si512(t), kColourLanes, s));
  }
  if (i < count) {
    const __mmask64 lanes = RunLanes(count - i) & kColourLanes;
    const __m512i s = _mm512_maskz_loadu_epi8(lanes, source + i * kBytesPerPixel);
    _mm512_mask_storeu_epi8(target + i * kBytesPerPixel, lanes, s);
  }
}

VORLANE_TARGET_AVX512 void FillColourRunAvx512(uint8_t* target, uint32_t colour, int64_t count) {
  const __m512i c = _mm512_set1_epi32(static_cast<int32_t>(colour));
  int64_t i = 0;
  for (; i + kAvx512Pixels <= count; i += kAvx512Pixels) {
    uint8_t* t = target + i * kBytesPerPixel;
    _mm512_storeu_si512(t, _mm512_mask_mov_epi8(_mm512_loadu_si512(t), kColourLanes, c));
  }
  if (i < count) _mm512_mask_storeu_epi8(target + i * kBytesPerPixel, RunLanes(count - i) & kColourLanes, c);
}

VORLANE_TARGET_AVX512_VBMI inline __m512i LookUp(const __m512i quarter[3][4], __m512i s, __m512i out) {
  const __mmask64 high = _mm512_movepi8_mask(s);  // bit 7: entries 128 .. 255
  for (int k = 0; k < 3; ++k) {
    const __m512i low = _mm512_permutex2var_epi8(quarter[k][0], s, quarter[k][1]);
    const __m512i upper = _mm512_permutex2var_epi8(quarter[k][2], s, quarter[k][3]);
    out = _mm512_mask_mov_epi8(out, ChannelLanes(k), _mm512_mask_blend_epi8(high, low, upper));
  }
  return out;
}

// As CopyColourRunAvx512: whole vectors merged with the target's MaskBytes.
VORLANE_TARGET_AVX512_VBMI void LookUpRunAvx512(uint8_t* target, const uint8_t* source, int64_t count, const ChannelTables& t) {
  __m512i quarter[3][4];
  for (int k = 0; k < 3; ++k)
    for (int q = 0; q < 4; ++q) quarter[k][q] = _mm512_loadu_si512(t.table[k] + 64 * q);
  int64_t i = 0;
  for (; i + kAvx512Pixels <= count; i += kAvx512Pixels) {
    uint8_t* d = target + i * kBytesPerPixel;
    const __m512i s = _mm512_loadu_si512(source + i * kBytesPerPixel);
    _mm512_storeu_si512(d, LookUp(quarter, s, _mm512_loadu_si512(d)));
  }
  if (i < count) {
    const __mmask64 run = RunLanes(count - i);
    const __m512i s = _mm512_maskz_loadu_epi8(run, source + i * kBytesPerPixel);
    _mm512_mask_storeu_epi8(target + i * kBytesPerPixel, run & kColourLanes, LookUp(quarter, s, _mm512_setzero_si512()));
  }
}

#endif

constexpr VectorForms<void (*)(uint8_t*, int64_t)> kClearForms{
    ClearMaskBytesPlain, VORLANE_X86_FORM(ClearMaskBytesAvx2), VORLANE_X86_FORM(ClearMaskBytesAvx512)};
constexpr VectorForms<void (*)(uint8_t*, const uint8_t*, int64_t)> kCopyForms{
    CopyColourRunPlain, VORLANE_X86_FORM(CopyColourRunAvx2), VORLANE_X86_FORM(CopyColourRunAvx512)};
constexpr VectorForms<void (*)(uint8_t*, uint32_t, int64_t)> kFillForms{
    FillColourRunPlain, VORLANE_X86_FORM(FillColourRunAvx2), VORLANE_X86_FORM(FillColourRunAvx512)};
constexpr VectorForms<void (*)(uint8_t*, const uint8_t*, int64_t, const ChannelTables&)> kLookUpForms{
    LookUpRunPlain, nullptr, nullptr, VORLANE_X86_FORM(LookUpRunAvx512)};

}  // namespace

void ClearMaskBytes(uint8_t* pixels, int64_t byteSize, VectorUnit form) { kClearForms.For(form)(pixels, byteSize); }

void CopyColourRun(uint8_t* target, const uint8_t* source, int64_t count, VectorUnit form) {
  kCopyForms.For(form)(target, source, count);
}

void FillColourRun(uint8_t* target, uint32_t colour, int64_t count, VectorUnit form) {
  kFillForms.For(form)(target, colour, count);
}

void LookUpRun(uint8_t* target, const uint8_t* source, int64_t count, const ChannelTables& tables,
               VectorUnit form) {
  kLookUpForms.For(form)(target, source, count, tables);
}

ChannelTables ChannelTables::Blend(double a, int32_t color) {
  const ColorChannels colour(color);
  const double keep = 1 - a;
  ChannelTables t;
  for (int k = 0; k < 3; ++k) {
    const double colourPart = colour.channel[k] * a;
    for (int s = 0; s < 256; ++s) t.table[k][s] = LowByte(Trunc64(s * keep + colourPart));
  }
  return t;
}

}  // namespace vorlane
