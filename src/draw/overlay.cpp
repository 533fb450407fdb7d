// DrawImage and DrawImagePtr: a second picture (the overlay) laid over the
// bound picture at a position counted from the top-left as displayed, with an
// optional transparent colour key and an opacity that Completeness scales.
// Computed on the pixel bytes, without the drawing library; the overlay array
// is read in place and never copied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/color_channels.h"

namespace vorlane {

namespace {

// Lays `overlay` over `image` with opacity `a`: every colour byte becomes
// trunc(overlay × a + picture × (1 − a)), keeping its low eight bits (a lies
// outside 0..1 for an Alpha outside 0..255).  The overlay's top row lands on
// displayed row `top`, its left column on column `left`; pixels that fall
// outside the picture are clipped one by one.  With `color` >= 0, overlay
// pixels of exactly that colour are transparent.  The picture's MaskBytes and
// the overlay's fourth bytes are not used.
void LayOverlay(const ImageView& image, const ArrayPicture& overlay, int32_t left, int32_t top,
                int32_t color, double a) {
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
  if ((endRow - firstRow) * (endColumn - firstColumn) >= kPairTableArea) {
    pairs.resize(256 * 256);
    for (int o = 0; o < 256; ++o)
      for (int d = 0; d < 256; ++d) pairs[static_cast<size_t>(o << 8 | d)] = blend(o, d);
  }
  const bool keyed = color >= 0;
  const ColorChannels key(color);

  for (int64_t y = firstRow; y < endRow; ++y) {
    const uint8_t* source = overlay.data + static_cast<size_t>(4 * (y * ow + firstColumn));
    uint8_t* target = image.At(left + firstColumn, base + y);
    for (int64_t x = firstColumn; x < endColumn; ++x, source += 4, target += 4) {
      if (keyed && source[kBlue] == key.channel[0] && source[kGreen] == key.channel[1] &&
          source[kRed] == key.channel[2])
        continue;
      if (!pairs.empty()) {
        for (int k = 0; k < 3; ++k) target[k] = pairs[static_cast<size_t>(source[k] << 8 | target[k])];
      } else {
        for (int k = 0; k < 3; ++k) target[k] = blend(source[k], target[k]);
      }
    }
  }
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
    LayOverlay(image, overlay, Left, Top, Color, a);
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
