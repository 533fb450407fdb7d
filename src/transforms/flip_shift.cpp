// TransformFlip and TransformShift.
#include <cstring>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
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
    // that lands on it, or black; whole lines can be written directly.
    for (int32_t y = 0; y < height; ++y) {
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
    return;
  }

  // With the mask, protected sources are copied nowhere: map pixel by pixel
  // in the defined order onto the cleared picture.
  std::memset(image.pixels, 0, image.ByteSize());
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = scratch + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* source = in + size_t(x) * kBytesPerPixel;
      if (source[kMaskByte] != 0) continue;
      uint8_t* target = vertical ? image.At(x, lines.target[static_cast<size_t>(y)])
                                 : image.At(lines.target[static_cast<size_t>(x)], y);
      StorePixel(target, LoadPixel(source) & kColourBits);
    }
  }
}

HRESULT VideoTransform::TransformFlip(double Completeness, VARIANT_BOOL Vertical) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    FlipPicture(image, scratch.data(), p, IsTrue(Vertical));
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

void ShiftPicture(const ImageView& image, int32_t dx, int32_t dy) {
  const int32_t width = image.width, height = image.height;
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
    ShiftPicture(image, dx, dy);
    return S_OK;
  });
}

}  // namespace vorlane
