// Vector forms of the colour-space kernels: four pixels per step in AVX2, each
// lane doing the same IEEE double operations in the same order as the plain
// forms in colour_space.cpp and hsl.h.  A value the plain form stores in
// single precision is rounded to float here too (Single below) and carried on
// in a double, so every lane sees exactly the numbers the plain form sees.
// Branches become selections: both sides are computed and each lane keeps the
// side its own comparison picks; a side a lane does not pick cannot affect it.
// The tests compare these kernels with the plain ones on every colour.
#include "adjust/colour_space.h"

#include <cstring>

#include "adjust/hsl.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLANE_ADJUST_AVX2 1
#include <immintrin.h>
#endif

namespace vorlane::adjust {

#if VORLANE_ADJUST_AVX2

bool HasVectorKernels() { return __builtin_cpu_supports("avx2"); }

namespace {

#define VORLANE_AVX2 __attribute__((target("avx2")))
// The lane helpers must melt into their callers: called, they would pass
// their vectors through memory.
#define VORLANE_AVX2_INLINE __attribute__((target("avx2"), always_inline))

// Each step works on kWays independent groups of four lanes, so that the
// long chains of one group overlap with those of the others.
constexpr int kWays = 2;
constexpr int kStepPixels = 4 * kWays;

// kWays x 4 lanes of double, one lane per pixel.
struct D {
  __m256d v[kWays];
};

template <class Op>
VORLANE_AVX2_INLINE inline D Each(Op op) {
  D r;
  for (int i = 0; i < kWays; ++i) r.v[i] = op(i);
  return r;
}

VORLANE_AVX2_INLINE inline D Splat(double x) { return Each([&](int) VORLANE_AVX2_INLINE { return _mm256_set1_pd(x); }); }
VORLANE_AVX2_INLINE inline D operator+(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_add_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D operator-(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_sub_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D operator*(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_mul_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D operator/(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_div_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D operator&(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_and_pd(a.v[i], b.v[i]); }); }
// a & ~b: the lanes of a whose b is clear.
VORLANE_AVX2_INLINE inline D AndNot(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_andnot_pd(b.v[i], a.v[i]); }); }
// ifTrue where the mask is set, ifFalse elsewhere.
VORLANE_AVX2_INLINE inline D Select(D mask, D ifTrue, D ifFalse) {
  return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_blendv_pd(ifFalse.v[i], ifTrue.v[i], mask.v[i]); });
}
// The value rounded to single precision, as a double (a store into a float).
VORLANE_AVX2_INLINE inline D Single(D a) {
  return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a.v[i])); });
}
template <int Predicate>
VORLANE_AVX2_INLINE inline D Compare(D a, D b) {
  return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_cmp_pd(a.v[i], b.v[i], Predicate); });
}
VORLANE_AVX2_INLINE inline D operator<(D a, D b) { return Compare<_CMP_LT_OQ>(a, b); }
VORLANE_AVX2_INLINE inline D operator>(D a, D b) { return Compare<_CMP_GT_OQ>(a, b); }
// True where a < b fails, NaN included.
VORLANE_AVX2_INLINE inline D NotLess(D a, D b) { return Compare<_CMP_NLT_UQ>(a, b); }
VORLANE_AVX2_INLINE inline D Abs(D a) { return AndNot(a, Splat(-0.0)); }
VORLANE_AVX2_INLINE inline D Max(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_max_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D Min(D a, D b) { return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_min_pd(a.v[i], b.v[i]); }); }
VORLANE_AVX2_INLINE inline D TruncTowardZero(D a) {
  return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_round_pd(a.v[i], _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); });
}

// kStepPixels pixels: their bytes and each colour channel as a double.
struct Pixels {
  __m128i bytes[kWays];
  D blue, green, red;
};

VORLANE_AVX2_INLINE inline D Channel(const __m128i* bytes, int channel) {
  const char c = static_cast<char>(channel), z = static_cast<char>(0x80);
  const __m128i pick = _mm_setr_epi8(c, z, z, z, static_cast<char>(c + 4), z, z, z, static_cast<char>(c + 8), z, z, z,
                                     static_cast<char>(c + 12), z, z, z);
  return Each([&](int i) VORLANE_AVX2_INLINE { return _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes[i], pick)); });
}

VORLANE_AVX2_INLINE inline Pixels Load(const uint8_t* px) {
  Pixels q;
  for (int i = 0; i < kWays; ++i) q.bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16 * i));
  q.blue = Channel(q.bytes, kBlue);
  q.green = Channel(q.bytes, kGreen);
  q.red = Channel(q.bytes, kRed);
  return q;
}

// Truncates each lane toward zero and keeps its low eight bits.  Every value
// reaching here lies in [0, 256) or is NaN; the conversion gives 0x80000000
// for NaN, whose low byte is 0, as trunc's NaN rule gives.
VORLANE_AVX2_INLINE inline __m128i TruncLowBytes(__m256d v) {
  return _mm_and_si128(_mm256_cvttpd_epi32(v), _mm_set1_epi32(0xFF));
}

