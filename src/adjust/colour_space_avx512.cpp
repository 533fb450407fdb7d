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

#include "adjust/hsl.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {

// Gray levels, hue and saturation need AVX-512 F, BW and VL; colorize needs
// VBMI besides.  The helpers melt into their callers.
#define VORLANE_AVX512_INLINE \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,prefer-vector-width=512"), always_inline))
#define VORLANE_TARGET_VBMI \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,prefer-vector-width=512,avx512vbmi")))
#define VORLANE_VBMI_INLINE \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,prefer-vector-width=512,avx512vbmi"), always_inline))

constexpr size_t kStepPixels = 16;

// Sixteen whole numbers as doubles, in two halves of eight.
struct Doubles {
  __m512d half[2];
};

VORLANE_AVX512_INLINE inline Doubles ToDoubles(__m512i whole) {
  return Doubles{{_mm512_cvtepi32_pd(_mm512_castsi512_si256(whole)),
                  _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(whole, 1))}};
}

// The channel at bit `shift` of every pixel, as a 32-bit lane.
VORLANE_AVX512_INLINE inline __m512i Channel(__m512i px, int shift) {
  return _mm512_and_si512(_mm512_srli_epi32(px, shift), _mm512_set1_epi32(0xFF));
}

// Truncation toward zero and the low byte, lane by lane: every value here
// lies in [0, 256) or is NaN, which converts to 0x80000000 with low byte 0,
// as Trunc and LowByte give.
VORLANE_AVX512_INLINE inline __m512i TruncLowBytes(const Doubles& v) {
  const __m512i whole = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(v.half[0])),
                                           _mm512_cvttpd_epi32(v.half[1]), 1);
  return _mm512_and_si512(whole, _mm512_set1_epi32(0xFF));
}

// Luminance in doubles: trunc((G * 0.59 + R * 0.3) + B * 0.11).
VORLANE_AVX512_INLINE inline Doubles LuminanceLanes(const Doubles& red, const Doubles& green, const Doubles& blue) {
  Doubles y;
  for (int h = 0; h < 2; ++h) {
    const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(green.half[h], _mm512_set1_pd(0.59)),
                                                    _mm512_mul_pd(red.half[h], _mm512_set1_pd(0.3))),
                                      _mm512_mul_pd(blue.half[h], _mm512_set1_pd(0.11)));
    y.half[h] = _mm512_roundscale_pd(sum, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  return y;
}

// The pixels of the step at pixel `i`: sixteen, or the last few.
VORLANE_AVX512_INLINE inline __mmask16 StepInside(size_t count, size_t i) {
  return count - i >= kStepPixels ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (count - i)) - 1);
}

// Writes a step's new colour, keeping each MaskByte and the whole of
// protected pixels.
VORLANE_AVX512_INLINE inline void WriteStep(const ImageView& image, uint8_t* at, __mmask16 inside, __m512i old,
                                            __m512i colour) {
  const __m512i maskBytes = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  if (image.useMask) inside &= _mm512_testn_epi32_mask(old, maskBytes);
  _mm512_mask_storeu_epi32(at, inside, _mm512_or_si512(colour, _mm512_and_si512(old, maskBytes)));
}

// Runs `step(pixels)` on every run of sixteen pixels (the last few through
// masked loads and stores) and writes the colour it returns.
template <class Step>
VORLANE_AVX512_INLINE inline void ForEachStep(const ImageView& image, Step&& step) {
  const size_t count = image.PixelCount();
  for (size_t i = 0; i < count; i += kStepPixels) {
    uint8_t* at = image.pixels + i * kBytesPerPixel;
    const __mmask16 inside = StepInside(count, i);
    const __m512i old = _mm512_maskz_loadu_epi32(inside, at);
    WriteStep(image, at, inside, old, step(old));
  }
}

// The blue, green and red lanes of new colours put together.
VORLANE_AVX512_INLINE inline __m512i Pack(__m512i blue, __m512i green, __m512i red) {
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


// The HSL round trip of hue and saturation, sixteen lanes at a time.  Float
// lanes are one __m512 (F); double lanes are two __m512d (D), lanes 0-7 and
// 8-15.  A comparison gives one 16-bit mask whose bit n stands for lane n in
// both, so masks of float and of double comparisons combine freely.
// A single operation on floats whose result the plain form rounds to float
// runs in float lanes (for +, -, * and / of two floats, rounding the exact
// result to double and then to float gives the float operation's own
// result); chains of operations between two stores run in double lanes.
using F = __m512;
using M = __mmask16;
struct D {
  __m512d half[2];
};

VORLANE_AVX512_INLINE inline D Splat(double x) { return D{{_mm512_set1_pd(x), _mm512_set1_pd(x)}}; }
VORLANE_AVX512_INLINE inline D Wide(F a) {
  return D{{_mm512_cvtps_pd(_mm512_castps512_ps256(a)),
            _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1)))}};
}
// Doubles rounded to float: a store into a float.
VORLANE_AVX512_INLINE inline F Narrow(const D& a) {
  const __m256 low = _mm512_cvtpd_ps(a.half[0]), high = _mm512_cvtpd_ps(a.half[1]);
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
}

