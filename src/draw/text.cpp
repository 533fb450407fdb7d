// DrawTextA: a text at a point, fading in with Completeness.
#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/bridge.h"
#include "draw/text_layout.h"

namespace vorlane {

HRESULT VideoTransform::DrawTextA(double Completeness, LONG Left, LONG Top, BSTR Text, IFontDisp* Font,
                                  LONG Color, LONG Alpha) {
  return Operate([&](const ImageView&) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const uint32_t argb = ColorToArgb(Color, Alpha, c);
    const ScreenContext screen;
    LOGFONTA logfont;
    // A font without the font interface: nothing drawn, the bridge still closes.
    if (!CreateTextFont(Font, screen.get(), &logfont)) return S_FALSE;
    const TextBlock block(bridge.Session(), logfont, Text);
    const float x = static_cast<float>(Left);
    const float y = static_cast<float>(Top);
    bridge.ForEachTile([&](const Canvas& canvas) { block.Draw(canvas, x, y, argb); });
    return S_OK;
  });
}

}  // namespace vorlane
