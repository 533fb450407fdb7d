// Rank and mosaic filters: EffectMinimal, EffectMaximal and EffectMosaic.
//
// The rank filters take, per channel, the minimum or maximum over the square
// window of radius s clipped to the picture (positions outside are ignored)
// and blend it with the pixel's own value by Completeness.  The window is
// separable, rows then columns, and each one-dimensional pass is the
// van Herk / Gil-Werman scheme: per block of 2s + 1 elements one running
// minimum forwards and one backwards, so that any window is the combination of
// one backward and one forward value, whatever s.  Ignoring the positions
// outside the picture is the same as padding the line with the identity of the
// order statistic (255 for the minimum, 0 for the maximum).
//
// Protected pixels (UseMask on, MaskByte non-zero) keep their colour but still
// take part in the windows and cells of the others.  MaskByte is never written.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"

namespace vorlane {
namespace {

using effects::BlendTable;
using effects::CountInRange;

constexpr int32_t kMaxRankRadius = 255;
constexpr int64_t kBandRows = 8;  // rows ranked together in the rows pass
constexpr int32_t kMaxMosaicCell = 255;

// The four bytes of one pixel as one value, ranked byte by byte.
using PixelBytes = uint8_t __attribute__((vector_size(kBytesPerPixel)));

struct Minimum {
  static constexpr uint8_t kIdentity = 255;
  static uint8_t Of(uint8_t a, uint8_t b) { return a < b ? a : b; }
  static PixelBytes Of(PixelBytes a, PixelBytes b) { return a < b ? a : b; }
};
struct Maximum {
  static constexpr uint8_t kIdentity = 0;
  static uint8_t Of(uint8_t a, uint8_t b) { return a > b ? a : b; }
  static PixelBytes Of(PixelBytes a, PixelBytes b) { return a > b ? a : b; }
};

// Elementwise order statistic of two runs of `lane` bytes.  A run of one
// pixel is read and written as one 4-byte value, so that the next read of it
// is not held up by four separate byte writes.  `out` may be `a` itself: each
// byte is read before it is written and no byte depends on another, which the
// vectoriser is told.
template <class Rank>
__attribute__((always_inline)) inline void Combine(const uint8_t* a, const uint8_t* b, uint8_t* out,
                                                   size_t lane) {
  if (lane == kBytesPerPixel) {
    PixelBytes x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const PixelBytes r = Rank::Of(x, y);
    std::memcpy(out, &r, sizeof r);
    return;
  }
#pragma GCC ivdep
  for (size_t i = 0; i < lane; ++i) out[i] = Rank::Of(a[i], b[i]);
}

// One sliding pass over a line of `count` elements of `lane` bytes each: for
// every element i the order statistic, lane by lane, of the elements
// i − s … i + s that exist.  element(i) gives element i (0 ≤ i < count);
// emit(i, bytes) receives the result for i, in increasing i, and may change
// the bytes.  `backward` and `forward` hold one block (2s + 1 elements) each;
// `identity` is one element of the identity value.
//
// In padded coordinates t = i + s the window of i is [i, i + k − 1] with
// k = 2s + 1.  It starts in block b = i / k; its part in block b is the
// backward running value at i, and its part in block b + 1 the forward
// running value at i + k − 1 (empty when i starts its block).
template <class Rank, class Element, class Emit>
void SlidingRank(int64_t count, size_t lane, int32_t s, Element&& element, Emit&& emit,
                 uint8_t* backward, uint8_t* forward, const uint8_t* identity) {
  const int64_t k = 2 * int64_t{s} + 1;
  auto padded = [&](int64_t t) -> const uint8_t* {
    const int64_t i = t - s;
    return (i < 0 || i >= count) ? identity : element(i);
  };
  auto slot = [&](uint8_t* block, int64_t j) { return block + static_cast<size_t>(j) * lane; };
  for (int64_t start = 0; start < count; start += k) {
    // Backward running values over block [start, start + k).
    std::memcpy(slot(backward, k - 1), padded(start + k - 1), lane);
    for (int64_t j = k - 2; j >= 0; --j)
      Combine<Rank>(padded(start + j), slot(backward, j + 1), slot(backward, j), lane);
    const int64_t outputs = std::min(k, count - start);
    emit(start, slot(backward, 0));
    if (outputs < 2) continue;
    // Forward running values over the next block, as far as the windows reach.
    const int64_t next = start + k;
    std::memcpy(slot(forward, 0), padded(next), lane);
    for (int64_t j = 1; j < outputs - 1; ++j)
      Combine<Rank>(slot(forward, j - 1), padded(next + j), slot(forward, j), lane);
    for (int64_t j = 1; j < outputs; ++j) {
      // backward may be overwritten: slot j is not read again in this block.
      Combine<Rank>(slot(backward, j), slot(forward, j - 1), slot(backward, j), lane);
      emit(start + j, slot(backward, j));
    }
  }
}

// The columns pass slides whole rows of bytes at a time.
template <class Rank>
void RankFilter(const ImageView& image, int32_t s, double p) {
  const BlendTable blend(p);
  const int64_t width = image.width;
  const int64_t height = image.height;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  // A radius that reaches past the whole line gives the same clipped windows
  // as one that just reaches it, so each pass takes at most length − 1.
  const int32_t sRows = static_cast<int32_t>(std::min<int64_t>(s, width - 1));
  const int32_t sColumns = static_cast<int32_t>(std::min<int64_t>(s, height - 1));
  const size_t bandBytes = static_cast<size_t>(kBandRows) * kBytesPerPixel;
  const size_t block = std::max(static_cast<size_t>(2 * sRows + 1) * bandBytes,
                                static_cast<size_t>(2 * sColumns + 1) * rowBytes);
  // Every buffer is had before the first write.  The rows pass reads the
  // untouched picture; the columns pass reads its windows from `rows` and
  // Pixels only for row y's own old colours, just before row y is written.
  std::unique_ptr<uint8_t[]> rows(new uint8_t[image.ByteSize()]);
  std::unique_ptr<uint8_t[]> band(new uint8_t[static_cast<size_t>(width) * bandBytes]);
  std::unique_ptr<uint8_t[]> backward(new uint8_t[block]);
  std::unique_ptr<uint8_t[]> forward(new uint8_t[block]);
  std::vector<uint8_t> identity(std::max(rowBytes, bandBytes), Rank::kIdentity);

  // Rows pass, into `rows`, on bands of kBandRows rows: element x of a band
  // holds pixel x of each of its rows, so that one running value covers the
  // whole band and the passes of different rows do not wait on one another.
  for (int64_t y0 = 0; y0 < height; y0 += kBandRows) {
    const int64_t bandRows = std::min<int64_t>(kBandRows, height - y0);
    const size_t lane = static_cast<size_t>(bandRows) * kBytesPerPixel;
    for (int64_t x = 0; x < width; ++x)
      for (int64_t b = 0; b < bandRows; ++b)
        std::memcpy(band.get() + static_cast<size_t>(x) * lane + static_cast<size_t>(b) * kBytesPerPixel,
                    image.At(x, y0 + b), kBytesPerPixel);
    SlidingRank<Rank>(
        width, lane, sRows, [&](int64_t x) { return band.get() + static_cast<size_t>(x) * lane; },
        [&](int64_t x, const uint8_t* m) {
          for (int64_t b = 0; b < bandRows; ++b)
            std::memcpy(rows.get() + static_cast<size_t>(y0 + b) * rowBytes + static_cast<size_t>(x) * kBytesPerPixel,
                        m + static_cast<size_t>(b) * kBytesPerPixel, kBytesPerPixel);
        },
        backward.get(), forward.get(), identity.data());
  }
  // Columns pass, straight into the unprotected pixels.
  SlidingRank<Rank>(
      height, rowBytes, sColumns, [&](int64_t y) { return rows.get() + static_cast<size_t>(y) * rowBytes; },
      [&](int64_t y, uint8_t* m) {
        uint8_t* out = image.Row(y);
        blend.ApplyColours(out, m, static_cast<size_t>(width));
        effects::StoreColours(m, out, static_cast<size_t>(width), image.useMask);
      },
      backward.get(), forward.get(), identity.data());
}

// ---------------------------------------------------------------------------
// Mosaic

// Each cell reads only its own pixels and writes only its own pixels, after
// reading them, so the cell colours come out the same as from a copy of the
// picture taken before the first write; no copy is made.
void Mosaic(const ImageView& image, int32_t s, bool simple) {
  const int64_t width = image.width;
  const int64_t height = image.height;
  for (int64_t y0 = 0; y0 < height; y0 += s) {
    const int64_t y1 = std::min<int64_t>(y0 + s, height);
    for (int64_t x0 = 0; x0 < width; x0 += s) {
      const int64_t x1 = std::min<int64_t>(x0 + s, width);
      uint8_t colour[3];
      if (simple) {
        std::memcpy(colour, image.At(x0, y0), 3);
      } else {
        uint32_t sum[3] = {0, 0, 0};
        for (int64_t y = y0; y < y1; ++y) {
          const uint8_t* px = image.At(x0, y);
          for (int64_t x = x0; x < x1; ++x, px += kBytesPerPixel)
            for (int c = 0; c < 3; ++c) sum[c] += px[c];
        }
        const uint32_t cellPixels = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
        for (int c = 0; c < 3; ++c) colour[c] = static_cast<uint8_t>(sum[c] / cellPixels);
      }
      for (int64_t y = y0; y < y1; ++y) {
        uint8_t* px = image.At(x0, y);
        for (int64_t x = x0; x < x1; ++x, px += kBytesPerPixel) {
          if (image.Protected(px)) continue;
          std::memcpy(px, colour, 3);
        }
      }
    }
  }
}

// Size ≤ 1 gives radius 1, Size ≥ 255 gives 255.
int32_t RankRadius(LONG Size) { return std::clamp<int32_t>(Size, 1, kMaxRankRadius); }

}  // namespace

HRESULT VideoTransform::EffectMinimal(double Completeness, LONG Size) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    RankFilter<Minimum>(image, RankRadius(Size), p);
    return S_OK;
  });
}

HRESULT VideoTransform::EffectMaximal(double Completeness, LONG Size) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    RankFilter<Maximum>(image, RankRadius(Size), p);
    return S_OK;
  });
}

HRESULT VideoTransform::EffectMosaic(double Completeness, LONG Size, VARIANT_BOOL Simple) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t cell = CountInRange(p * Size, 1, kMaxMosaicCell);
    if (cell == 1) return S_OK;  // every cell is its own pixel
    Mosaic(image, cell, IsTrue(Simple));
    return S_OK;
  });
}

}  // namespace vorlane
