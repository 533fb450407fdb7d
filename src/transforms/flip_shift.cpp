// TransformFlip and TransformShift.
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/row_gather.h"
#include "transforms/transforms.h"

namespace vorlane {

// ---------------------------------------------------------------------------
// Flip: forward mapping.  Source line i (column, or row when vertical) goes to
// line trunc((n - 1 - i) * p + (1 - p) * i) of the n lines, so the picture
// squeezes toward the middle line, collapses into it at p = 0.5 and reopens
// mirrored.  Sources run rows ascending, pixels of a row ascending; where
// several land on one destination the last one wins.

namespace {

// The destination line of every source line, and for every destination line
// the last source line that lands on it (-1 where none does).
struct FlipLines {
  std::vector<int32_t> target;
  std::vector<int32_t> lastSource;
};

FlipLines MapFlipLines(int32_t n, double p) {
  FlipLines lines{std::vector<int32_t>(static_cast<size_t>(n)), std::vector<int32_t>(static_cast<size_t>(n), -1)};
  for (int32_t i = 0; i < n; ++i) {
    // A blend of two line numbers in 0 .. n - 1 with weights p and 1 - p stays
    // inside that range (NaN gives line 0).
    const int32_t t = Trunc(static_cast<double>(n - 1 - i) * p + (1 - p) * i);
    lines.target[static_cast<size_t>(i)] = t;
    lines.lastSource[static_cast<size_t>(t)] = i;
  }
  return lines;
}

}  // namespace

void FlipPicture(const ImageView& image, const uint8_t* scratch, double p, bool vertical) {
  const int32_t width = image.width, height = image.height;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const FlipLines lines = MapFlipLines(vertical ? height : width, p);

  if (!image.useMask) {
    // Every source pixel is copied, so each destination is the last source
    // that lands on it, or black; whole lines can be written directly, each
    // from the copy alone.
    ForEachBand(image.pool, height, [&](int64_t firstRow, int64_t endRow) {
      for (int32_t y = int32_t(firstRow); y < endRow; ++y) {
        uint8_t* out = image.Row(y);
        if (vertical) {
          const int32_t from = lines.lastSource[static_cast<size_t>(y)];
          if (from < 0) {
            std::memset(out, 0, rowBytes);
            continue;
          }
          const uint8_t* in = scratch + static_cast<size_t>(from) * rowBytes;
          for (int32_t x = 0; x < width; ++x)
            StorePixel(out + size_t(x) * kBytesPerPixel, LoadPixel(in + size_t(x) * kBytesPerPixel) & kColourBits);
        } else {
          const uint8_t* in = scratch + static_cast<size_t>(y) * rowBytes;
          for (int32_t x = 0; x < width; ++x) {
            const int32_t from = lines.lastSource[static_cast<size_t>(x)];
            StorePixel(out + size_t(x) * kBytesPerPixel, from < 0 ? 0 : LoadPixel(in + size_t(from) * kBytesPerPixel) & kColourBits);
          }
        }
      }
    });
    return;
  }

  // With the mask, protected sources are copied nowhere: map pixel by pixel
  // in the defined order onto the cleared picture.  A band of destination
  // rows takes, in that order, the sources that land in it: the same row
  // (horizontal), or the source rows whose target row lies in the band.
  ForEachBand(image.pool, height, [&](int64_t firstRow, int64_t endRow) {
    std::memset(image.Row(firstRow), 0, size_t(endRow - firstRow) * rowBytes);
    for (int32_t y = 0; y < height; ++y) {
      const int32_t to = vertical ? lines.target[static_cast<size_t>(y)] : y;
      if (to < firstRow || to >= endRow) continue;
      const uint8_t* in = scratch + static_cast<size_t>(y) * rowBytes;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* source = in + size_t(x) * kBytesPerPixel;
        if (source[kMaskByte] != 0) continue;
        uint8_t* target = vertical ? image.At(x, to) : image.At(lines.target[static_cast<size_t>(x)], y);
        StorePixel(target, LoadPixel(source) & kColourBits);
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Flip in place, without the mask.  Destination line d takes source line
// lastSource[d] (or black), so:
// - a horizontal flip works row by row: a row is read whole into a row buffer
//   and gathered back from it, or, where the column map is the plain reversal
//   (Completeness 1), reversed in place, two blocks of pixels from the two
//   ends at a time;
// - a vertical flip whose row map is the reversal swaps rows y and
//   height - 1 - y, and one whose map is the identity only clears MaskBytes.
// Other vertical maps need the picture's copy (FlipPicture).

namespace {

enum class LineMap { Identity, Reversal, Other };

LineMap KindOfMap(const std::vector<int32_t>& lastSource) {
  const int32_t n = static_cast<int32_t>(lastSource.size());
  bool identity = true, reversal = true;
  for (int32_t i = 0; i < n; ++i) {
    identity = identity && lastSource[size_t(i)] == i;
    reversal = reversal && lastSource[size_t(i)] == n - 1 - i;
  }
  return identity ? LineMap::Identity : (reversal ? LineMap::Reversal : LineMap::Other);
}

// Pixels as words, with a pointer type that may alias the picture's bytes.
using Word = uint32_t __attribute__((may_alias, aligned(1)));

// The loops every form shares; each form compiles them for its own
// instruction set (they melt into the form's function).
__attribute__((always_inline)) inline void ClearMaskBytesOf(Word* row, int32_t n) {
  for (int32_t x = 0; x < n; ++x) row[x] &= kColourBits;
}
__attribute__((always_inline)) inline void SwapRowsClearing(Word* __restrict a, Word* __restrict b, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t t = a[x];
    a[x] = b[x] & kColourBits;
    b[x] = t & kColourBits;
  }
}
// Pixels lo .. hi - 1 of a row reversed among themselves, MaskBytes cleared.
__attribute__((always_inline)) inline void ReverseRange(Word* row, int32_t lo, int32_t hi) {
  for (int32_t i = lo, j = hi - 1; i <= j; ++i, --j) {
    const uint32_t t = row[i];
    row[i] = row[j] & kColourBits;
    row[j] = t & kColourBits;
  }
}

void ClearMaskBytesPlain(Word* row, int32_t n) { ClearMaskBytesOf(row, n); }
void SwapRowsPlain(Word* a, Word* b, int32_t n) { SwapRowsClearing(a, b, n); }
void ReverseRowPlain(Word* row, int32_t n) { ReverseRange(row, 0, n); }

#if VORLANE_HAS_X86_VECTORS
VORLANE_TARGET_AVX2 void ClearMaskBytesAvx2(Word* row, int32_t n) { ClearMaskBytesOf(row, n); }
VORLANE_TARGET_AVX2 void SwapRowsAvx2(Word* a, Word* b, int32_t n) { SwapRowsClearing(a, b, n); }
VORLANE_TARGET_AVX2 void ReverseRowAvx2(Word* row, int32_t n) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(kColourBits));
  int32_t i = 0, j = n - 8;
  for (; i + 8 <= j; i += 8, j -= 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_and_si256(_mm256_permutevar8x32_epi32(b, reverse), colour));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), _mm256_and_si256(_mm256_permutevar8x32_epi32(a, reverse), colour));
  }
  ReverseRange(row, i, j + 8);
}

