// TransformPerspective and TransformSkew: forward mappings in integer
// arithmetic that squeeze the picture into a trapezoid or a parallelogram.
//
// Both modes are one mapping over an outer axis (columns in the vertical
// mode, rows in the horizontal mode) and an inner axis (the other one).  The
// outer axis is narrowed to [first, last] by `squeeze` pixels at each end;
// outer line u spans inner positions off0 .. size - 1 - off1 of the inner
// axis.  Products in front of each division are 64-bit: on wide or tall
// pictures they pass 32 bits.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/vector_unit.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/row_gather.h"
#include "transforms/transforms.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane {

namespace {

constexpr double kOneOver180 = 0.005555555555555556;
constexpr double kOneOver360 = 0.002777777777777778;

enum class Slant { Perspective, Skew };

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Pixel (x, y) of a picture of `width` x `height` (rows of `width`) to pixel
// (y, x) of one of `height` x `width`, in tiles that keep both sides in the
// cache; the AVX2 form turns 8 x 8 tiles in registers (the AVX-512 form uses
// it as well).
void TransposeTile(const uint8_t* from, uint8_t* to, int64_t width, int64_t height, int64_t x0, int64_t x1,
                   int64_t y0, int64_t y1) {
  for (int64_t x = x0; x < x1; ++x)
    for (int64_t y = y0; y < y1; ++y)
      StorePixel(to + size_t(x * height + y) * kBytesPerPixel, LoadPixel(from + size_t(y * width + x) * kBytesPerPixel));
}

void TransposePlain(const uint8_t* from, uint8_t* to, int64_t width, int64_t height) {
  constexpr int64_t kTile = 16;
  for (int64_t y0 = 0; y0 < height; y0 += kTile)
    for (int64_t x0 = 0; x0 < width; x0 += kTile)
      TransposeTile(from, to, width, height, x0, x0 + kTile < width ? x0 + kTile : width, y0,
                    y0 + kTile < height ? y0 + kTile : height);
}

#if VORLANE_HAS_X86_VECTORS
VORLANE_TARGET_AVX2 inline void Transpose8x8(const uint8_t* from, uint8_t* to, int64_t width, int64_t height,
                                              int64_t x0, int64_t y0) {
  __m256i r[8], t[8];
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + size_t((y0 + i) * width + x0) * kBytesPerPixel));
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    r[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    r[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    r[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    r[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  // r[0..3] hold columns 0, 1, 2, 3 (low halves) and 4, 5, 6, 7 (high
  // halves) of rows 0 .. 3; r[4..7] the same of rows 4 .. 7.
  for (int i = 0; i < 4; ++i) {
    t[i] = _mm256_permute2x128_si256(r[i], r[i + 4], 0x20);
    t[i + 4] = _mm256_permute2x128_si256(r[i], r[i + 4], 0x31);
  }
  for (int i = 0; i < 8; ++i)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + size_t((x0 + i) * height + y0) * kBytesPerPixel), t[i]);
}

// Column strips of 16 outer, rows inner: the result is written as 16
// streams in order, and the source's lines stay in the cache from one strip
// half to the next.
VORLANE_TARGET_AVX2 void TransposeAvx2(const uint8_t* from, uint8_t* to, int64_t width, int64_t height) {
  const int64_t fullX = width / 8 * 8, fullY = height / 8 * 8;
  for (int64_t x0 = 0; x0 < fullX; x0 += 16) {
    const int64_t x1 = x0 + 16 < fullX ? x0 + 16 : fullX;
    for (int64_t y0 = 0; y0 < fullY; y0 += 8)
      for (int64_t x = x0; x < x1; x += 8) Transpose8x8(from, to, width, height, x, y0);
    TransposeTile(from, to, width, height, x0, x1, fullY, height);
  }
  TransposeTile(from, to, width, height, fullX, width, 0, height);
}
#endif

// The AVX2 form serves the levels above it too.
void TransposePixels(const uint8_t* from, uint8_t* to, int64_t width, int64_t height, VectorUnit vectors) {
  static constexpr VectorForms<void (*)(const uint8_t*, uint8_t*, int64_t, int64_t)> kForms{
      TransposePlain, VORLANE_X86_FORM(TransposeAvx2)};
  kForms.For(vectors)(from, to, width, height);
}

// The mapping on whole lines: source line u (of `lines`, each of `length`
// pixels, line after line in `source`) goes to line `to` of `target`, which
// is black beforehand.
// `lastSource` has room for a line: for the span of the last line worked
// out, the source pixel that stays on each destination pixel (lines of one
// span share it).  Only the source lines that land on destination lines
// toFirst .. toEnd - 1 are worked, in order: where several land on one line
// the later ones overwrite the earlier, so a band of destination lines
// gets what the whole mapping gives it.
void SlantLines(const uint8_t* source, uint8_t* target, int64_t outerSize, int64_t innerSize, double angle,
                Slant slant, VectorUnit vectors, std::vector<int32_t>& lastSource, int64_t toFirst, int64_t toEnd) {
  const double magnitude = std::fabs(angle);
  const int64_t squeeze = Trunc(outerSize * magnitude * kOneOver180);
  const int64_t shorten =
      Trunc(innerSize * magnitude * (slant == Slant::Perspective ? kOneOver360 : kOneOver180));
  const int64_t first = Clamp64(squeeze, 0, outerSize - 2);
  const int64_t last = Clamp64(outerSize - 1 - squeeze, first + 1, outerSize - 1);
  const int64_t q = Clamp64(shorten, 0, innerSize - 2);
  const bool positive = angle >= 0;  // NaN counts as negative
  const int64_t outerSpan = outerSize - 1, innerSpan = innerSize - 1;
  const size_t lineBytes = static_cast<size_t>(innerSize) * kBytesPerPixel;

  int64_t mapSpan = -1;
  for (int64_t u = 0; u < outerSize; ++u) {
    const int64_t to = first + (u * (last - first)) / outerSpan;
    if (to < toFirst || to >= toEnd) continue;
    const int64_t fromFar = ((outerSpan - u) * q) / outerSpan;  // largest at u = 0
    const int64_t fromNear = (u * q) / outerSpan;               // largest at the last line
    int64_t off0, off1;
    if (slant == Slant::Perspective) {
      off0 = off1 = positive ? fromFar : fromNear;
    } else {
      off0 = positive ? fromFar : fromNear;
      off1 = positive ? fromNear : fromFar;
    }
    const int64_t span = (innerSpan - off1) - off0;
    const uint8_t* in = source + static_cast<size_t>(u) * lineBytes;
    uint8_t* out = target + static_cast<size_t>(to) * lineBytes + static_cast<size_t>(off0) * kBytesPerPixel;
    if (span != mapSpan) {
      // Source pixel v lands on off0 + (v * span) / innerSpan.  The quotient
      // and remainder of v * span by innerSpan are carried from one v to the
      // next: adding span (0 <= span <= innerSpan) to the remainder passes
      // innerSpan at most once, so one subtraction keeps it in
      // 0 .. innerSpan - 1 and the quotient is exactly the division's.  The
      // quotient steps by 0 or 1, so every destination 0 .. span is reached,
      // and the last source that reaches it is the one that stays.
      int64_t at = 0, remainder = 0;
      for (int64_t v = 0; v < innerSize; ++v) {
        lastSource[size_t(at)] = static_cast<int32_t>(v);
        remainder += span;
        if (remainder >= innerSpan) {
          remainder -= innerSpan;
          ++at;
        }
      }
      mapSpan = span;
    }
    GatherRowColours(out, in, static_cast<int32_t>(innerSize), lastSource.data(), static_cast<int32_t>(span + 1), false, vectors);
  }
}

// Rows are lines in the horizontal mode and columns in the vertical one; the
// vertical mode works on the picture turned on its side (transposed) so that
// every line is read and written in memory order.
void SlantPicture(const ImageView& image, bool vertical, double angle, Slant slant, uint8_t* copy, uint8_t* turned,
                  VectorUnit vectors) {
  const int64_t lineCount = vertical ? image.width : image.height;
  const size_t lineBytes = size_t(vertical ? image.height : image.width) * kBytesPerPixel;
  uint8_t* target = vertical ? turned : image.pixels;
  // Everything is allocated before the picture is written: one map per band.
  std::vector<std::vector<int32_t>> maps(size_t(BandCount(image.pool, lineCount)),
                                         std::vector<int32_t>(lineBytes / kBytesPerPixel));
  if (!vertical) {
    ForEachBand(image.pool, lineCount, [&](int64_t first, int64_t end) {
      std::memcpy(copy + size_t(first) * lineBytes, image.Row(first), size_t(end - first) * lineBytes);
    });
  } else {
    TransposePixels(image.pixels, copy, image.width, image.height, vectors);
  }
  ForEachBand(image.pool, lineCount, [&](int64_t band, int64_t first, int64_t end) {
    std::memset(target + size_t(first) * lineBytes, 0, size_t(end - first) * lineBytes);
    SlantLines(copy, target, lineCount, int64_t(lineBytes / kBytesPerPixel), angle, slant, vectors, maps[size_t(band)],
               first, end);
  });
  if (vertical) TransposePixels(turned, image.pixels, image.height, image.width, vectors);
}

// The clamped angle times Completeness; NaN angles count as 90.
double SlantAngle(double completeness, double angle) {
  const double a = !(angle == angle) ? 90.0 : (angle < -90.0 ? -90.0 : (angle > 90.0 ? 90.0 : angle));
  return a * completeness;
}

}  // namespace

