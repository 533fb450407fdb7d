// AVX-512 forms of the gray-level and colorize kernels: sixteen pixels per
// step, the channels as 32-bit lanes of one register and as doubles in two,
// each lane doing the plain form's IEEE operations in its order.
// - The luminance is computed in doubles exactly as Luminance does.
// - The lightness trunc((max + min) * 0.5) is (max + min) >> 1 in integers:
//   max + min is a whole number below 511, so halving it is exact and the
//   truncation of a non-negative value is the floor.
// - The colorize tables are looked up by the luminance with byte permutes
//   (VBMI), four 64-byte registers per table, as in the table lookups.
// The last pixels go through masked loads and stores of the same step.
#include "adjust/colour_space.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {

#define VORLANE_TARGET_VBMI __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))
#define VORLANE_VBMI_INLINE \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi"), always_inline))

constexpr size_t kStepPixels = 16;

// Sixteen whole numbers as doubles, in two halves of eight.
struct Doubles {
  __m512d half[2];
};

VORLANE_VBMI_INLINE inline Doubles ToDoubles(__m512i whole) {
  return Doubles{{_mm512_cvtepi32_pd(_mm512_castsi512_si256(whole)),
                  _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(whole, 1))}};
}

// The channel at bit `shift` of every pixel, as a 32-bit lane.
VORLANE_VBMI_INLINE inline __m512i Channel(__m512i px, int shift) {
  return _mm512_and_si512(_mm512_srli_epi32(px, shift), _mm512_set1_epi32(0xFF));
}

// Truncation toward zero and the low byte, lane by lane: every value here
// lies in [0, 256) or is NaN, which converts to 0x80000000 with low byte 0,
// as Trunc and LowByte give.
VORLANE_VBMI_INLINE inline __m512i TruncLowBytes(const Doubles& v) {
  const __m512i whole = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(v.half[0])),
                                           _mm512_cvttpd_epi32(v.half[1]), 1);
  return _mm512_and_si512(whole, _mm512_set1_epi32(0xFF));
}

// Luminance in doubles: trunc((G * 0.59 + R * 0.3) + B * 0.11).
VORLANE_VBMI_INLINE inline Doubles LuminanceLanes(const Doubles& red, const Doubles& green, const Doubles& blue) {
  Doubles y;
  for (int h = 0; h < 2; ++h) {
    const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(green.half[h], _mm512_set1_pd(0.59)),
                                                    _mm512_mul_pd(red.half[h], _mm512_set1_pd(0.3))),
                                      _mm512_mul_pd(blue.half[h], _mm512_set1_pd(0.11)));
    y.half[h] = _mm512_roundscale_pd(sum, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  return y;
}

// Runs `step(pixels)` on every run of sixteen pixels and writes the colour
// it returns, keeping each MaskByte and the whole of protected pixels.
template <class Step>
VORLANE_VBMI_INLINE inline void ForEachStep(const ImageView& image, Step&& step) {
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  const __m512i maskBytes = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const auto one = [&](uint8_t* at, __mmask16 inside) VORLANE_VBMI_INLINE {
    const __m512i old = _mm512_maskz_loadu_epi32(inside, at);
    __mmask16 write = inside;
    if (image.useMask) write &= _mm512_testn_epi32_mask(old, maskBytes);
    const __m512i colour = step(old);
    _mm512_mask_storeu_epi32(at, write, _mm512_or_si512(colour, _mm512_and_si512(old, maskBytes)));
  };
  size_t i = 0;
  for (; i + kStepPixels <= count; i += kStepPixels) one(px + i * kBytesPerPixel, 0xFFFF);
  if (i < count) one(px + i * kBytesPerPixel, static_cast<__mmask16>((1u << (count - i)) - 1));
}

// The blue, green and red lanes of new colours put together.
VORLANE_VBMI_INLINE inline __m512i Pack(__m512i blue, __m512i green, __m512i red) {
  return _mm512_or_si512(_mm512_or_si512(blue, _mm512_slli_epi32(green, 8)), _mm512_slli_epi32(red, 16));
}

