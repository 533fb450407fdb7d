// AVX-512 forms of the colour-space kernels: 32 pixels per step, two
// registers of sixteen whose chains of operations overlap, each lane doing
// the plain form's IEEE operations in its order.
// - Gray levels and colorize hold the channels of sixteen pixels as 32-bit
//   lanes of one register and as doubles in two; the luminance is computed
//   in doubles exactly as Luminance does.
// - The lightness trunc((max + min) * 0.5) is (max + min) >> 1 in integers:
//   max + min is a whole number below 511, so halving it is exact and the
//   truncation of a non-negative value is the floor.
// - The colorize tables are looked up by the luminance with byte permutes
//   (VBMI), four 64-byte registers per table, as in the table lookups.
// - Hue and saturation: see the HSL round trip below.
// The last pixels go through masked loads and stores of the same step.
#include "adjust/colour_space.h"

#include "adjust/hsl.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC 12 takes the deliberately undefined source operand inside some AVX-512
// intrinsics for an uninitialized variable once they are inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {

// Every kernel here needs AVX-512 F, BW, VL and VBMI (the Avx512Vbmi level);
// the helpers melt into their callers.

constexpr size_t kStepPixels = 16;  // pixels in one register
constexpr int kStepVectors = 2;     // registers of pixels in one step

// Sixteen whole numbers as doubles, in two halves of eight.
struct Doubles {
  __m512d half[2];
};

VORLANE_INLINE_AVX512_VBMI inline Doubles ToDoubles(__m512i whole) {
  return Doubles{{_mm512_cvtepi32_pd(_mm512_castsi512_si256(whole)),
                  _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(whole, 1))}};
}

// The channel at bit `shift` of every pixel, as a 32-bit lane.
VORLANE_INLINE_AVX512_VBMI inline __m512i Channel(__m512i px, int shift) {
  return _mm512_and_si512(_mm512_srli_epi32(px, shift), _mm512_set1_epi32(0xFF));
}

// Truncation toward zero and the low byte, lane by lane: every value here
// lies in [0, 256) or is NaN, which converts to 0x80000000 with low byte 0,
// as Trunc and LowByte give.
VORLANE_INLINE_AVX512_VBMI inline __m512i TruncLowBytes(const Doubles& v) {
  const __m512i whole = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(v.half[0])),
                                           _mm512_cvttpd_epi32(v.half[1]), 1);
  return _mm512_and_si512(whole, _mm512_set1_epi32(0xFF));
}

// Luminance in doubles: trunc((G * 0.59 + R * 0.3) + B * 0.11).
VORLANE_INLINE_AVX512_VBMI inline Doubles LuminanceLanes(const Doubles& red, const Doubles& green, const Doubles& blue) {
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
VORLANE_INLINE_AVX512_VBMI inline __mmask16 StepInside(size_t count, size_t i) {
  return count - i >= kStepPixels ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (count - i)) - 1);
}

// Writes a step's new colour, keeping each MaskByte and the whole of
// protected pixels.
VORLANE_INLINE_AVX512_VBMI inline void WriteStep(const ImageView& image, uint8_t* at, __mmask16 inside, __m512i old,
                                            __m512i colour) {
  const __m512i maskBytes = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  if (image.useMask) inside &= _mm512_testn_epi32_mask(old, maskBytes);
  _mm512_mask_storeu_epi32(at, inside, _mm512_or_si512(colour, _mm512_and_si512(old, maskBytes)));
}

// Runs `step(pixels, colours)` on every run of kStepVectors registers of
// sixteen pixels (the last few through masked loads and stores) and writes
// the colours it gives.
template <class Step>
VORLANE_INLINE_AVX512_VBMI inline void ForEachStep(const ImageView& image, Step&& step) {
  const size_t count = image.PixelCount();
  for (size_t i = 0; i < count; i += kStepPixels * kStepVectors) {
    uint8_t* at[kStepVectors];
    __mmask16 inside[kStepVectors];
    __m512i old[kStepVectors], colour[kStepVectors];
    for (int k = 0; k < kStepVectors; ++k) {
      const size_t first = i + kStepPixels * k;
      at[k] = image.pixels + (first < count ? first : i) * kBytesPerPixel;
      inside[k] = first < count ? StepInside(count, first) : __mmask16{0};
      old[k] = _mm512_maskz_loadu_epi32(inside[k], at[k]);
    }
    step(old, colour);
    for (int k = 0; k < kStepVectors; ++k) WriteStep(image, at[k], inside[k], old[k], colour[k]);
  }
}

