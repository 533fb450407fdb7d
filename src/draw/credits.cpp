// DrawCredits: a text that travels across the picture as Completeness runs
// from 0 to 1, with one of five timings and three placements.
#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/bridge.h"
#include "draw/credits.h"
#include "draw/text_layout.h"
#include "vorlane/members.h"

namespace vorlane {
namespace {

// The codes the motion below decodes, direction (5 right to left, 6 bottom to
// top) × 1000 + timing (1 to 5) × 100 + placement (0 to 2), are the member
// table's runs in that order.
constexpr bool CodesAreTheTables() {
  const auto codes = automation::CodesOf("DrawCredits");
  size_t i = 0;
  for (int32_t direction = 5; direction <= 6; ++direction)
    for (int32_t timing = 1; timing <= 5; ++timing, ++i) {
      const int32_t first = direction * 1000 + timing * 100;
      if (i >= codes.size() || codes[i].first != first || codes[i].last != first + 2) return false;
    }
  return i == codes.size();
}
static_assert(CodesAreTheTables(), "the credit rolls decode exactly the member table's codes");

}  // namespace

CreditsMotion ComputeCreditsMotion(LONG type, double c, LONG alpha, const TextBox& box, int32_t width,
                                   int32_t height) {
  CreditsMotion motion;
  motion.alpha = LowByte(alpha);
  const LONG direction = type / 1000;
  const LONG timing = (type / 100) % 10;
  const LONG placement = type % 100;
  if ((direction != 5 && direction != 6) || timing < 1 || timing > 5 || placement < 0 || placement > 2) {
    return motion;  // any other Type: still at the top-left corner
  }

  double p = c;
  switch (timing) {
    case 1: p = c; break;
    case 2: p = c < 0.25 ? 2 * c : c <= 0.75 ? 0.5 : (c - 0.75) * 2 + 0.5; break;
    case 3: p = c * 0.5; break;
    case 4:
      p = c <= 0.5 ? c : 0.5;
      if (c > 0.75) motion.alpha = LowByte(Trunc((1 - c) * alpha * 4.0));
      break;
    default:
      p = c < 0.5 ? 0.5 : c;
      if (c < 0.25) motion.alpha = LowByte(Trunc(alpha * c * 4.0));
      break;
  }

  const double W = width, H = height;
  const double bX = box.x, bY = box.y, bW = box.width, bH = box.height;
  double x = 0, y = 0;
  if (direction == 5) {
    x = (1 - p) * (W + 1) + p * (-(bX + bW) - 1);
    y = placement == 0 ? (H - 1) - bH : placement == 1 ? H * 0.5 - bH * 0.5 : 1;
  } else {
    y = (1 - p) * (H + 1) + p * (-(bY + bH) - 1);
    x = placement == 0 ? 1 : placement == 1 ? (W - 1) * 0.5 - bW * 0.5 : (W - 1) - bW - 1;
  }
  motion.x = static_cast<float>(x);
  motion.y = static_cast<float>(y);
  return motion;
}

HRESULT VideoTransform::DrawCredits(double Completeness, BSTR Text, IFontDisp* Font, LONG Color, LONG Alpha,
                                    LONG Type) {
  return Operate([&](const ImageView& image) {
    const double c = ClampCompleteness(Completeness);
    DrawingBridge bridge(state_);
    const ScreenContext screen;
    LOGFONTA logfont;
    if (!CreateTextFont(Font, screen.get(), &logfont)) return S_FALSE;
    const TextBlock block(bridge.Session(), logfont, Text);
    const CreditsMotion motion = ComputeCreditsMotion(Type, c, Alpha, block.Box(), image.width, image.height);
    const uint32_t argb = MakeArgb(motion.alpha, Color);
    bridge.ForEachTile([&](const Canvas& canvas) { block.Draw(canvas, motion.x, motion.y, argb); });
    return S_OK;
  });
}

}  // namespace vorlane