// A 256-byte table in four registers, looked up by the low byte of each
// 32-bit lane (the other bytes of each lane are cleared).
struct ByteTable {
  __m512i quarter[4];
};
VORLANE_VBMI_INLINE inline ByteTable LoadTable(const uint8_t* table) {
  ByteTable t;
  for (int k = 0; k < 4; ++k) t.quarter[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}
VORLANE_VBMI_INLINE inline __m512i LookUp(const ByteTable& t, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], index, t.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], index, t.quarter[3]);
  return _mm512_and_si512(_mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high), _mm512_set1_epi32(0xFF));
}

}  // namespace

VORLANE_TARGET_VBMI void GrayscaleAvx512(const ImageView& image, double p, bool desaturate) {
  const __m512d keep = _mm512_set1_pd(1.0 - p), share = _mm512_set1_pd(p);
  ForEachStep(image, [&](__m512i px) VORLANE_VBMI_INLINE {
    const __m512i b = Channel(px, 8 * kBlue), g = Channel(px, 8 * kGreen), r = Channel(px, 8 * kRed);
    const Doubles blue = ToDoubles(b), green = ToDoubles(g), red = ToDoubles(r);
    Doubles y;
    if (desaturate) {
      const __m512i largest = _mm512_max_epu32(_mm512_max_epu32(r, g), b);
      const __m512i smallest = _mm512_min_epu32(_mm512_min_epu32(r, g), b);
      y = ToDoubles(_mm512_srli_epi32(_mm512_add_epi32(largest, smallest), 1));
    } else {
      y = LuminanceLanes(red, green, blue);
    }
    Doubles out[3];
    const Doubles* in[3] = {&blue, &green, &red};
    for (int h = 0; h < 2; ++h) {
      const __m512d ys = _mm512_mul_pd(y.half[h], share);
      for (int c = 0; c < 3; ++c) out[c].half[h] = _mm512_add_pd(_mm512_mul_pd(in[c]->half[h], keep), ys);
    }
    return Pack(TruncLowBytes(out[0]), TruncLowBytes(out[1]), TruncLowBytes(out[2]));
  });
}

VORLANE_TARGET_VBMI void ColorizeAvx512(const ImageView& image, double p, const ColorizeTables& tables) {
  const __m512d keep = _mm512_set1_pd(1.0 - p), share = _mm512_set1_pd(p);
  const ByteTable tint[3] = {LoadTable(tables.blue), LoadTable(tables.green), LoadTable(tables.red)};
  ForEachStep(image, [&](__m512i px) VORLANE_VBMI_INLINE {
    const __m512i channel[3] = {Channel(px, 8 * kBlue), Channel(px, 8 * kGreen), Channel(px, 8 * kRed)};
    const Doubles blue = ToDoubles(channel[0]), green = ToDoubles(channel[1]), red = ToDoubles(channel[2]);
    const Doubles* in[3] = {&blue, &green, &red};
    // Luminance lies in 0..255 for any bytes, so it indexes the tables.
    const Doubles y = LuminanceLanes(red, green, blue);
    const __m512i index = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(y.half[0])),
                                             _mm512_cvttpd_epi32(y.half[1]), 1);
    __m512i out[3];
    for (int c = 0; c < 3; ++c) {
      const Doubles t = ToDoubles(LookUp(tint[c], index));
      Doubles v;
      for (int h = 0; h < 2; ++h)
        v.half[h] = _mm512_add_pd(_mm512_mul_pd(t.half[h], share), _mm512_mul_pd(in[c]->half[h], keep));
      out[c] = TruncLowBytes(v);
    }
    return Pack(out[0], out[1], out[2]);
  });
}

#else

void GrayscaleAvx512(const ImageView& image, double p, bool desaturate) { GrayscalePixelsPlain(image, p, desaturate); }
void ColorizeAvx512(const ImageView& image, double p, const ColorizeTables& tables) {
  ColorizePixelsPlain(image, p, tables);
}

#endif

}  // namespace vorlane::adjust