// The blue, green and red lanes of new colours put together.
VORLANE_INLINE_AVX512_VBMI inline __m512i Pack(__m512i blue, __m512i green, __m512i red) {
  return _mm512_or_si512(_mm512_or_si512(blue, _mm512_slli_epi32(green, 8)), _mm512_slli_epi32(red, 16));
}

// A 256-byte table in four registers, looked up by the low byte of each
// 32-bit lane (the other bytes of each lane are cleared).
struct ByteTable {
  __m512i quarter[4];
};
VORLANE_INLINE_AVX512_VBMI inline ByteTable LoadTable(const uint8_t* table) {
  ByteTable t;
  for (int k = 0; k < 4; ++k) t.quarter[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}
VORLANE_INLINE_AVX512_VBMI inline __m512i LookUp(const ByteTable& t, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], index, t.quarter[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], index, t.quarter[3]);
  return _mm512_and_si512(_mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high), _mm512_set1_epi32(0xFF));
}


// The HSL round trip of hue and saturation, a step of 32 lanes at a time
// (lane n for pixel n of the step): float lanes are two __m512 (F), double
// lanes four __m512d (D).  Each operation is a few independent instructions,
// one per register, which lets the processor overlap the long chains of the
// conversion.  A comparison gives one 32-bit mask whose bit n stands for
// lane n in both kinds, so masks of float and of double comparisons combine
// freely.
// A single operation on floats whose result the plain form rounds to float
// runs in float lanes (for +, -, * and / of two floats, rounding the exact
// result to double and then to float gives the float operation's own
// result); chains of operations between two stores run in double lanes.
using M = uint32_t;
struct F {
  __m512 v[kStepVectors];
};
struct D {
  __m512d v[2 * kStepVectors];
};

VORLANE_INLINE_AVX512_VBMI inline D Splat(double x) {
  D r;
  for (auto& v : r.v) v = _mm512_set1_pd(x);
  return r;
}
VORLANE_INLINE_AVX512_VBMI inline F SplatF(float x) {
  F r;
  for (auto& v : r.v) v = _mm512_set1_ps(x);
  return r;
}
VORLANE_INLINE_AVX512_VBMI inline D Wide(const F& a) {
  D r;
  for (int i = 0; i < kStepVectors; ++i) {
    r.v[2 * i] = _mm512_cvtps_pd(_mm512_castps512_ps256(a.v[i]));
    r.v[2 * i + 1] = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a.v[i]), 1)));
  }
  return r;
}
// Doubles rounded to float: a store into a float.
VORLANE_INLINE_AVX512_VBMI inline F Narrow(const D& a) {
  F r;
  for (int i = 0; i < kStepVectors; ++i) {
    const __m256 low = _mm512_cvtpd_ps(a.v[2 * i]), high = _mm512_cvtpd_ps(a.v[2 * i + 1]);
    r.v[i] = _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
  }
  return r;
}

#define VORLANE_LANE_OP(op, pd, ps)                                            \
  VORLANE_INLINE_AVX512_VBMI inline D op(D a, const D& b) {                         \
    for (int i = 0; i < 2 * kStepVectors; ++i) a.v[i] = pd(a.v[i], b.v[i]);     \
    return a;                                                                  \
  }                                                                            \
  VORLANE_INLINE_AVX512_VBMI inline F op(F a, const F& b) {                         \
    for (int i = 0; i < kStepVectors; ++i) a.v[i] = ps(a.v[i], b.v[i]);         \
    return a;                                                                  \
  }
VORLANE_LANE_OP(operator+, _mm512_add_pd, _mm512_add_ps)
VORLANE_LANE_OP(operator-, _mm512_sub_pd, _mm512_sub_ps)
VORLANE_LANE_OP(operator*, _mm512_mul_pd, _mm512_mul_ps)
VORLANE_LANE_OP(operator/, _mm512_div_pd, _mm512_div_ps)
VORLANE_LANE_OP(Max, _mm512_max_pd, _mm512_max_ps)
VORLANE_LANE_OP(Min, _mm512_min_pd, _mm512_min_ps)
#undef VORLANE_LANE_OP