void PerspectivePicture(const ImageView& image, bool vertical, double angle, uint8_t* copy, uint8_t* turned,
                        VectorUnit vectors) {
  SlantPicture(image, vertical, angle, Slant::Perspective, copy, turned, vectors);
}

void SkewPicture(const ImageView& image, bool vertical, double angle, uint8_t* copy, uint8_t* turned,
                 VectorUnit vectors) {
  SlantPicture(image, vertical, angle, Slant::Skew, copy, turned, vectors);
}

namespace {

// The two picture-sized blocks of a slant, kept by the object: the copy (in
// the scratch copy's slot) and the turned result.
constexpr size_t kTurnedSlot = 2;

HRESULT RunSlant(ImageState& state, const ImageView& image, double completeness, VARIANT_BOOL vertical, double angle,
              Slant slant) {
  const double a = SlantAngle(ClampCompleteness(completeness), angle);
  if (std::fabs(a) < 0.001) return S_OK;
  uint8_t* copy = state.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize());
  if (copy == nullptr) return E_OUTOFMEMORY;
  uint8_t* turned = nullptr;
  if (IsTrue(vertical)) {
    turned = state.Working.Get(kTurnedSlot, image.ByteSize());
    if (turned == nullptr) return E_OUTOFMEMORY;
  }
  SlantPicture(image, IsTrue(vertical), a, slant, copy, turned, state.VectorUnitToUse());
  return S_OK;
}

}  // namespace

HRESULT VideoTransform::TransformPerspective(double Completeness, VARIANT_BOOL Vertical, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    return RunSlant(state_, image, Completeness, Vertical, Angle, Slant::Perspective);
  });
}

HRESULT VideoTransform::TransformSkew(double Completeness, VARIANT_BOOL Vertical, double Angle) {
  return Operate([&](const ImageView& image) -> HRESULT {
    return RunSlant(state_, image, Completeness, Vertical, Angle, Slant::Skew);
  });
}

}  // namespace vorlane
