// Rank and mosaic filters: EffectMinimal, EffectMaximal and EffectMosaic.
//
// The rank filters take, per channel, the minimum or maximum over the square
// window of radius s clipped to the picture (positions outside are ignored)
// and blend it with the pixel's own value by Completeness.  The window is
// separable: each row is ranked along itself when it is first needed, and the
// ranked rows are then ranked down the columns while the picture is written
// row by row, in place.  Ignoring the positions outside the picture is the
// same as padding the line with the identity of the order statistic (255 for
// the minimum, 0 for the maximum), and along a row also the same as
// repeating its end pixels, which are already in every window that reaches
// past them.
//
// Along a row the window of 2s + 1 pixels is built by doubling: windows of
// 1, 2, 4, … L pixels (L the largest power of two in 2s + 1), each from two of
// the one before, and the window of 2s + 1 from two overlapping windows of L.
// Down the columns the van Herk / Gil-Werman scheme runs on blocks of 2s + 1
// ranked rows: when the output enters a block, the block's running values
// from its end backwards are formed in place; the window of each row is one of
// them combined with one running value forwards over the next block, which
// grows by one ranked row per output row.  Two blocks of rows are held, so
// that source row y + s is ranked before row y is written, and row y's own
// old colours are read just before.  Every byte is ranked the same way
// whatever its value, so each form of the kernel (plain, AVX2, AVX-512) is
// the same code vectorised for its instruction set.
//
// Protected pixels (UseMask on, MaskByte non-zero) keep their colour but still
// take part in the windows and cells of the others.  MaskByte is never written.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"

