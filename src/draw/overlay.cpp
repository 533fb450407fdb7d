// DrawImage and DrawImagePtr: a second picture (the overlay) laid over the
// bound picture at a position counted from the top-left as displayed, with an
// optional transparent colour key and an opacity that Completeness scales.
// Computed on the pixel bytes, without the drawing library; the overlay array
// is read in place and never copied.
//
// The AVX-512 form blends four pixels at a time: the twelve colour bytes of
// the overlay and of the picture become doubles, each product and the sum
// are the plain form's, and the sum is truncated to 32 bits, which is the
// 64-bit truncation's low byte wherever the sum is sure to lie within 32
// bits; for opacities where it might not, the plain form serves.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "core/vector_unit.h"
#include "draw/color_channels.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC's AVX-512 intrinsics pass deliberately undefined operands, which its
// own flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace vorlane {

namespace {

// Whether o × a + d × keep lies within the 32-bit range for every pair of
// bytes o, d (false for a NaN opacity), with room for the roundings.
bool FitsIn32Bits(double a, double keep) {
  constexpr double kLimit = 2147483648.0 - 4096.0;
  return 255 * (std::fabs(a) + std::fabs(keep)) < kLimit;
}

#if VORLANE_HAS_X86_VECTORS

// trunc(overlay × a + picture × (1 − a)) of eight bytes, as 32-bit values.
VORLANE_TARGET_AVX512 inline __m256i BlendEight(__m256i overlay, __m256i picture, __m512d a, __m512d keep) {
  return _mm512_cvttpd_epi32(
      _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(overlay), a), _mm512_mul_pd(_mm512_cvtepi32_pd(picture), keep)));
}

// Blends the first whole groups of four of `count` pixels; returns how many
// it blended.  `key` is the key colour as a pixel word (keyed only when
// `keyed`).
VORLANE_TARGET_AVX512 int64_t BlendRunAvx512(uint8_t* target, const uint8_t* source, int64_t count, double a,
                                             double keep, bool keyed, uint32_t key) {
  const __m512d overlayScale = _mm512_set1_pd(a), pictureScale = _mm512_set1_pd(keep);
  const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF), keyWord = _mm_set1_epi32(static_cast<int32_t>(key));
  constexpr __mmask16 kColourBytes = 0x7777;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + 4 * i));
    const __m512i o32 = _mm512_cvtepu8_epi32(o), d32 = _mm512_cvtepu8_epi32(d);
    const __m512i sums = _mm512_inserti64x4(
        _mm512_castsi256_si512(BlendEight(_mm512_castsi512_si256(o32), _mm512_castsi512_si256(d32), overlayScale, pictureScale)),
        BlendEight(_mm512_extracti64x4_epi64(o32, 1), _mm512_extracti64x4_epi64(d32, 1), overlayScale, pictureScale), 1);
    __m128i out = _mm_mask_mov_epi8(d, kColourBytes, _mm512_cvtepi32_epi8(sums));
    if (keyed) out = _mm_mask_mov_epi32(out, _mm_cmpeq_epi32_mask(_mm_and_si128(o, colourBits), keyWord), d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * i), out);
  }
  return i;
}

#endif

// The vector form of the blend, where there is one: null where the pixels go
// one by one.
using BlendRun = int64_t (*)(uint8_t*, const uint8_t*, int64_t, double, double, bool, uint32_t);
constexpr VectorForms<BlendRun> kBlendRunForms{nullptr, nullptr, VORLANE_X86_FORM(BlendRunAvx512)};


