// TransformRotate, TransformZoom and TransformResample.
#include <cmath>
#include <limits>
#include <random>

#include "reference.h"
#include "core/numeric.h"
#include "transforms/transforms.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

Picture Apply(const Picture& input, const std::function<HRESULT(IVideoTransform*)>& call) {
  return vorlane::test::Run(input, call);
}

Picture WithMaskBytes(Picture p, uint8_t value) {
  for (size_t i = 3; i < p.bytes.size(); i += 4) p.bytes[i] = value;
  return p;
}

TEST(TransformRotate, MatchesReference) {
  const struct { double p, angle; } cases[] = {
      {1, 22.5}, {0.5, 90}, {1, -45}, {0.8, 180}, {1, 360}, {1, -500}, {0.3, 1e300}, {1, kNaN},
      {kNaN, 30}, {1, 0.0011}, {1, 0.0005}, {0.0001, 5}, {2, 77.7}, {-1, 90}};
  uint32_t seed = 200;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    bool useMask = false;  // ignored by these transforms
    for (const auto& c : cases)
      ExpectCall(input, useMask = !useMask, [&](IVideoTransform* o) { return o->TransformRotate(c.p, c.angle); },
                 reference::Rotate(input, c.p, c.angle),
                 "rotate " + std::to_string(c.p) + " " + std::to_string(c.angle));
  }
}

TEST(TransformRotate, DefinedCases) {
  const Picture input = RandomPicture(40, 30, 3);
  for (auto [p, a] : {std::pair{1.0, 0.0005}, {0.0001, 5.0}, {1.0, 0.0}})
    EXPECT_PICTURE_EQ(Apply(input, [&](IVideoTransform* o) { return o->TransformRotate(p, a); }), input);

  // A full turn still resamples with the fit factor and clears the MaskBytes.
  const Picture full = Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, 360); });
  EXPECT_NE(full, input);
  EXPECT_EQ(full, WithMaskBytes(full, 0));
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, 500); }), full);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, -500); }),
                    Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, -360); }));
  // Completeness enters twice: half of 90 degrees turns by 22.5.
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformRotate(0.5, 90); }),
                    Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, 22.5); }));
}

TEST(TransformRotate, PositiveAngleTurnsClockwise) {
  // A white block right of the centre ends up below it (toward row 0).
  Picture input(41, 41);
  for (int y = 18; y <= 22; ++y)
    for (int x = 30; x <= 34; ++x) input.At(x, y)[0] = input.At(x, y)[1] = input.At(x, y)[2] = 255;
  const Picture turned = Apply(input, [](IVideoTransform* o) { return o->TransformRotate(1, 90); });
  EXPECT_GT(turned.At(20, 9)[0], 200);
  EXPECT_EQ(turned.At(20, 31)[0], 0);
  EXPECT_EQ(turned.At(31, 20)[0], 0);
}

TEST(TransformRotate, FitFactorOfTinyAndRightAngles) {
  // Tiny angles give the larger of (W - 1) / W and (H - 1) / H.
  EXPECT_EQ(RotationFitFactor(320, 240, 1e-9), 319.0 / 320);
  EXPECT_EQ(RotationFitFactor(240, 320, 1e-9), 319.0 / 320);
  // A quarter turn swaps the sides: the bounding box is 239 x 319.
  EXPECT_NEAR(RotationFitFactor(320, 240, 90 * kDegreesToRadians), 319.0 / 240, 1.0 / 240);
}

TEST(TransformZoom, MatchesReference) {
  const struct { double p; LONG zoom; } cases[] = {
      {1, 50}, {0.5, 100}, {1, 100}, {1, -50}, {0.37, -100}, {1, -100}, {1, 250}, {1, kMin},
      {1, kMax}, {0.0011, 7}, {0.0005, 50}, {1, 0}, {kNaN, 20}, {kNaN, -20}, {3, 1}, {1, -1}};
  uint32_t seed = 300;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    bool useMask = false;  // ignored by these transforms
    for (const auto& c : cases)
      ExpectCall(input, useMask = !useMask, [&](IVideoTransform* o) { return o->TransformZoom(c.p, c.zoom); },
                 reference::Zoom(input, c.p, c.zoom),
                 "zoom " + std::to_string(c.p) + " " + std::to_string(c.zoom));
  }
}

TEST(TransformZoom, DefinedCases) {
  const Picture input = RandomPicture(320, 240, 4);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformZoom(1, 0); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformZoom(0.0005, 50); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformZoom(1, 250); }),
                    Apply(input, [](IVideoTransform* o) { return o->TransformZoom(1, 100); }));
  // At -100 only the centre pixel's neighbourhood is sampled; the rest is
  // black and every MaskByte is kept.
  const Picture tiny = Apply(input, [](IVideoTransform* o) { return o->TransformZoom(1, -100); });
  size_t lit = 0;
  for (size_t i = 0; i < tiny.bytes.size(); i += 4) {
    EXPECT_EQ(tiny.bytes[i + 3], input.bytes[i + 3]);
    if (tiny.bytes[i] | tiny.bytes[i + 1] | tiny.bytes[i + 2]) ++lit;
  }
  EXPECT_LT(lit, 10u);
}

TEST(TransformResample, WrapEqualsTheLoops) {
  std::mt19937 rng(8);
  for (double period : {1.0, 2.0, 4.0, 319.0, 1919.0}) {
    std::uniform_real_distribution<double> spread(-period * 300, period * 300);
    for (int i = 0; i < 20000; ++i) {
      double v = spread(rng);
      if (i % 4 == 0) v = std::floor(v);                         // whole positions, multiples of the period
      if (i % 4 == 1) v = std::ldexp(spread(rng), -40 - i % 20);  // tiny, close to 0
      if (i % 8 == 2) v = std::floor(v / period) * period;
      double loop = v;
      while (loop < 0) loop += period;
      while (loop > period) loop -= period;
      ASSERT_EQ(WrapPosition(v, period), loop) << v << " period " << period;
    }
  }
  EXPECT_TRUE(std::isnan(WrapPosition(kNaN, 5)));
}

TEST(TransformResample, MatchesReference) {
  const struct { double p; LONG times; } cases[] = {
      {1, 2}, {1, 3}, {0.5, 4}, {0.73, 7}, {1, 100000}, {1, kMax}, {1, kMin}, {1, 0}, {0, 5},
      {1, 1}, {kNaN, 3}, {-2, 3}, {1, 5}};
  uint32_t seed = 400;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    bool useMask = false;  // ignored by these transforms
    for (const auto& c : cases)
      ExpectCall(input, useMask = !useMask, [&](IVideoTransform* o) { return o->TransformResample(c.p, c.times); },
                 reference::Resample(input, c.p, c.times),
                 "resample " + std::to_string(c.p) + " " + std::to_string(c.times));
  }
}

TEST(TransformResample, DefinedCases) {
  const Picture input = RandomPicture(320, 240, 5);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformResample(0, 5); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformResample(1, 1); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformResample(1, 100000); }),
                    Apply(input, [](IVideoTransform* o) { return o->TransformResample(1, 240); }));
  // Twice: one whole copy at half size in columns 80 to 239 and rows 60 to 179.
  const Picture twice = Apply(input, [](IVideoTransform* o) { return o->TransformResample(1, 2); });
  for (int y = 60; y < 180; ++y)
    for (int x = 80; x < 240; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(twice.At(x, y)[c], c < 3 ? input.At(2 * x - 160, 2 * y - 120)[c] : input.At(x, y)[c]);
}

}  // namespace
}  // namespace vorlane::test