VORLANE_TARGET_AVX512 void ClearMaskBytesAvx512(Word* row, int32_t n) { ClearMaskBytesOf(row, n); }
VORLANE_TARGET_AVX512 void SwapRowsAvx512(Word* a, Word* b, int32_t n) { SwapRowsClearing(a, b, n); }
VORLANE_TARGET_AVX512 void ReverseRowAvx512(Word* row, int32_t n) {
  const __m512i reverse = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(kColourBits));
  int32_t i = 0, j = n - 16;
  for (; i + 16 <= j; i += 16, j -= 16) {
    const __m512i a = _mm512_loadu_si512(row + i);
    const __m512i b = _mm512_loadu_si512(row + j);
    _mm512_storeu_si512(row + i, _mm512_and_si512(_mm512_maskz_permutexvar_epi32(0xFFFF, reverse, b), colour));
    _mm512_storeu_si512(row + j, _mm512_and_si512(_mm512_maskz_permutexvar_epi32(0xFFFF, reverse, a), colour));
  }
  ReverseRange(row, i, j + 16);
}
#endif

struct FlipForm {
  void (*clearMaskBytes)(Word*, int32_t);
  void (*swapRows)(Word*, Word*, int32_t);
  void (*reverseRow)(Word*, int32_t);
};

constexpr FlipForm kFlipPlain{ClearMaskBytesPlain, SwapRowsPlain, ReverseRowPlain};
#if VORLANE_HAS_X86_VECTORS
constexpr FlipForm kFlipAvx2{ClearMaskBytesAvx2, SwapRowsAvx2, ReverseRowAvx2};
constexpr FlipForm kFlipAvx512{ClearMaskBytesAvx512, SwapRowsAvx512, ReverseRowAvx512};
#endif
constexpr VectorForms<const FlipForm*> kFlipForms{&kFlipPlain, VORLANE_X86_FORM(&kFlipAvx2),
                                                  VORLANE_X86_FORM(&kFlipAvx512)};

}  // namespace