template <int Predicate>
VORLANE_INLINE_AVX512_VBMI inline M Compare(const D& a, const D& b) {
  M m = 0;
  for (int i = 0; i < 2 * kStepVectors; ++i) m |= M{_mm512_cmp_pd_mask(a.v[i], b.v[i], Predicate)} << (8 * i);
  return m;
}
template <int Predicate>
VORLANE_INLINE_AVX512_VBMI inline M Compare(const F& a, const F& b) {
  M m = 0;
  for (int i = 0; i < kStepVectors; ++i) m |= M{_mm512_cmp_ps_mask(a.v[i], b.v[i], Predicate)} << (16 * i);
  return m;
}
template <class V>
VORLANE_INLINE_AVX512_VBMI inline M Less(const V& a, const V& b) { return Compare<_CMP_LT_OQ>(a, b); }
template <class V>
VORLANE_INLINE_AVX512_VBMI inline M Greater(const V& a, const V& b) { return Compare<_CMP_GT_OQ>(a, b); }
// True where a < b fails, NaN included.
VORLANE_INLINE_AVX512_VBMI inline M NotLess(const F& a, const F& b) { return Compare<_CMP_NLT_UQ>(a, b); }

// ifTrue where the mask is set, ifFalse elsewhere.
VORLANE_INLINE_AVX512_VBMI inline D Select(M mask, const D& ifTrue, D ifFalse) {
  for (int i = 0; i < 2 * kStepVectors; ++i)
    ifFalse.v[i] = _mm512_mask_blend_pd(static_cast<__mmask8>(mask >> (8 * i)), ifFalse.v[i], ifTrue.v[i]);
  return ifFalse;
}
VORLANE_INLINE_AVX512_VBMI inline F Select(M mask, const F& ifTrue, F ifFalse) {
  for (int i = 0; i < kStepVectors; ++i)
    ifFalse.v[i] = _mm512_mask_blend_ps(static_cast<__mmask16>(mask >> (16 * i)), ifFalse.v[i], ifTrue.v[i]);
  return ifFalse;
}
VORLANE_INLINE_AVX512_VBMI inline D Abs(D a) {
  for (auto& v : a.v) v = _mm512_abs_pd(v);
  return a;
}

struct HslLanes {
  F h, l, s;
};

// RgbToHsl on the channel values 0..1 (float lanes of whole bytes times
// kByteToUnit, the plain form's ByteToUnit).
VORLANE_INLINE_AVX512_VBMI inline HslLanes RgbToHslLanes(const F& r, const F& g, const F& b) {
  // The largest and smallest values, whichever channels hold them; the
  // largest channel as the plain form's branches find it.
  const F max = Max(Max(r, g), b), min = Min(Min(r, g), b);
  const M rg = Greater(r, g);
  const M red = rg & Greater(r, b), green = ~rg & Greater(g, b);
  HslLanes out;
  const F divisor = max + min;
  out.l = divisor * SplatF(0.5f);
  const F d = max - min;
  // The channels are whole bytes apart, so |max - min| < kHslEpsilon only
  // where they are equal.
  const M gray = Compare<_CMP_EQ_OQ>(max, min);
  // max + min and 2 - max - min are exact in double (multiples of 2^-31
  // below 4), as the plain form has them.
  const D maxD = Wide(max), minD = Wide(min), dD = Wide(d);
  const M darker = Less((maxD + minD) * Splat(0.5), Splat(0.5));
  const F zero = SplatF(0.0f);
  out.s = Select(gray, zero, Narrow(dD / Select(darker, Wide(divisor), (Splat(2.0) - maxD) - minD)));
  // The hue: the difference of the other two channels over d, in double.
  const F first = Select(red, g, Select(green, b, r)), second = Select(red, b, Select(green, r, g));
  const D ratio = (Wide(first) - Wide(second)) / dD;
  const D sector = Select(red, ratio, ratio + Select(green, Splat(2.0), Splat(4.0)));
  F h = Select(gray, zero, Narrow(sector)) * SplatF(60.0f);
  const F full = SplatF(360.0f);
  h = Select(Less(h, zero), h + full, h);
  out.h = Select(Greater(h, full), h - full, h);
  return out;
}

