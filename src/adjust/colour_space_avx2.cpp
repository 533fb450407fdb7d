// Vector forms of the colour-space kernels: sixteen pixels per step in AVX2, each
// lane doing the same IEEE operations in the same order and precision as the
// plain forms in colour_space.cpp and hsl.h.  A value the plain form stores in
// single precision is rounded to float here too, so every lane sees exactly
// the numbers the plain form sees: chains of operations run in double lanes,
// and steps that are one operation between two stores run in float lanes
// (see F and D below).
// Branches become selections: both sides are computed and each lane keeps the
// side its own comparison picks; a side a lane does not pick cannot affect it.
// The tests compare these kernels with the plain ones on every colour.
#include "adjust/colour_space.h"

#include <cstring>

#include "adjust/hsl.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_HAS_X86_VECTORS

namespace {

// The lane helpers melt into their callers (VORLANE_INLINE_AVX2): called,
// they would pass their vectors through memory.

// One step handles sixteen pixels, lane n for pixel n of the step: as float
// lanes (F, eight per vector) or double lanes (D, four per vector).  Each
// operation on a step is a few independent instructions, one per vector,
// which lets the processor overlap the long chains of the conversion.
constexpr int kStepPixels = 16;
constexpr int kFloatVectors = kStepPixels / 8;
constexpr int kDoubleVectors = kStepPixels / 4;
constexpr int kPixelVectors = kStepPixels / 8;  // 32 bytes each

// Single-precision lanes.  A single operation on two floats rounded to float
// is what the plain form gets by computing it in double and storing the
// result in a float (a double holds the exact result of +, -, * and / of two
// floats closely enough that rounding it to float is the float operation's
// own rounding), so steps that are one operation between two stores run in F.
struct F {
  __m256 v[kFloatVectors];
};
// Double-precision lanes, for the steps that chain operations between two
// stores.
struct D {
  __m256d v[kDoubleVectors];
};

VORLANE_INLINE_AVX2 inline D Splat(double x) {
  D r;
  for (auto& v : r.v) v = _mm256_set1_pd(x);
  return r;
}
VORLANE_INLINE_AVX2 inline F SplatF(float x) {
  F r;
  for (auto& v : r.v) v = _mm256_set1_ps(x);
  return r;
}

#define VORLANE_LANE_OP(op, pd, ps)                                   \
  VORLANE_INLINE_AVX2 inline D op(D a, D b) {                         \
    for (int i = 0; i < kDoubleVectors; ++i) a.v[i] = pd(a.v[i], b.v[i]); \
    return a;                                                         \
  }                                                                   \
  VORLANE_INLINE_AVX2 inline F op(F a, F b) {                         \
    for (int i = 0; i < kFloatVectors; ++i) a.v[i] = ps(a.v[i], b.v[i]); \
    return a;                                                         \
  }
VORLANE_LANE_OP(operator+, _mm256_add_pd, _mm256_add_ps)
VORLANE_LANE_OP(operator-, _mm256_sub_pd, _mm256_sub_ps)
VORLANE_LANE_OP(operator*, _mm256_mul_pd, _mm256_mul_ps)
VORLANE_LANE_OP(operator/, _mm256_div_pd, _mm256_div_ps)
VORLANE_LANE_OP(Max, _mm256_max_pd, _mm256_max_ps)
VORLANE_LANE_OP(Min, _mm256_min_pd, _mm256_min_ps)
VORLANE_LANE_OP(And, _mm256_and_pd, _mm256_and_ps)
#undef VORLANE_LANE_OP

// The bits of a where b is clear.
VORLANE_INLINE_AVX2 inline D AndNot(D a, D b) {
  for (int i = 0; i < kDoubleVectors; ++i) a.v[i] = _mm256_andnot_pd(b.v[i], a.v[i]);
  return a;
}

// Comparisons give all-ones lanes where true.  Masks are only used to
// select or to combine with masks of their own domain.
template <int Predicate>
VORLANE_INLINE_AVX2 inline D Compare(D a, D b) {
  for (int i = 0; i < kDoubleVectors; ++i) a.v[i] = _mm256_cmp_pd(a.v[i], b.v[i], Predicate);
  return a;
}
template <int Predicate>
VORLANE_INLINE_AVX2 inline F Compare(F a, F b) {
  for (int i = 0; i < kFloatVectors; ++i) a.v[i] = _mm256_cmp_ps(a.v[i], b.v[i], Predicate);
  return a;
}
template <class V>
VORLANE_INLINE_AVX2 inline V operator<(V a, V b) { return Compare<_CMP_LT_OQ>(a, b); }
template <class V>
VORLANE_INLINE_AVX2 inline V operator>(V a, V b) { return Compare<_CMP_GT_OQ>(a, b); }
// True where a < b fails, NaN included.
template <class V>
VORLANE_INLINE_AVX2 inline V NotLess(V a, V b) { return Compare<_CMP_NLT_UQ>(a, b); }

// ifTrue where the mask is set, ifFalse elsewhere.
VORLANE_INLINE_AVX2 inline D Select(D mask, D ifTrue, D ifFalse) {
  for (int i = 0; i < kDoubleVectors; ++i) ifFalse.v[i] = _mm256_blendv_pd(ifFalse.v[i], ifTrue.v[i], mask.v[i]);
  return ifFalse;
}
VORLANE_INLINE_AVX2 inline F Select(F mask, F ifTrue, F ifFalse) {
  for (int i = 0; i < kFloatVectors; ++i) ifFalse.v[i] = _mm256_blendv_ps(ifFalse.v[i], ifTrue.v[i], mask.v[i]);
  return ifFalse;
}
VORLANE_INLINE_AVX2 inline D Abs(D a) { return AndNot(a, Splat(-0.0)); }

// Float lanes as doubles (exact) and doubles rounded to float.
VORLANE_INLINE_AVX2 inline D Wide(F a) {
  D r;
  for (int i = 0; i < kFloatVectors; ++i) {
    r.v[2 * i] = _mm256_cvtps_pd(_mm256_castps256_ps128(a.v[i]));
    r.v[2 * i + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(a.v[i], 1));
  }
  return r;
}
VORLANE_INLINE_AVX2 inline F Narrow(D a) {
  F r;
  for (int i = 0; i < kFloatVectors; ++i) r.v[i] = _mm256_set_m128(_mm256_cvtpd_ps(a.v[2 * i + 1]), _mm256_cvtpd_ps(a.v[2 * i]));
  return r;
}
// The value rounded to single precision, kept as a double (a store into a float).
VORLANE_INLINE_AVX2 inline D Single(D a) {
  for (auto& v : a.v) v = _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
  return a;
}
VORLANE_INLINE_AVX2 inline D TruncTowardZero(D a) {
  for (auto& v : a.v) v = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  return a;
}

// The pixels of a step: their bytes and each colour channel as a whole number.
struct Pixels {
  __m256i bytes[kPixelVectors];
  F blue, green, red;
};

VORLANE_INLINE_AVX2 inline F ChannelOf(const __m256i* bytes, int shift) {
  F r;
  for (int i = 0; i < kFloatVectors; ++i)
    r.v[i] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(bytes[i], shift), _mm256_set1_epi32(0xFF)));
  return r;
}