// Lays `overlay` over `image` with opacity `a`: every colour byte becomes
// trunc(overlay × a + picture × (1 − a)), keeping its low eight bits (a lies
// outside 0..1 for an Alpha outside 0..255).  The overlay's top row lands on
// displayed row `top`, its left column on column `left`; pixels that fall
// outside the picture are clipped one by one.  With `color` >= 0, overlay
// pixels of exactly that colour are transparent.  The picture's MaskBytes and
// the overlay's fourth bytes are not used.
void LayOverlay(const ImageView& image, const ArrayPicture& overlay, int32_t left, int32_t top,
                int32_t color, double a, VectorUnit form) {
  // Overlay row y lands on memory row base + y, overlay column x on column
  // left + x; all in 64 bits so that positions near the ends of the 32-bit
  // range are simply clipped.
  const int64_t ow = overlay.width;
  const int64_t oh = overlay.height;
  const int64_t base = int64_t{image.height} - top - oh;
  const int64_t firstRow = std::max<int64_t>(0, -base);
  const int64_t endRow = std::min<int64_t>(oh, int64_t{image.height} - base);
  const int64_t firstColumn = std::max<int64_t>(0, -int64_t{left});
  const int64_t endColumn = std::min<int64_t>(ow, int64_t{image.width} - left);
  if (firstRow >= endRow || firstColumn >= endColumn) return;

  // Both products depend on one byte each, so they are formed once per value;
  // the sum for a pair of bytes is then the same sum of the same two doubles.
  // Over a large area the whole blend is looked up by the pair instead.
  const double keep = 1 - a;
  double overlayPart[256];
  double picturePart[256];
  for (int v = 0; v < 256; ++v) {
    overlayPart[v] = v * a;
    picturePart[v] = v * keep;
  }
  auto blend = [&](int o, int d) { return LowByte(Trunc64(overlayPart[o] + picturePart[d])); };
  constexpr int64_t kPairTableArea = 32768;  // pixels from which the pair table pays
  std::vector<uint8_t> pairs;
  if (form == VectorUnit::Plain && (endRow - firstRow) * (endColumn - firstColumn) >= kPairTableArea) {
    pairs.resize(256 * 256);
    for (int o = 0; o < 256; ++o)
      for (int d = 0; d < 256; ++d) pairs[static_cast<size_t>(o << 8 | d)] = blend(o, d);
  }
  const bool keyed = color >= 0;
  const ColorChannels key(color);
  auto blendPixel = [&](uint8_t* target, const uint8_t* source) {
    if (keyed && source[kBlue] == key.channel[0] && source[kGreen] == key.channel[1] &&
        source[kRed] == key.channel[2])
      return;
    if (!pairs.empty()) {
      for (int k = 0; k < 3; ++k) target[k] = pairs[static_cast<size_t>(source[k] << 8 | target[k])];
    } else {
      for (int k = 0; k < 3; ++k) target[k] = blend(source[k], target[k]);
    }
  };
  const BlendRun blendRun = FitsIn32Bits(a, keep) ? kBlendRunForms.For(form) : nullptr;

  // Each row of the overlay blends into its own row of the picture.
  ForEachBand(image.pool, endRow - firstRow, [&](int64_t bandFirst, int64_t bandEnd) {
    for (int64_t y = firstRow + bandFirst; y < firstRow + bandEnd; ++y) {
      const uint8_t* source = overlay.data + static_cast<size_t>(4 * (y * ow + firstColumn));
      uint8_t* target = image.At(left + firstColumn, base + y);
      int64_t x = firstColumn;
      if (blendRun != nullptr) {
        const int64_t done = blendRun(target, source, endColumn - firstColumn, a, keep, keyed,
                                      uint32_t{key.channel[0]} | uint32_t{key.channel[1]} << 8 |
                                          uint32_t{key.channel[2]} << 16);
        x += done;
        source += done * 4;
        target += done * 4;
      }
      for (; x < endColumn; ++x, source += 4, target += 4) blendPixel(target, source);
    }
  });
}

}  // namespace

HRESULT VideoTransform::DrawImage(double Completeness, LONG Left, LONG Top, SAFEARRAY** Image,
                                  LONG Color, LONG Alpha) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double c = ClampCompleteness(Completeness);
    if (Image == nullptr) return S_FALSE;
    // The overlay passes the same acceptance tests as a picture, size limit
    // included.
    ArrayPicture overlay;
    if (CheckImageArray(*Image, &overlay) != ArrayCheck::Accepted) return S_FALSE;
    const double a = c * Alpha * kOneOver255;
    LayOverlay(image, overlay, Left, Top, Color, a, state_.VectorUnitToUse());
    return S_OK;
  });
}

HRESULT VideoTransform::DrawImagePtr(double Completeness, LONG Left, LONG Top, unsigned char* Image,
                                     LONG Color, LONG Alpha) {
  // The value is the address of the overlay's array descriptor, as for
  // SetSafeArrayPtr.
  SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(Image);
  return DrawImage(Completeness, Left, Top, &array, Color, Alpha);
}

}  // namespace vorlane