// Writes the new blue, green and red, keeping each MaskByte, and keeps the
// old colour of protected pixels.
VORLANE_AVX2_INLINE inline void Store(uint8_t* px, const Pixels& q, D blue, D green, D red, bool useMask) {
  for (int i = 0; i < kWays; ++i) {
    const __m128i maskBytes = _mm_and_si128(q.bytes[i], _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    __m128i out = _mm_or_si128(TruncLowBytes(blue.v[i]), _mm_slli_epi32(TruncLowBytes(green.v[i]), 8));
    out = _mm_or_si128(out, _mm_slli_epi32(TruncLowBytes(red.v[i]), 16));
    out = _mm_or_si128(out, maskBytes);
    if (useMask) {
      const __m128i open = _mm_cmpeq_epi32(maskBytes, _mm_setzero_si128());
      out = _mm_blendv_epi8(q.bytes[i], out, open);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 16 * i), out);
  }
}

// Runs `step(px)` on every run of kStepPixels pixels; the last few pixels go
// through a buffer of one step (its extra lanes are ignored).
template <class Step>
VORLANE_AVX2_INLINE inline void ForEachStep(const ImageView& image, Step&& step) {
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
VORLANE_AVX2_INLINE inline D LuminanceLanes(const Pixels& q) {
  return TruncTowardZero((q.green * Splat(0.59) + q.red * Splat(0.3)) + q.blue * Splat(0.11));
}

// Lane form of Lightness: trunc((max + min) * 0.5).  The channels are whole
// numbers, so max and min of the doubles are those of the bytes.
VORLANE_AVX2_INLINE inline D LightnessLanes(const Pixels& q) {
  const D largest = Max(Max(q.red, q.green), q.blue);
  const D smallest = Min(Min(q.red, q.green), q.blue);
  return TruncTowardZero((largest + smallest) * Splat(0.5));
}

struct HslLanes {
  D h, l, s;
};

VORLANE_AVX2_INLINE inline HslLanes RgbToHslLanes(D r, D g, D b) {
  const D rg = r > g, rb = r > b, gb = g > b;
  const D red = rg & rb;
  const D green = AndNot(gb, rg);
  const D max = Select(rg, Select(rb, r, b), Select(gb, g, b));
  const D min = Select(rg, Select(g < b, g, b), Select(r < b, r, b));

  HslLanes out;
  const D sum = max + min;
  const D half = sum * Splat(0.5);
  out.l = Single(half);
  const D divisor = Single(sum);
  const D difference = max - min;
  const D d = Single(difference);
  const D gray = Abs(difference) < Splat(kHslEpsilon);

  const D s = Single(d / Select(half < Splat(0.5), divisor, (Splat(2.0) - max) - min));
  const D ratio = Select(red, g - b, Select(green, b - r, r - g)) / d;
  D h = Single(Select(red, ratio, ratio + Select(green, Splat(2.0), Splat(4.0))));
  h = Single(h * Splat(60.0));
  h = Single(Select(h < Splat(0.0), h + Splat(360.0), h));
  h = Single(Select(h > Splat(360.0), h - Splat(360.0), h));
  // Gray lanes: H = S = 0 (their divisions by d = 0 are discarded here).
  out.h = AndNot(h, gray);
  out.s = AndNot(s, gray);
  return out;
}

VORLANE_AVX2_INLINE inline D HueToChannelLanes(D m1, D m2, D spread, D h) {
  h = Single(Select(h > Splat(360.0), h - Splat(360.0), Select(h < Splat(0.0), h + Splat(360.0), h)));
  const D c = Splat(Wide(kSixtieth));
  const D rising = m1 + spread * (h * c);
  const D falling = m1 + (spread * (Splat(240.0) - h)) * c;
  // m1 and m2 are single values already, so rounding them again keeps them.
  return Single(Select(h < Splat(60.0), rising, Select(h < Splat(180.0), m2, Select(h < Splat(240.0), falling, m1))));
}

struct RgbLanes {
  D r, g, b;
};

VORLANE_AVX2_INLINE inline RgbLanes HslToRgbLanes(D h, D l, D s) {
  const D gray = Abs(s) < Splat(kHslEpsilon);
  const D m2 = Single(Select(l < Splat(0.5), (s + Splat(1.0)) * l, (l + s) - l * s));
  const D m1 = Single(Splat(2.0) * l - m2);
  const D spread = m2 - m1;
  const D hueRed = Single(h + Splat(120.0));
  const D hueBlue = Single(h - Splat(120.0));
  RgbLanes out;
  out.r = Select(gray, l, HueToChannelLanes(m1, m2, spread, hueRed));
  out.g = Select(gray, l, HueToChannelLanes(m1, m2, spread, h));
  out.b = Select(gray, l, HueToChannelLanes(m1, m2, spread, hueBlue));
  return out;
}

VORLANE_AVX2_INLINE inline D ByteToUnitLanes(D v) { return Single(v * Splat(Wide(kByteToUnit))); }

VORLANE_AVX2 void GrayscaleAvx2(const ImageView& image, double p, bool desaturate) {
  const D keep = Splat(1.0 - p), share = Splat(p);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_AVX2_INLINE {
    const Pixels q = Load(px);
    const D y = (desaturate ? LightnessLanes(q) : LuminanceLanes(q)) * share;
    Store(px, q, q.blue * keep + y, q.green * keep + y, q.red * keep + y, useMask);
  });
}