VORLANE_INLINE_AVX2 inline Pixels Load(const uint8_t* px) {
  Pixels q;
  for (int i = 0; i < kPixelVectors; ++i) q.bytes[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 32 * i));
  q.blue = ChannelOf(q.bytes, 8 * kBlue);
  q.green = ChannelOf(q.bytes, 8 * kGreen);
  q.red = ChannelOf(q.bytes, 8 * kRed);
  return q;
}

// Truncates the lanes of eight pixels (two double vectors) toward zero and
// keeps their low eight bits.  Every value reaching here lies in [0, 256) or
// is NaN; the conversion gives 0x80000000 for NaN, whose low byte is 0, as
// trunc's NaN rule gives.
VORLANE_INLINE_AVX2 inline __m256i TruncLowBytes(const D& v, int i) {
  const __m256i whole = _mm256_set_m128i(_mm256_cvttpd_epi32(v.v[2 * i + 1]), _mm256_cvttpd_epi32(v.v[2 * i]));
  return _mm256_and_si256(whole, _mm256_set1_epi32(0xFF));
}

// Writes the new blue, green and red, keeping each MaskByte, and keeps the
// old colour of protected pixels.
VORLANE_INLINE_AVX2 inline void Store(uint8_t* px, const Pixels& q, D blue, D green, D red, bool useMask) {
  for (int i = 0; i < kPixelVectors; ++i) {
    const __m256i maskBytes = _mm256_and_si256(q.bytes[i], _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    __m256i out = _mm256_or_si256(TruncLowBytes(blue, i), _mm256_slli_epi32(TruncLowBytes(green, i), 8));
    out = _mm256_or_si256(out, _mm256_slli_epi32(TruncLowBytes(red, i), 16));
    out = _mm256_or_si256(out, maskBytes);
    if (useMask) {
      const __m256i open = _mm256_cmpeq_epi32(maskBytes, _mm256_setzero_si256());
      out = _mm256_blendv_epi8(q.bytes[i], out, open);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 32 * i), out);
  }
}

