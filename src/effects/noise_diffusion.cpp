// Random displacement and noise: EffectNoise and EffectDiffuse.
//
// Both work in place on Pixels in scan order (rows from the bottom, columns
// from the left), so a later pixel sees what earlier pixels changed, and the
// draws follow that order exactly.  A protected pixel (UseMask on, MaskByte in
// Pixels non-zero) makes no draws.  MaskByte is never written.
#include <algorithm>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"
#include "effects/random_draws.h"

namespace vorlane {
namespace {

using effects::BlendTable;
using effects::ClampReal;
using effects::CountInRange;
using effects::RandomDraws;

constexpr int32_t kMaxNoiseAmplitude = 1000;
constexpr double kMaxDiffuseDistance = 255.0;

void Noise(const ImageView& image, int32_t amplitude, bool mono, uint32_t seed) {
  // The offset of every draw k: trunc((k × 0.002 − 1) × a).
  int32_t offset[RandomDraws::kDrawRange];
  for (uint32_t k = 0; k < RandomDraws::kDrawRange; ++k)
    offset[k] = Trunc((k * 0.002 - 1) * amplitude);
  auto shifted = [](uint8_t value, int32_t by) {
    return static_cast<uint8_t>(std::clamp<int32_t>(value + by, 0, 255));
  };
  RandomDraws draws(seed);
  uint8_t* px = image.pixels;
  const size_t count = image.PixelCount();
  for (size_t i = 0; i < count; ++i, px += kBytesPerPixel) {
    if (image.Protected(px)) continue;
    if (mono) {
      const int32_t by = offset[draws.Next()];
      px[kRed] = shifted(px[kRed], by);
      px[kGreen] = shifted(px[kGreen], by);
      px[kBlue] = shifted(px[kBlue], by);
    } else {
      const int32_t red = offset[draws.Next()];
      const int32_t green = offset[draws.Next()];
      const int32_t blue = offset[draws.Next()];
      px[kRed] = shifted(px[kRed], red);
      px[kGreen] = shifted(px[kGreen], green);
      px[kBlue] = shifted(px[kBlue], blue);
    }
  }
}

void Diffuse(const ImageView& image, double distance, double p, uint32_t seed) {
  const BlendTable blend(p);
  // The partner offset of every draw k: trunc((1 − k × 0.002) × D), the same
  // table for columns and rows.
  int32_t offset[RandomDraws::kDrawRange];
  for (uint32_t k = 0; k < RandomDraws::kDrawRange; ++k)
    offset[k] = Trunc((1 - k * 0.002) * distance);
  RandomDraws draws(seed);
  for (int64_t y = 0; y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) {
      uint8_t* own = image.At(x, y);
      if (image.Protected(own)) continue;
      const int64_t partnerX = x - offset[draws.Next()];  // the column is drawn first
      const int64_t partnerY = y - offset[draws.Next()];
      if (partnerX < 0 || partnerX >= image.width || partnerY < 0 || partnerY >= image.height)
        continue;
      uint8_t* partner = image.At(partnerX, partnerY);
      uint8_t ownNew[3];
      uint8_t partnerNew[3];
      for (int c = 0; c < 3; ++c) {
        // trunc(P × (1 − p) + Q × p) and trunc(P × p + Q × (1 − p)).
        ownNew[c] = blend(own[c], partner[c]);
        partnerNew[c] = blend(partner[c], own[c]);
      }
      for (int c = 0; c < 3; ++c) own[c] = ownNew[c];
      if (image.Protected(partner)) continue;
      for (int c = 0; c < 3; ++c) partner[c] = partnerNew[c];
    }
  }
}

// The seed of one call: the tick count now, from the object's source if a test
// put one in.
uint32_t Seed(VideoTransform::TickSource source) {
  return source != nullptr ? source() : effects::MillisecondTickCount();
}

}  // namespace

HRESULT VideoTransform::EffectNoise(double Completeness, double Level, VARIANT_BOOL Mono) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    // A NaN product passes the clamp and truncates to amplitude 0: every
    // offset is 0, so the picture stays as it was.
    if (effects::IsNaN(p * Level)) return S_OK;
    const int32_t amplitude = CountInRange(p * Level, 1, kMaxNoiseAmplitude);
    Noise(image, amplitude, IsTrue(Mono), Seed(tickSource_));
    return S_OK;
  });
}

HRESULT VideoTransform::EffectDiffuse(double Completeness, double Distance) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double distance = ClampReal(Distance, 1.0, kMaxDiffuseDistance);
    // Every exchange at p = 0 gives both pixels their own colours back.
    if (effects::BlendKeepsSource(p)) return S_OK;
    Diffuse(image, distance, p, Seed(tickSource_));
    return S_OK;
  });
}

}  // namespace vorlane