namespace vorlane {
namespace {

using effects::BlendRule;
using effects::CountInRange;

constexpr int32_t kMaxRankRadius = 255;
constexpr int32_t kMaxMosaicCell = 255;
// Working-buffer slots: the two blocks of ranked rows, and the rows of one
// step (the extended row, its doubling partner, the running row forwards and
// the ranked output).
constexpr size_t kBlocksSlot = 1;
constexpr size_t kRowsSlot = 2;

struct Minimum {
  static constexpr uint8_t kIdentity = 255;
  VORLANE_KERNEL static uint8_t Of(uint8_t a, uint8_t b) { return a < b ? a : b; }
};
struct Maximum {
  static constexpr uint8_t kIdentity = 0;
  VORLANE_KERNEL static uint8_t Of(uint8_t a, uint8_t b) { return a > b ? a : b; }
};

// out[i] = Rank(a[i], b[i]); out may be a or b itself (each byte is read
// before it is written and no byte depends on another, as the vectoriser is
// told).
template <class Rank>
VORLANE_KERNEL void RankBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count) {
#pragma GCC ivdep
  for (size_t i = 0; i < count; ++i) out[i] = Rank::Of(a[i], b[i]);
}

// The rank over the clipped window of radius s (1 ≤ s < width) of every
// pixel of one row, all four bytes, into `out`.  `ext` and `other` hold
// width + 2s pixels each and are overwritten.
template <class Rank>
VORLANE_KERNEL void RankAlongRow(const uint8_t* row, int64_t width, int32_t s, uint8_t* ext, uint8_t* other,
                                 uint8_t* out) {
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const size_t marginBytes = static_cast<size_t>(s) * kBytesPerPixel;
  // The row with its end pixels repeated s times on either side: ext pixel j
  // is column j − s, and the window of column x is ext[x … x + 2s].
  for (size_t o = 0; o < marginBytes; o += kBytesPerPixel) {
    std::memcpy(ext + o, row, kBytesPerPixel);
    std::memcpy(ext + marginBytes + rowBytes + o, row + rowBytes - kBytesPerPixel, kBytesPerPixel);
  }
  std::memcpy(ext + marginBytes, row, rowBytes);
  const int64_t window = 2 * int64_t{s} + 1;
  // cur[j] ranks ext[j … j + L − 1]; it is known for the first `valid` bytes.
  uint8_t* cur = ext;
  uint8_t* next = other;
  size_t valid = rowBytes + 2 * marginBytes;
  int64_t length = 1;
  for (; 2 * length <= window; length *= 2) {
    const size_t shift = static_cast<size_t>(length) * kBytesPerPixel;
    valid -= shift;
    RankBytes<Rank>(cur, cur + shift, next, valid);
    std::swap(cur, next);
  }
  RankBytes<Rank>(cur, cur + static_cast<size_t>(window - length) * kBytesPerPixel, out, rowBytes);
}

template <class Rank>
HRESULT RankFilter(ImageState& state, const ImageView& image, int32_t s, double p) {
  const BlendRule blend(p);
  const int64_t width = image.width;
  const int64_t height = image.height;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  // A radius that reaches past the whole line gives the same clipped windows
  // as one that just reaches it, so each direction takes at most length − 1.
  const int32_t sRows = static_cast<int32_t>(std::min<int64_t>(s, width - 1));
  const int32_t sColumns = static_cast<int32_t>(std::min<int64_t>(s, height - 1));
  const int64_t block = 2 * int64_t{sColumns} + 1;
  const size_t extendedBytes = (static_cast<size_t>(width) + 2 * static_cast<size_t>(sRows)) * kBytesPerPixel;
  // In bands of rows, which run at once, the rows are ranked from a copy of
  // the picture, and each band runs the scheme below from its own first row:
  // a minimum or maximum is the same however its window is cut into blocks.
  const int64_t bands = BandCount(image.pool, height);
  const size_t blocksBytes = 2 * static_cast<size_t>(block) * rowBytes;
  const size_t rowsBytes = 2 * extendedBytes + 2 * rowBytes;
  // Every buffer is had before the first write.
  uint8_t* allBlocks = state.Working.Get(kBlocksSlot, size_t(bands) * blocksBytes);
  uint8_t* allRows = state.Working.Get(kRowsSlot, size_t(bands) * rowsBytes);
  uint8_t* copy = bands > 1 ? state.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize()) : nullptr;
  if (allBlocks == nullptr || allRows == nullptr || (bands > 1 && copy == nullptr)) return E_OUTOFMEMORY;
  if (copy != nullptr)
    ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
      std::memcpy(copy + static_cast<size_t>(first) * rowBytes, image.Row(first), static_cast<size_t>(end - first) * rowBytes);
    });
  const VectorUnit unit = state.VectorUnitToUse();
  ForEachBand(image.pool, height, [&](int64_t band, int64_t first, int64_t end) {
    uint8_t* const blocks = allBlocks + size_t(band) * blocksBytes;
    uint8_t* ext = allRows + size_t(band) * rowsBytes;
    uint8_t* other = ext + extendedBytes;
    uint8_t* forward = other + extendedBytes;
    uint8_t* ranked = forward + rowBytes;
    auto source = [&](int64_t y) -> const uint8_t* {
      return copy != nullptr ? copy + static_cast<size_t>(y) * rowBytes : image.Row(y);
    };

    RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
      uint8_t* current = blocks;                                          // block b, running backwards
      uint8_t* coming = blocks + static_cast<size_t>(block) * rowBytes;  // block b + 1, as it is ranked
      auto slot = [&](uint8_t* of, int64_t j) { return of + static_cast<size_t>(j) * rowBytes; };
      // Row t of the column line padded by sColumns identity rows at either end.
      auto rankRow = [&](int64_t t, uint8_t* out) {
        const int64_t y = t - sColumns;
        if (y < 0 || y >= height) {
          std::memset(out, Rank::kIdentity, rowBytes);
        } else {
          RankAlongRow<Rank>(source(y), width, sRows, ext, other, out);
        }
      };
      auto runBackwards = [&](uint8_t* of) {
        for (int64_t j = block - 2; j >= 0; --j) RankBytes<Rank>(slot(of, j), slot(of, j + 1), slot(of, j), rowBytes);
      };
      // Row y gets the rank of `a` and, when there is one, `b`, blended with
      // its old colours.
      auto finish = [&](int64_t y, const uint8_t* a, const uint8_t* b) {
        uint8_t* out = image.Row(y);
        if (blend.KeepsFiltered()) {
          // The rank itself is stored, from where it is.
          if (b != nullptr) RankBytes<Rank>(a, b, ranked, rowBytes);
          effects::StoreColours(b != nullptr ? ranked : a, out, static_cast<size_t>(width), image.useMask);
          return;
        }
        if (b != nullptr) {
          RankBytes<Rank>(a, b, ranked, rowBytes);
        } else {
          std::memcpy(ranked, a, rowBytes);
        }
        effects::StoreFiltered(out, ranked, out, static_cast<size_t>(width), blend, image.useMask);
      };
      for (int64_t j = 0; j < block; ++j) rankRow(first + j, slot(current, j));
      runBackwards(current);
      // In padded rows the window of row y is [y, y + 2s]: from y to the end of
      // its block, then the start of the next block up to y + 2s.
      for (int64_t y0 = first; y0 < end; y0 += block) {
        finish(y0, slot(current, 0), nullptr);
        for (int64_t j = 1; j < block && y0 + j < end; ++j) {
          uint8_t* entered = slot(coming, j - 1);
          rankRow(y0 + block + j - 1, entered);
          const uint8_t* running = entered;
          if (j >= 2) {
            RankBytes<Rank>(j == 2 ? slot(coming, 0) : forward, entered, forward, rowBytes);
            running = forward;
          }
          finish(y0 + j, slot(current, j), running);
        }
        if (y0 + block >= end) break;
        rankRow(y0 + 2 * block - 1, slot(coming, block - 1));
        runBackwards(coming);
        std::swap(current, coming);
      }
    });
  });
  return S_OK;
}

// ---------------------------------------------------------------------------
// Mosaic

// Each cell reads only its own pixels and writes only its own pixels, after
// reading them, so the cell colours come out the same as from a copy of the
// picture taken before the first write; no copy is made.
void Mosaic(const ImageView& image, int32_t s, bool simple) {
  const int64_t width = image.width;
  const int64_t height = image.height;
  // Bands of whole rows of cells.
  const int64_t cellRows = (height + s - 1) / s;
  ForEachBand(image.pool, cellRows, [&](int64_t firstCells, int64_t endCells) {
    for (int64_t y0 = firstCells * s; y0 < height && y0 < endCells * s; y0 += s) {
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
  });
}

// Size ≤ 1 gives radius 1, Size ≥ 255 gives 255.
int32_t RankRadius(LONG Size) { return std::clamp<int32_t>(Size, 1, kMaxRankRadius); }

}  // namespace

HRESULT VideoTransform::EffectMinimal(double Completeness, LONG Size) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    return RankFilter<Minimum>(state_, image, RankRadius(Size), p);
  });
}

HRESULT VideoTransform::EffectMaximal(double Completeness, LONG Size) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    if (effects::BlendKeepsSource(p)) return S_OK;
    return RankFilter<Maximum>(state_, image, RankRadius(Size), p);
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