// Runs `step(px)` on every run of kStepPixels pixels; the last few pixels go
// through a buffer of one step (its extra lanes are ignored).
template <class Step>
VORLANE_INLINE_AVX2 inline void ForEachStep(const ImageView& image, Step&& step) {
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  size_t i = 0;
  for (; i + kStepPixels <= count; i += kStepPixels, px += kStepPixels * kBytesPerPixel) step(px);
  if (i < count) {
    const size_t rest = (count - i) * kBytesPerPixel;
    uint8_t buffer[kStepPixels * kBytesPerPixel] = {};
    std::memcpy(buffer, px, rest);
    step(buffer);
    std::memcpy(px, buffer, rest);
  }
}

// Lane form of Luminance: trunc((G * 0.59 + R * 0.3) + B * 0.11), as a double.
VORLANE_INLINE_AVX2 inline D LuminanceLanes(D red, D green, D blue) {
  return TruncTowardZero((green * Splat(0.59) + red * Splat(0.3)) + blue * Splat(0.11));
}

// Lane form of Lightness: trunc((max + min) * 0.5).  The channels are whole
// numbers, so max and min of the lanes are those of the bytes.
VORLANE_INLINE_AVX2 inline D LightnessLanes(D red, D green, D blue) {
  return TruncTowardZero((Max(Max(red, green), blue) + Min(Min(red, green), blue)) * Splat(0.5));
}

struct HslLanes {
  F h, l;
  D s;
};

VORLANE_INLINE_AVX2 inline HslLanes RgbToHslLanes(F r, F g, F b) {
  const F rg = r > g, rb = r > b, gb = g > b;
  const F max = Select(rg, Select(rb, r, b), Select(gb, g, b));
  const F min = Select(rg, Select(g < b, g, b), Select(r < b, r, b));

  HslLanes out;
  const F divisor = max + min;
  out.l = divisor * SplatF(0.5f);
  const F d = max - min;

  const D maxD = Wide(max), minD = Wide(min), dD = Wide(d);
  const D gray = Abs(maxD - minD) < Splat(kHslEpsilon);
  const D half = (maxD + minD) * Splat(0.5);
  const D s = Single(dD / Select(half < Splat(0.5), Wide(divisor), (Splat(2.0) - maxD) - minD));
  out.s = Select(gray, Splat(0.0), s);

  // Which channel is the largest, as double masks (comparing the doubles
  // costs less than widening the float masks).
  const D rD = Wide(r), gD = Wide(g), bD = Wide(b);
  const D rgD = rD > gD;
  const D red = And(rgD, rD > bD), green = AndNot(gD > bD, rgD);
  const D ratio = Select(red, gD - bD, Select(green, bD - rD, rD - gD)) / dD;
  // Gray lanes: H = 0 (their divisions by d = 0 are discarded here).
  F h = Narrow(Select(gray, Splat(0.0), Select(red, ratio, ratio + Select(green, Splat(2.0), Splat(4.0)))));
  h = h * SplatF(60.0f);
  h = Select(h < SplatF(0.0f), h + SplatF(360.0f), h);
  out.h = Select(h > SplatF(360.0f), h - SplatF(360.0f), h);
  return out;
}

VORLANE_INLINE_AVX2 inline D HueToChannelLanes(D m1, D m2, D spread, F h) {
  h = Select(h > SplatF(360.0f), h - SplatF(360.0f), Select(h < SplatF(0.0f), h + SplatF(360.0f), h));
  const D hD = Wide(h);
  const D c = Splat(static_cast<double>(kSixtieth));
  const D rising = m1 + spread * (hD * c);
  const D falling = m1 + (spread * (Splat(240.0) - hD)) * c;
  // m1 and m2 are single values already, so rounding them again keeps them.
  return Single(Select(hD < Splat(60.0), rising,
                       Select(hD < Splat(180.0), m2, Select(hD < Splat(240.0), falling, m1))));
}

struct RgbLanes {
  D r, g, b;
};

VORLANE_INLINE_AVX2 inline RgbLanes HslToRgbLanes(F h, F l, D s) {
  const D lD = Wide(l);
  const D gray = Abs(s) < Splat(kHslEpsilon);
  const D m2Colour = Single(Select(lD < Splat(0.5), (s + Splat(1.0)) * lD, (lD + s) - lD * s));
  const D m1Colour = Single(Splat(2.0) * lD - m2Colour);
  // Gray lanes (r = g = b = L): with m1 = m2 = L every branch of
  // HueToChannelLanes gives L exactly (L + 0 * x = L for finite x).
  const D m2 = Select(gray, lD, m2Colour), m1 = Select(gray, lD, m1Colour);
  const D spread = m2 - m1;
  RgbLanes out;
  out.r = HueToChannelLanes(m1, m2, spread, h + SplatF(120.0f));
  out.g = HueToChannelLanes(m1, m2, spread, h);
  out.b = HueToChannelLanes(m1, m2, spread, h - SplatF(120.0f));
  return out;
}

VORLANE_INLINE_AVX2 inline F ByteToUnitLanes(F v) { return v * SplatF(kByteToUnit); }

}  // namespace