// table[index] in each lane.
VORLANE_AVX2_INLINE inline D Gather(const double* table, D index) {
  return Each([&](int i) VORLANE_AVX2_INLINE {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, _mm256_cvttpd_epi32(index.v[i]),
                                    _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
  });
}

VORLANE_AVX2 void ColorizeAvx2(const ImageView& image, double p, const ColorizeTables& tables) {
  // T[Y] * p for every Y, the same products the plain form forms per pixel.
  double tintRed[256], tintGreen[256], tintBlue[256];
  for (int i = 0; i < 256; ++i) {
    tintRed[i] = tables.red[i] * p;
    tintGreen[i] = tables.green[i] * p;
    tintBlue[i] = tables.blue[i] * p;
  }
  const D keep = Splat(1.0 - p);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_AVX2_INLINE {
    const Pixels q = Load(px);
    // Luminance lies in 0..255 for any bytes, so it indexes the tables.
    const D y = LuminanceLanes(q);
    Store(px, q, Gather(tintBlue, y) + q.blue * keep, Gather(tintGreen, y) + q.green * keep,
          Gather(tintRed, y) + q.red * keep, useMask);
  });
}

VORLANE_AVX2 void HueAvx2(const ImageView& image, double p, double angle) {
  const D keep = Splat(1.0 - p), share = Splat(p), a = Splat(angle);
  const D full = Splat(360.0), zero = Splat(0.0), scale = Splat(255.0);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_AVX2_INLINE {
    const Pixels q = Load(px);
    const HslLanes hsl = RgbToHslLanes(ByteToUnitLanes(q.red), ByteToUnitLanes(q.green), ByteToUnitLanes(q.blue));
    D h = Single(a + hsl.h);
    h = Single(Select(h < zero, h + full, h));
    h = Single(Select(h > full, h - full, h));
    h = Select(h < zero, zero, Select(NotLess(h, full), full, h));
    const RgbLanes out = HslToRgbLanes(h, hsl.l, hsl.s);
    Store(px, q, q.blue * keep + (out.b * share) * scale, q.green * keep + (out.g * share) * scale,
          q.red * keep + (out.r * share) * scale, useMask);
  });
}

VORLANE_AVX2 void SaturationAvx2(const ImageView& image, double k) {
  const D factor = Splat(k + 1.0), zero = Splat(0.0), one = Splat(1.0), scale = Splat(255.0);
  const bool useMask = image.useMask;
  ForEachStep(image, [&](uint8_t* px) VORLANE_AVX2_INLINE {
    const Pixels q = Load(px);
    const HslLanes hsl = RgbToHslLanes(ByteToUnitLanes(q.red), ByteToUnitLanes(q.green), ByteToUnitLanes(q.blue));
    D s = Single(factor * hsl.s);
    s = Select(s < zero, zero, Select(NotLess(s, one), one, s));
    const RgbLanes out = HslToRgbLanes(hsl.h, hsl.l, s);
    Store(px, q, out.b * scale, out.g * scale, out.r * scale, useMask);
  });
}

}  // namespace

void GrayscalePixelsVector(const ImageView& image, double p, bool desaturate) {
  if (HasVectorKernels()) GrayscaleAvx2(image, p, desaturate);
  else GrayscalePixelsPlain(image, p, desaturate);
}
void ColorizePixelsVector(const ImageView& image, double p, const ColorizeTables& tables) {
  if (HasVectorKernels()) ColorizeAvx2(image, p, tables);
  else ColorizePixelsPlain(image, p, tables);
}
void HuePixelsVector(const ImageView& image, double p, double angle) {
  if (HasVectorKernels()) HueAvx2(image, p, angle);
  else HuePixelsPlain(image, p, angle);
}
void SaturationPixelsVector(const ImageView& image, double k) {
  if (HasVectorKernels()) SaturationAvx2(image, k);
  else SaturationPixelsPlain(image, k);
}

#else  // no vector unit known here: the plain forms serve

bool HasVectorKernels() { return false; }
void GrayscalePixelsVector(const ImageView& image, double p, bool desaturate) { GrayscalePixelsPlain(image, p, desaturate); }
void ColorizePixelsVector(const ImageView& image, double p, const ColorizeTables& tables) { ColorizePixelsPlain(image, p, tables); }
void HuePixelsVector(const ImageView& image, double p, double angle) { HuePixelsPlain(image, p, angle); }
void SaturationPixelsVector(const ImageView& image, double k) { SaturationPixelsPlain(image, k); }

#endif

}  // namespace vorlane::adjust
