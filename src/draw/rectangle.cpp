// DrawRectangle: the component's own rasteriser on the pixel bytes (no
// drawing library).  Each painted colour byte becomes the low 8 bits of
// trunc(old x (1 - a) + a x channel); the result depends only on the old byte
// and the channel, so the blend is a 256-entry table per channel
// (ChannelTables::Blend).  MaskByte is kept.
#include <algorithm>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/color_channels.h"
#include "draw/pixel_runs.h"

namespace vorlane {

HRESULT VideoTransform::DrawRectangle(double Completeness, LONG Left, LONG Top, LONG Right, LONG Bottom,
                                      LONG Color, LONG Alpha, VARIANT_BOOL Solid) {
  return Operate([&](const ImageView& image) {
    const double c = ClampCompleteness(Completeness);
    const double a = Alpha * c * kOneOver255;
    const ChannelTables tables = ChannelTables::Blend(a, Color);
    const VectorUnit form = state_.VectorUnitToUse();
    auto paint = [&](uint8_t* pixel, int64_t count) { LookUpRun(pixel, pixel, count, tables, form); };

    const bool filled = IsTrue(Solid);
    if (!filled && Solid != 0) return S_OK;  // neither filled nor outlined: nothing painted

    // Half-open rectangle x0 <= x < x1, y0 <= y < y1, clipped to the picture
    // in 64 bits before any loop.
    const int64_t x0 = std::min(Left, Right), x1 = std::max(Left, Right);
    const int64_t y0 = std::min(Top, Bottom), y1 = std::max(Top, Bottom);
    const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x1, image.width);
    const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y1, image.height);
    if (cx0 >= cx1 || cy0 >= cy1) return S_OK;

    for (int64_t y = cy0; y < cy1; ++y) {
      uint8_t* row = image.Row(DisplayedToMemoryRow(image.height, y));
      if (filled || y == y0 || y == y1 - 1) {
        paint(row + cx0 * kBytesPerPixel, cx1 - cx0);
        continue;
      }
      // Outline: only the left and right columns, where they are inside.
      if (x0 >= cx0) paint(row + x0 * kBytesPerPixel, 1);
      if (x1 - 1 != x0 && x1 - 1 < cx1) paint(row + (x1 - 1) * kBytesPerPixel, 1);
    }
    return S_OK;
  });
}

}  // namespace vorlane