VORLANE_TARGET_AVX2 void GrayscaleAvx2(const ImageView& image, double p, bool desaturate) {
  const D keep = Splat(1.0 - p), share = Splat(p);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_INLINE_AVX2 {
    const Pixels q = Load(px);
    const D blue = Wide(q.blue), green = Wide(q.green), red = Wide(q.red);
    const D y = (desaturate ? LightnessLanes(red, green, blue) : LuminanceLanes(red, green, blue)) * share;
    Store(px, q, blue * keep + y, green * keep + y, red * keep + y, useMask);
  });
}

namespace {

// table[index] in each lane, for whole-number indices 0..255.  Loading the
// lanes one by one costs less here than the gather instruction.
VORLANE_INLINE_AVX2 inline D Look(const double* table, const int32_t* index) {
  D r;
  for (int i = 0; i < kDoubleVectors; ++i) {
    const int32_t* n = index + 4 * i;
    r.v[i] = _mm256_set_pd(table[n[3]], table[n[2]], table[n[1]], table[n[0]]);
  }
  return r;
}

// The lanes as 32-bit integers in memory, lane n at n.
VORLANE_INLINE_AVX2 inline void StoreWhole(D v, int32_t* out) {
  for (int i = 0; i < kDoubleVectors; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm256_cvttpd_epi32(v.v[i]));
}

}  // namespace

VORLANE_TARGET_AVX2 void ColorizeAvx2(const ImageView& image, double p, const ColorizeTables& tables) {
  // T[Y] * p for every Y, the same products the plain form forms per pixel.
  double tintRed[256], tintGreen[256], tintBlue[256];
  for (int i = 0; i < 256; ++i) {
    tintRed[i] = tables.red[i] * p;
    tintGreen[i] = tables.green[i] * p;
    tintBlue[i] = tables.blue[i] * p;
  }
  const D keep = Splat(1.0 - p);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_INLINE_AVX2 {
    const Pixels q = Load(px);
    const D blue = Wide(q.blue), green = Wide(q.green), red = Wide(q.red);
    // Luminance lies in 0..255 for any bytes, so it indexes the tables.
    int32_t y[kStepPixels];
    StoreWhole(LuminanceLanes(red, green, blue), y);
    Store(px, q, Look(tintBlue, y) + blue * keep, Look(tintGreen, y) + green * keep, Look(tintRed, y) + red * keep,
          useMask);
  });
}

VORLANE_TARGET_AVX2 void HueAvx2(const ImageView& image, double p, double angle) {
  const D keep = Splat(1.0 - p), share = Splat(p), a = Splat(angle), scale = Splat(255.0);
  const F full = SplatF(360.0f), zero = SplatF(0.0f);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_INLINE_AVX2 {
    const Pixels q = Load(px);
    const HslLanes hsl = RgbToHslLanes(ByteToUnitLanes(q.red), ByteToUnitLanes(q.green), ByteToUnitLanes(q.blue));
    F h = Narrow(a + Wide(hsl.h));
    h = Select(h < zero, h + full, h);
    h = Select(h > full, h - full, h);
    h = Select(h < zero, zero, Select(NotLess(h, full), full, h));
    const RgbLanes out = HslToRgbLanes(h, hsl.l, hsl.s);
    Store(px, q, Wide(q.blue) * keep + (out.b * share) * scale, Wide(q.green) * keep + (out.g * share) * scale,
          Wide(q.red) * keep + (out.r * share) * scale, useMask);
  });
}

VORLANE_TARGET_AVX2 void SaturationAvx2(const ImageView& image, double k) {
  const D factor = Splat(k + 1.0), zero = Splat(0.0), one = Splat(1.0), scale = Splat(255.0);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_INLINE_AVX2 {
    const Pixels q = Load(px);
    const HslLanes hsl = RgbToHslLanes(ByteToUnitLanes(q.red), ByteToUnitLanes(q.green), ByteToUnitLanes(q.blue));
    D s = Single(factor * hsl.s);
    s = Select(s < zero, zero, Select(NotLess(s, one), one, s));
    const RgbLanes out = HslToRgbLanes(hsl.h, hsl.l, s);
    Store(px, q, out.b * scale, out.g * scale, out.r * scale, useMask);
  });
}

#else  // no vector unit known here: the plain forms serve

void GrayscaleAvx2(const ImageView& image, double p, bool desaturate) { GrayscalePixelsPlain(image, p, desaturate); }
void ColorizeAvx2(const ImageView& image, double p, const ColorizeTables& tables) { ColorizePixelsPlain(image, p, tables); }
void HueAvx2(const ImageView& image, double p, double angle) { HuePixelsPlain(image, p, angle); }
void SaturationAvx2(const ImageView& image, double k) { SaturationPixelsPlain(image, k); }

#endif

}  // namespace vorlane::adjust