// The hue of one channel brought into [0, 360] as HueToChannel does, and
// which of its four pieces it falls in.
struct ChannelHue {
  F h;
  M rising, flat;  // below 60, below 180
  M slope;         // below 60, or from 180 to below 240; m1 from 240
};
VORLANE_INLINE_AVX512_VBMI inline ChannelHue Classify(F h) {
  const F full = SplatF(360.0f);
  const M above = Greater(h, full);
  h = Select(above, h - full, Select(Less(h, SplatF(0.0f)), h + full, h));
  ChannelHue c;
  c.h = h;
  c.rising = Less(h, SplatF(60.0f));
  c.flat = ~c.rising & Less(h, SplatF(180.0f));
  c.slope = c.rising | (~(c.rising | c.flat) & Less(h, SplatF(240.0f)));
  return c;
}

// HueToChannel's two slopes for a lane's hue in the rising or the falling
// piece, in the plain form's order of operations:
//   rising:  m1 + spread * (h * c)
//   falling: m1 + (spread * (240 - h)) * c
// with spread = m2 - m1 and c = kSixtieth, as one chain whose factors are
// chosen per lane (multiplication of two values is commutative).
VORLANE_INLINE_AVX512_VBMI inline F Slope(const D& m1, const D& spread, const F& h, M rising) {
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
VORLANE_INLINE_AVX512_VBMI inline RgbUnit HslToRgbLanes(const F& h, const F& l, const F& s) {
  const D lD = Wide(l), sD = Wide(s);
  const M gray = Less(Abs(sD), Splat(kHslEpsilon));
  F m2 = Narrow(Select(Less(l, SplatF(0.5f)), (sD + Splat(1.0)) * lD, (lD + sD) - lD * sD));
  // m2 lies between l and 2 * l, so 2 * l - m2 is a float (Sterbenz), and
  // the float subtraction gives the plain form's m1 exactly.
  F m1 = l * SplatF(2.0f) - m2;
  // Gray lanes: m1 = m2 = L, and every piece gives L exactly.
  m2 = Select(gray, l, m2);
  m1 = Select(gray, l, m1);
  const D m1D = Wide(m1), spread = Wide(m2) - m1D;
  const F third = SplatF(120.0f);
  const ChannelHue red = Classify(h + third), green = Classify(h), blue = Classify(h - third);
  RgbUnit out{Select(red.flat, m2, m1), Select(green.flat, m2, m1), Select(blue.flat, m2, m1)};
  if ((red.slope & green.slope) | (red.slope & blue.slope) | (green.slope & blue.slope)) {
    out.r = Select(red.slope, Slope(m1D, spread, red.h, red.rising), out.r);
    out.g = Select(green.slope, Slope(m1D, spread, green.h, green.rising), out.g);
    out.b = Select(blue.slope, Slope(m1D, spread, blue.h, blue.rising), out.b);
    return out;
  }
  const F hue = Select(red.slope, red.h, Select(green.slope, green.h, blue.h));
  const M rising = (red.slope & red.rising) | (green.slope & green.rising) | (blue.slope & blue.rising);
  const F slope = Slope(m1D, spread, hue, rising);
  out.r = Select(red.slope, slope, out.r);
  out.g = Select(green.slope, slope, out.g);
  out.b = Select(blue.slope, slope, out.b);
  return out;
}

// The pixels of a step and their channels: as whole numbers in doubles, and
// as values 0..1.
struct HslStep {
  D blue, green, red;
  RgbUnit unit;
};
VORLANE_INLINE_AVX512_VBMI inline HslStep LoadChannels(const __m512i (&px)[kStepVectors]) {
  HslStep q;
  D* whole[3] = {&q.blue, &q.green, &q.red};
  F* unit[3] = {&q.unit.b, &q.unit.g, &q.unit.r};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < kStepVectors; ++i) {
      const __m512i channel = Channel(px[i], 8 * c);
      const Doubles x = ToDoubles(channel);
      whole[c]->v[2 * i] = x.half[0];
      whole[c]->v[2 * i + 1] = x.half[1];
      unit[c]->v[i] = _mm512_mul_ps(_mm512_cvtepi32_ps(channel), _mm512_set1_ps(kByteToUnit));
    }
  }
  return q;
}