bool FlipPictureInPlace(const ImageView& image, double p, bool vertical, VectorUnit vectors) {
  if (image.useMask) return false;
  const int32_t width = image.width, height = image.height;
  const FlipLines lines = MapFlipLines(vertical ? height : width, p);
  const LineMap kind = KindOfMap(lines.lastSource);
  if (vertical && kind == LineMap::Other) return false;
  const FlipForm form = *kFlipForms.For(vectors);
  auto row = [&](int64_t y) { return reinterpret_cast<Word*>(image.Row(y)); };

  // Every row, or pair of rows swapped, is worked on by itself.
  if (kind == LineMap::Identity) {
    ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
      for (int64_t y = first; y < end; ++y) form.clearMaskBytes(row(y), width);
    });
  } else if (vertical) {
    ForEachBand(image.pool, (int64_t{height} + 1) / 2, [&](int64_t first, int64_t end) {
      for (int64_t y = first; y < end; ++y) {
        const int64_t z = height - 1 - y;
        if (y == z) form.clearMaskBytes(row(y), width);
        else form.swapRows(row(y), row(z), width);
      }
    });
  } else if (kind == LineMap::Reversal) {
    ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
      for (int64_t y = first; y < end; ++y) form.reverseRow(row(y), width);
    });
  } else {
    ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
      std::vector<uint8_t> buffer(static_cast<size_t>(width) * kBytesPerPixel);
      for (int64_t y = first; y < end; ++y) {
        std::memcpy(buffer.data(), image.Row(y), buffer.size());
        GatherRowColours(image.Row(y), buffer.data(), width, lines.lastSource.data(), width, false, vectors);
      }
    });
  }
  return true;
}

HRESULT VideoTransform::TransformFlip(double Completeness, VARIANT_BOOL Vertical) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const bool vertical = IsTrue(Vertical);
    // The in-place forms read no copy, but the operation still holds the
    // copy's block (kept by the object from call to call) as every form of
    // it may need it: an object that cannot have it fails the same way
    // whatever the map.
    if (state_.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize()) == nullptr) return E_OUTOFMEMORY;
    if (FlipPictureInPlace(image, p, vertical, state_.VectorUnitToUse())) return S_OK;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    FlipPicture(image, scratch.data(), p, vertical);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Shift: in place, no second buffer.  Rows run from the top down when the
// source row lies below (dy <= 0) and from row 0 up otherwise; within a row
// columns run from the right when the source lies to the left (dx >= 0), so
// every source is read before it is overwritten.

