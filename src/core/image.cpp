#include "core/image.h"

namespace vorlane {

bool ApplyLut(const ImageView& image, const uint8_t* table) {
  if (table == nullptr) return false;
  return ApplyLut3(image, table, table, table);
}

bool ApplyLut3(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
               const uint8_t* tableBlue) {
  if (tableRed == nullptr || tableGreen == nullptr || tableBlue == nullptr) return false;
  uint8_t* p = image.pixels;
  const size_t count = image.PixelCount();
  if (image.useMask) {
    for (size_t i = 0; i < count; ++i, p += kBytesPerPixel) {
      if (p[kMaskByte] != 0) continue;
      p[kBlue] = tableBlue[p[kBlue]];
      p[kGreen] = tableGreen[p[kGreen]];
      p[kRed] = tableRed[p[kRed]];
    }
  } else {
    for (size_t i = 0; i < count; ++i, p += kBytesPerPixel) {
      p[kBlue] = tableBlue[p[kBlue]];
      p[kGreen] = tableGreen[p[kGreen]];
      p[kRed] = tableRed[p[kRed]];
    }
  }
  return true;
}

}  // namespace vorlane