// The new colours of a step from the blue, green and red values (whole
// numbers or NaN before truncation).
VORLANE_INLINE_AVX512_VBMI inline void PackSteps(const D& blue, const D& green, const D& red,
                                            __m512i (&colour)[kStepVectors]) {
  for (int i = 0; i < kStepVectors; ++i) {
    const auto part = [&](const D& v) VORLANE_INLINE_AVX512_VBMI { return TruncLowBytes(Doubles{{v.v[2 * i], v.v[2 * i + 1]}}); };
    colour[i] = Pack(part(blue), part(green), part(red));
  }
}

// The new colour of sixteen pixels for AdjustGrayscale.
VORLANE_INLINE_AVX512_VBMI inline __m512i GrayStep(__m512i px, __m512d keep, __m512d share, bool desaturate) {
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
}

// The new colour of sixteen pixels for AdjustColorize.
VORLANE_INLINE_AVX512_VBMI inline __m512i ColorizeStep(__m512i px, __m512d keep, __m512d share, const ByteTable (&tint)[3]) {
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
}

}  // namespace

VORLANE_TARGET_AVX512_VBMI void GrayscaleAvx512(const ImageView& image, double p, bool desaturate) {
  const __m512d keep = _mm512_set1_pd(1.0 - p), share = _mm512_set1_pd(p);
  ForEachStep(image, [&](const __m512i (&px)[kStepVectors], __m512i (&colour)[kStepVectors]) VORLANE_INLINE_AVX512_VBMI {
    for (int k = 0; k < kStepVectors; ++k) colour[k] = GrayStep(px[k], keep, share, desaturate);
  });
}

VORLANE_TARGET_AVX512_VBMI void ColorizeAvx512(const ImageView& image, double p, const ColorizeTables& tables) {
  const __m512d keep = _mm512_set1_pd(1.0 - p), share = _mm512_set1_pd(p);
  const ByteTable tint[3] = {LoadTable(tables.blue), LoadTable(tables.green), LoadTable(tables.red)};
  ForEachStep(image, [&](const __m512i (&px)[kStepVectors], __m512i (&colour)[kStepVectors]) VORLANE_INLINE_AVX512_VBMI {
    for (int k = 0; k < kStepVectors; ++k) colour[k] = ColorizeStep(px[k], keep, share, tint);
  });
}

VORLANE_TARGET_AVX512_VBMI void HueAvx512(const ImageView& image, double p, double angle) {
  const D keep = Splat(1.0 - p), share = Splat(p), a = Splat(angle), scale = Splat(255.0);
  const F full = SplatF(360.0f), zero = SplatF(0.0f);
  ForEachStep(image, [&](const __m512i (&px)[kStepVectors], __m512i (&colour)[kStepVectors]) VORLANE_INLINE_AVX512_VBMI {
    const HslStep q = LoadChannels(px);
    const HslLanes hsl = RgbToHslLanes(q.unit.r, q.unit.g, q.unit.b);
    // RotateHue.
    F h = Narrow(a + Wide(hsl.h));
    h = Select(Less(h, zero), h + full, h);
    h = Select(Greater(h, full), h - full, h);
    h = Select(Less(h, zero), zero, Select(NotLess(h, full), full, h));
    const RgbUnit out = HslToRgbLanes(h, hsl.l, hsl.s);
    PackSteps(q.blue * keep + (Wide(out.b) * share) * scale, q.green * keep + (Wide(out.g) * share) * scale,
              q.red * keep + (Wide(out.r) * share) * scale, colour);
  });
}

VORLANE_TARGET_AVX512_VBMI void SaturationAvx512(const ImageView& image, double k) {
  const D factor = Splat(k + 1.0), scale = Splat(255.0);
  const F zero = SplatF(0.0f), one = SplatF(1.0f);
  ForEachStep(image, [&](const __m512i (&px)[kStepVectors], __m512i (&colour)[kStepVectors]) VORLANE_INLINE_AVX512_VBMI {
    const HslStep q = LoadChannels(px);
    const HslLanes hsl = RgbToHslLanes(q.unit.r, q.unit.g, q.unit.b);
    // ScaleSaturation: below 0 gives 0, 1 and above (and NaN) give 1.
    F s = Narrow(factor * Wide(hsl.s));
    s = Select(Less(s, zero), zero, Select(NotLess(s, one), one, s));
    const RgbUnit out = HslToRgbLanes(hsl.h, hsl.l, s);
    PackSteps(Wide(out.b) * scale, Wide(out.g) * scale, Wide(out.r) * scale, colour);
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
