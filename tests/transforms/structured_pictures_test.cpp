// The fast paths against the reference on pictures where rounding matters
// most: flat areas, where every bilinear sum lands next to a whole number,
// smooth ramps, and hard bands, with angles that put positions on whole
// numbers (right angles) as well as arbitrary ones.
#include <random>

#include "core/numeric.h"
#include "reference.h"
#include "transforms/transforms.h"

namespace vorlane::test {
namespace {

Picture Structured(int kind, int32_t w, int32_t h) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        uint8_t v = 0;
        switch (kind) {
          case 0: v = 200; break;                                             // flat
          case 1: v = static_cast<uint8_t>(x * 255 / (w - 1)); break;         // ramp across
          case 2: v = static_cast<uint8_t>((x + 2 * y + c) % 256); break;      // diagonal ramp
          default: v = ((x / 3 + y / 2) % 2) ? 255 : 17; break;              // bands
        }
        p.At(x, y)[c] = v;
      }
  return p;
}

TEST(TransformRotate, MatchesThePolarFormOnStructuredPictures) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> any(-360, 360);
  for (int kind = 0; kind < 4; ++kind)
    for (auto [w, h] : {std::pair{33, 17}, {64, 65}, {120, 90}, {2, 2}, {301, 3}}) {
      const Picture input = Structured(kind, w, h);
      for (double angle : {90.0, -90.0, 180.0, 270.0, 45.0, 360.0, 0.01, any(rng), any(rng), any(rng)}) {
        Picture fast(w, h), polar(w, h);
        const double theta = angle * kDegreesToRadians;
        RotatePicture(ImageView{fast.bytes.data(), w, h, false}, input.bytes.data(), theta);
        RotatePicturePolar(ImageView{polar.bytes.data(), w, h, false}, input.bytes.data(), theta);
        EXPECT_PICTURE_EQ(fast, polar) << "kind " << kind << " " << w << "x" << h << " angle " << angle;
      }
      ExpectCall(input, false, [](IVideoTransform* o) { return o->TransformRotate(1, 90); },
                 reference::Rotate(input, 1, 90), "rotate structured");
    }
}

TEST(StructuredPictures, ZoomResampleAndMirrorMatchTheReference) {
  for (int kind = 0; kind < 4; ++kind)
    for (auto [w, h] : {std::pair{33, 17}, {64, 65}, {2, 3}}) {
      const Picture input = Structured(kind, w, h);
      for (LONG zoom : {-50, -7, 13, 100})
        ExpectCall(input, false, [&](IVideoTransform* o) { return o->TransformZoom(0.9, zoom); },
                   reference::Zoom(input, 0.9, zoom), "zoom structured " + std::to_string(zoom));
      ExpectCall(input, false, [](IVideoTransform* o) { return o->TransformResample(0.7, 4); },
                 reference::Resample(input, 0.7, 4), "resample structured");
      for (LONG type : {8100, 8101, 8102, 8103})
        ExpectCall(input, false, [&](IVideoTransform* o) { return o->TransformMirror(1, 70, type); },
                   reference::Mirror(input, false, 1, 70, type), "mirror structured " + std::to_string(type));
    }
}

}  // namespace
}  // namespace vorlane::test