namespace {

// Destination row `out` takes the colours of source row `in` moved right by
// dx (|dx| <= width); `in` may be `out` itself.
void ShiftRow(uint8_t* out, const uint8_t* in, int32_t width, int32_t dx) {
  if (dx >= 0) {
    for (int32_t x = width - 1; x >= dx; --x) {
      uint8_t* d = out + size_t(x) * kBytesPerPixel;
      StorePixel(d, (LoadPixel(d) & kMaskBits) | (LoadPixel(in + size_t(x - dx) * kBytesPerPixel) & kColourBits));
    }
    for (int32_t x = dx - 1; x >= 0; --x) {
      uint8_t* d = out + size_t(x) * kBytesPerPixel;
      StorePixel(d, LoadPixel(d) & kMaskBits);
    }
  } else {
    const int32_t inside = width + dx;  // columns whose source lies inside
    for (int32_t x = 0; x < inside; ++x) {
      uint8_t* d = out + size_t(x) * kBytesPerPixel;
      StorePixel(d, (LoadPixel(d) & kMaskBits) | (LoadPixel(in + size_t(x - dx) * kBytesPerPixel) & kColourBits));
    }
    for (int32_t x = inside; x < width; ++x) {
      uint8_t* d = out + size_t(x) * kBytesPerPixel;
      StorePixel(d, LoadPixel(d) & kMaskBits);
    }
  }
}

void BlackenRow(uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) StorePixel(out + size_t(x) * kBytesPerPixel, LoadPixel(out + size_t(x) * kBytesPerPixel) & kMaskBits);
}

}  // namespace

void ShiftPicture(const ImageView& image, int32_t dx, int32_t dy, uint8_t* spare) {
  const int32_t width = image.width, height = image.height;
  if (image.pool != nullptr && (dy == 0 || spare != nullptr)) {
    // In bands, which run at once, a row reads only itself (dy = 0) or the
    // copy of the picture in `spare`.
    const size_t rowBytes = size_t(width) * kBytesPerPixel;
    if (dy != 0)
      ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
        std::memcpy(spare + size_t(first) * rowBytes, image.Row(first), size_t(end - first) * rowBytes);
      });
    ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
      for (int64_t y = first; y < end; ++y) {
        const int64_t from = y + dy;
        if (from < 0 || from >= height) BlackenRow(image.Row(y), width);
        else ShiftRow(image.Row(y), dy == 0 ? image.Row(y) : spare + size_t(from) * rowBytes, width, dx);
      }
    });
    return;
  }
  auto one = [&](int32_t y) {
    const int64_t from = int64_t{y} + dy;
    if (from < 0 || from >= height) BlackenRow(image.Row(y), width);
    else ShiftRow(image.Row(y), image.Row(from), width, dx);
  };
  if (dy <= 0) {
    for (int32_t y = height - 1; y >= 0; --y) one(y);
  } else {
    for (int32_t y = 0; y < height; ++y) one(y);
  }
}

HRESULT VideoTransform::TransformShift(double Completeness, LONG X, LONG Y) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    int32_t dx = Trunc(X * p);
    int32_t dy = Trunc(Y * p);
    if (dx == 0 && dy == 0) return S_OK;
    // An offset of the picture's size or more already moves everything out;
    // clamping keeps x - dx and y + dy far from the 32-bit limits.
    dx = dx < -image.width ? -image.width : (dx > image.width ? image.width : dx);
    dy = dy < -image.height ? -image.height : (dy > image.height ? image.height : dy);
    // On several threads the rows are moved from a copy where one is had;
    // without one they move in place on this thread.
    uint8_t* spare = image.pool != nullptr && dy != 0 ? state_.Working.Get(WorkingBuffers::kScratchSlot, image.ByteSize())
                                                       : nullptr;
    ShiftPicture(image, dx, dy, spare);
    return S_OK;
  });
}

}  // namespace vorlane
