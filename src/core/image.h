// The picture as operation kernels see it: plain memory, no platform types.
//
// Pixels are 4 bytes (blue, green, red, MaskByte), rows of `width` pixels with
// no padding, stored bottom-up: memory row 0 is the bottom row as displayed.
// Kernels count memory rows from the bottom; drawing coordinates count
// displayed rows from the top, and DisplayedToMemoryRow is the one place that
// turns one into the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlane {

class BandPool;  // core/bands.h

constexpr int kBytesPerPixel = 4;
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kMaskByte = 3;

struct ImageView {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool useMask = false;
  // The threads an operation may split its rows over (core/bands.h); null:
  // the calling thread alone.
  BandPool* pool = nullptr;

  size_t PixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  size_t ByteSize() const { return PixelCount() * kBytesPerPixel; }
  // First byte of memory row r (counted from the bottom).
  uint8_t* Row(int64_t r) const {
    return pixels + static_cast<size_t>(r) * static_cast<size_t>(width) * kBytesPerPixel;
  }
  uint8_t* At(int64_t x, int64_t r) const { return Row(r) + static_cast<size_t>(x) * kBytesPerPixel; }
  // Memory rows first .. last - 1 as a picture of their own, for one band:
  // no pool, so nothing inside splits again.
  ImageView Rows(int64_t first, int64_t last) const {
    return ImageView{Row(first), width, static_cast<int32_t>(last - first), useMask, nullptr};
  }
  // With UseMask on, a pixel whose MaskByte is non-zero keeps its colour.
  bool Protected(const uint8_t* pixel) const { return useMask && pixel[kMaskByte] != 0; }
};

// Displayed row y (0 = top) is memory row height - 1 - y.  64-bit so that
// coordinates anywhere in the 32-bit range map without overflow.
inline int64_t DisplayedToMemoryRow(int32_t height, int64_t y) { return int64_t{height} - 1 - y; }

using Lut = uint8_t[256];

// Replaces blue, green and red of every unprotected pixel by table[value].
// MaskByte is never written.  False (nothing changed) for a null table.
bool ApplyLut(const ImageView& image, const uint8_t* table);
// As ApplyLut with one table per channel: red, green, blue.
bool ApplyLut3(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
               const uint8_t* tableBlue);

}  // namespace vorlane