#define VORLANE_DOUBLE_OP(op, pd)                                             \
  VORLANE_AVX512_INLINE inline D op(const D& a, const D& b) {                 \
    return D{{pd(a.half[0], b.half[0]), pd(a.half[1], b.half[1])}};           \
  }
VORLANE_DOUBLE_OP(operator+, _mm512_add_pd)
VORLANE_DOUBLE_OP(operator-, _mm512_sub_pd)
VORLANE_DOUBLE_OP(operator*, _mm512_mul_pd)
VORLANE_DOUBLE_OP(operator/, _mm512_div_pd)
#undef VORLANE_DOUBLE_OP

template <int Predicate>
VORLANE_AVX512_INLINE inline M Compare(const D& a, const D& b) {
  return static_cast<M>(_mm512_cmp_pd_mask(a.half[0], b.half[0], Predicate) |
                        (_mm512_cmp_pd_mask(a.half[1], b.half[1], Predicate) << 8));
}
// ifTrue where the mask is set, ifFalse elsewhere.
VORLANE_AVX512_INLINE inline D Select(M mask, const D& ifTrue, const D& ifFalse) {
  return D{{_mm512_mask_blend_pd(static_cast<__mmask8>(mask), ifFalse.half[0], ifTrue.half[0]),
            _mm512_mask_blend_pd(static_cast<__mmask8>(mask >> 8), ifFalse.half[1], ifTrue.half[1])}};
}
VORLANE_AVX512_INLINE inline F Select(M mask, F ifTrue, F ifFalse) { return _mm512_mask_blend_ps(mask, ifFalse, ifTrue); }
VORLANE_AVX512_INLINE inline M Less(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
VORLANE_AVX512_INLINE inline M Greater(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
VORLANE_AVX512_INLINE inline F SplatF(float x) { return _mm512_set1_ps(x); }

struct HslLanes {
  F h, l, s;
};

// RgbToHsl on the channel values 0..1 (float lanes of whole bytes times
// kByteToUnit, the plain form's ByteToUnit).
VORLANE_AVX512_INLINE inline HslLanes RgbToHslLanes(F r, F g, F b) {
  // The largest and smallest values, whichever channels hold them; the
  // largest channel as the plain form's branches find it.
  const F max = _mm512_max_ps(_mm512_max_ps(r, g), b), min = _mm512_min_ps(_mm512_min_ps(r, g), b);
  const M rg = Greater(r, g);
  const M red = rg & Greater(r, b), green = static_cast<M>(~rg) & Greater(g, b);
  HslLanes out;
  const F divisor = _mm512_add_ps(max, min);
  out.l = _mm512_mul_ps(divisor, SplatF(0.5f));
  const F d = _mm512_sub_ps(max, min);
  // The channels are whole bytes apart, so |max - min| < kHslEpsilon only
  // where they are equal.
  const M gray = _mm512_cmp_ps_mask(max, min, _CMP_EQ_OQ);
  // max + min and 2 - max - min are exact in double (both are multiples of
  // 2^-31 below 4), as the plain form has them.
  const D sum = Wide(max) + Wide(min);
  const D dD = Wide(d);
  const M darker = Compare<_CMP_LT_OQ>(sum * Splat(0.5), Splat(0.5));
  const F s = Narrow(dD / Select(darker, Wide(divisor), (Splat(2.0) - Wide(max)) - Wide(min)));
  out.s = _mm512_maskz_mov_ps(static_cast<M>(~gray), s);
  // The hue: the difference of the other two channels over d, in double.
  const F first = Select(red, g, Select(green, b, r)), second = Select(red, b, Select(green, r, g));
  const D ratio = (Wide(first) - Wide(second)) / dD;
  const D sector = Select(red, ratio, ratio + Select(green, Splat(2.0), Splat(4.0)));
  F h = _mm512_maskz_mov_ps(static_cast<M>(~gray), Narrow(sector));
  h = _mm512_mul_ps(h, SplatF(60.0f));
  h = _mm512_mask_add_ps(h, Less(h, SplatF(0.0f)), h, SplatF(360.0f));
  out.h = _mm512_mask_sub_ps(h, Greater(h, SplatF(360.0f)), h, SplatF(360.0f));
  return out;
}

// The hue of one channel brought into [0, 360] as HueToChannel does, and
// which of its four pieces it falls in.
struct ChannelHue {
  F h;
  M rising, flat, falling;  // below 60, below 180, below 240; m1 elsewhere
};
VORLANE_AVX512_INLINE inline ChannelHue Classify(F h) {
  const M above = Greater(h, SplatF(360.0f));
  h = _mm512_mask_sub_ps(h, above, h, SplatF(360.0f));
  h = _mm512_mask_add_ps(h, static_cast<M>(~above) & Less(h, SplatF(0.0f)), h, SplatF(360.0f));
  ChannelHue c;
  c.h = h;
  c.rising = Less(h, SplatF(60.0f));
  c.flat = static_cast<M>(~c.rising) & Less(h, SplatF(180.0f));
  c.falling = static_cast<M>(~(c.rising | c.flat)) & Less(h, SplatF(240.0f));
  return c;
}

// HueToChannel's two slopes for a lane's hue in the rising or the falling
// piece, in the plain form's order of operations:
//   rising:  m1 + spread * (h * c)
//   falling: m1 + (spread * (240 - h)) * c
// with spread = m2 - m1 and c = kSixtieth, as one chain whose factors are
// chosen per lane (multiplication of two values is commutative).
VORLANE_AVX512_INLINE inline F Slope(const D& m1, const D& spread, F h, M rising) {
  const D c = Splat(static_cast<double>(kSixtieth));
  const D hD = Wide(h);
  const D a = Select(rising, hD, Splat(240.0) - hD);
  const D product = Select(rising, a, spread) * Select(rising, c, a);
  return Narrow(m1 + product * Select(rising, spread, c));
}

struct RgbUnit {
  F r, g, b;
};

// HslToRgb.  In exact arithmetic the three channel hues lie 120 degrees
// apart and exactly one of them falls on a slope; each lane's slope is then
// computed once.  Rounding at the piece boundaries can put two of them on
// slopes; a step where any lane has that computes all three.
VORLANE_AVX512_INLINE inline RgbUnit HslToRgbLanes(F h, F l, F s) {
  const D lD = Wide(l), sD = Wide(s);
  const M gray = Compare<_CMP_LT_OQ>(D{{_mm512_abs_pd(sD.half[0]), _mm512_abs_pd(sD.half[1])}}, Splat(kHslEpsilon));
  const M darker = Less(l, SplatF(0.5f));
  F m2 = Narrow(Select(darker, (sD + Splat(1.0)) * lD, (lD + sD) - lD * sD));
  // 2 * l and m2 differ by a multiple of 2^-32 below 2, exact in double, so
  // the float subtraction gives the plain form's m1.
  F m1 = _mm512_sub_ps(_mm512_mul_ps(l, SplatF(2.0f)), m2);
  // Gray lanes: m1 = m2 = L, and every piece gives L exactly.
  m2 = _mm512_mask_mov_ps(m2, gray, l);
  m1 = _mm512_mask_mov_ps(m1, gray, l);
  const D m1D = Wide(m1), spread = Wide(m2) - m1D;
  const ChannelHue red = Classify(_mm512_add_ps(h, SplatF(120.0f))), green = Classify(h),
                   blue = Classify(_mm512_sub_ps(h, SplatF(120.0f)));
  const M onSlope[3] = {static_cast<M>(red.rising | red.falling), static_cast<M>(green.rising | green.falling),
                        static_cast<M>(blue.rising | blue.falling)};
  const auto level = [&](const ChannelHue& c) VORLANE_AVX512_INLINE { return Select(c.flat, m2, m1); };
  RgbUnit out{level(red), level(green), level(blue)};
  if ((onSlope[0] & onSlope[1]) | (onSlope[0] & onSlope[2]) | (onSlope[1] & onSlope[2])) {
    out.r = Select(onSlope[0], Slope(m1D, spread, red.h, red.rising), out.r);
    out.g = Select(onSlope[1], Slope(m1D, spread, green.h, green.rising), out.g);
    out.b = Select(onSlope[2], Slope(m1D, spread, blue.h, blue.rising), out.b);
    return out;
  }
  const F hx = Select(onSlope[0], red.h, Select(onSlope[1], green.h, blue.h));
  const M rising = (onSlope[0] & red.rising) | (onSlope[1] & green.rising) | (onSlope[2] & blue.rising);
  const F slope = Slope(m1D, spread, hx, rising);
  out.r = Select(onSlope[0], slope, out.r);
  out.g = Select(onSlope[1], slope, out.g);
  out.b = Select(onSlope[2], slope, out.b);
  return out;
}

// The channels of the step's pixels as values 0..1.
VORLANE_AVX512_INLINE inline RgbUnit UnitChannels(__m512i px) {
  const F k = SplatF(kByteToUnit);
  return RgbUnit{_mm512_mul_ps(_mm512_cvtepi32_ps(Channel(px, 8 * kRed)), k),
                 _mm512_mul_ps(_mm512_cvtepi32_ps(Channel(px, 8 * kGreen)), k),
                 _mm512_mul_ps(_mm512_cvtepi32_ps(Channel(px, 8 * kBlue)), k)};
}

VORLANE_AVX512_INLINE inline Doubles AsDoubles(const D& v) { return Doubles{{v.half[0], v.half[1]}}; }

}  // namespace

VORLANE_TARGET_AVX512 void GrayscaleAvx512(const ImageView& image, double p, bool desaturate) {
  const __m512d keep = _mm512_set1_pd(1.0 - p), share = _mm512_set1_pd(p);
  ForEachStep(image, [&](__m512i px) VORLANE_AVX512_INLINE {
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
  // The loop of ForEachStep, written out: the step needs VBMI.
  const size_t count = image.PixelCount();
  for (size_t i = 0; i < count; i += kStepPixels) {
    uint8_t* at = image.pixels + i * kBytesPerPixel;
    const __mmask16 inside = StepInside(count, i);
    const __m512i px = _mm512_maskz_loadu_epi32(inside, at);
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
    WriteStep(image, at, inside, px, Pack(out[0], out[1], out[2]));
  }
}

VORLANE_TARGET_AVX512 void HueAvx512(const ImageView& image, double p, double angle) {
  const D keep = Splat(1.0 - p), share = Splat(p), a = Splat(angle), scale = Splat(255.0);
  const F full = SplatF(360.0f), zero = SplatF(0.0f);
  ForEachStep(image, [&](__m512i px) VORLANE_AVX512_INLINE {
    const RgbUnit in = UnitChannels(px);
    const HslLanes hsl = RgbToHslLanes(in.r, in.g, in.b);
    // RotateHue.
    F h = Narrow(a + Wide(hsl.h));
    h = _mm512_mask_add_ps(h, Less(h, zero), h, full);
    h = _mm512_mask_sub_ps(h, Greater(h, full), h, full);
    h = Select(Less(h, zero), zero, Select(_mm512_cmp_ps_mask(h, full, _CMP_NLT_UQ), full, h));
    const RgbUnit out = HslToRgbLanes(h, hsl.l, hsl.s);
    const auto channel = [&](int shift, F unit) VORLANE_AVX512_INLINE {
      const Doubles x = ToDoubles(Channel(px, shift));
      const D old{{x.half[0], x.half[1]}};
      return TruncLowBytes(AsDoubles(old * keep + (Wide(unit) * share) * scale));
    };
    return Pack(channel(8 * kBlue, out.b), channel(8 * kGreen, out.g), channel(8 * kRed, out.r));
  });
}

VORLANE_TARGET_AVX512 void SaturationAvx512(const ImageView& image, double k) {
  const D factor = Splat(k + 1.0), scale = Splat(255.0);
  ForEachStep(image, [&](__m512i px) VORLANE_AVX512_INLINE {
    const RgbUnit in = UnitChannels(px);
    const HslLanes hsl = RgbToHslLanes(in.r, in.g, in.b);
    // ScaleSaturation: below 0 gives 0, 1 and above (and NaN) give 1.
    F s = Narrow(factor * Wide(hsl.s));
    s = Select(Less(s, SplatF(0.0f)), SplatF(0.0f), Select(_mm512_cmp_ps_mask(s, SplatF(1.0f), _CMP_NLT_UQ), SplatF(1.0f), s));
    const RgbUnit out = HslToRgbLanes(hsl.h, hsl.l, s);
    const auto channel = [&](F unit) VORLANE_AVX512_INLINE { return TruncLowBytes(AsDoubles(Wide(unit) * scale)); };
    return Pack(channel(out.b), channel(out.g), channel(out.r));
  });
}

#else

void GrayscaleAvx512(const ImageView& image, double p, bool desaturate) { GrayscalePixelsPlain(image, p, desaturate); }
void ColorizeAvx512(const ImageView& image, double p, const ColorizeTables& tables) {
  ColorizePixelsPlain(image, p, tables);
}
void HueAvx512(const ImageView& image, double p, double angle) { HuePixelsPlain(image, p, angle); }
void SaturationAvx512(const ImageView& image, double k) { SaturationPixelsPlain(image, k); }

#endif

}  // namespace vorlane::adjust
