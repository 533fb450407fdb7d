// The effects on small fixture pictures whose results are worked out by hand,
// the argument clamps, the mask rules and the status codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Call = std::function<HRESULT(IVideoTransform*)>;

// Every effect with ordinary arguments, for the status-code tests.
const std::vector<std::pair<const char*, Call>>& AllEffects() {
  static const std::vector<std::pair<const char*, Call>> effects = {
      {"EffectBlur", [](IVideoTransform* o) { return o->EffectBlur(1, 50); }},
      {"EffectSharpen", [](IVideoTransform* o) { return o->EffectSharpen(1, 50); }},
      {"EffectMosaic", [](IVideoTransform* o) { return o->EffectMosaic(1, 4, VARIANT_FALSE); }},
      {"EffectGaussianBlur", [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 3); }},
      {"EffectNoise", [](IVideoTransform* o) { return o->EffectNoise(1, 50, VARIANT_FALSE); }},
      {"EffectDiffuse", [](IVideoTransform* o) { return o->EffectDiffuse(1, 3); }},
      {"EffectMotionBlur", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 30, 5); }},
      {"EffectEmboss", [](IVideoTransform* o) { return o->EffectEmboss(1, 45, 3, 50); }},
      {"EffectMinimal", [](IVideoTransform* o) { return o->EffectMinimal(1, 2); }},
      {"EffectMaximal", [](IVideoTransform* o) { return o->EffectMaximal(1, 2); }},
  };
  return effects;
}

void SetColour(Picture& p, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
  p.At(x, y)[0] = b;
  p.At(x, y)[1] = g;
  p.At(x, y)[2] = r;
}

Picture Grey(int32_t w, int32_t h, uint8_t v) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) SetColour(p, x, y, v, v, v);
  return p;
}

TEST(EffectStatus, NoPictureOrThinPictureGivesSFalseAndChangesNothing) {
  for (const auto& [name, call] : AllEffects()) {
    ComPtr<IVideoTransform> empty = NewTransform();
    EXPECT_EQ(call(empty.get()), S_FALSE) << name << " without a picture";
    for (const auto& [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
      // A thin picture bound directly, as a host's own array would be.
      ComPtr<IVideoTransform> object = NewTransform();
      Picture thin = RandomPicture(w, h, 7);
      const Picture before = thin;
      ImageState& state = Impl(object.get()).State();
      state.Pixels = thin.bytes.data();
      state.Width = w;
      state.Height = h;
      state.ByteSize = w * h * 4;
      EXPECT_EQ(call(object.get()), S_FALSE) << name << " " << w << "x" << h;
      EXPECT_PICTURE_EQ(thin, before);
      EXPECT_EQ(state.ScratchCopy, nullptr);
      state.Pixels = nullptr;
      state.Width = state.Height = state.ByteSize = 0;
    }
  }
}

TEST(EffectStatus, TwoByTwoPictureRunsAndKeepsMaskBytes) {
  const Picture input = RandomPictureWithMask(2, 2, 11, 0.5);
  for (const auto& [name, call] : AllEffects()) {
    for (bool useMask : {false, true}) {
      const Picture out = test::Run(input, call, S_OK, useMask);
      for (size_t i = 3; i < out.bytes.size(); i += 4) EXPECT_EQ(out.bytes[i], input.bytes[i]) << name;
      if (!useMask || std::string(name) == "EffectGaussianBlur") continue;
      for (size_t i = 0; i < out.bytes.size(); i += 4) {
        if (input.bytes[i + 3] != 0) {
          EXPECT_TRUE(std::equal(&out.bytes[i], &out.bytes[i] + 4, &input.bytes[i])) << name;
        }
      }
    }
  }
}

// Pairs of calls that must give the same picture: clamps of the arguments.
struct SameResult {
  const char* what;
  Call call;
  Call same;
};

TEST(EffectArguments, ClampedArgumentsActAsTheirLimits) {
  const SameResult cases[] = {
      {"blur Level -5 as 0", [](IVideoTransform* o) { return o->EffectBlur(0.7, -5); },
       [](IVideoTransform* o) { return o->EffectBlur(0.7, 0); }},
      {"blur Level 300 as 100", [](IVideoTransform* o) { return o->EffectBlur(0.7, 300); },
       [](IVideoTransform* o) { return o->EffectBlur(0.7, 100); }},
      {"sharpen Level 300 as 100", [](IVideoTransform* o) { return o->EffectSharpen(1, 300); },
       [](IVideoTransform* o) { return o->EffectSharpen(1, 100); }},
      {"gaussian p 0 as radius 1", [](IVideoTransform* o) { return o->EffectGaussianBlur(0, 50); },
       [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 1); }},
      {"gaussian Size -9 as radius 1", [](IVideoTransform* o) { return o->EffectGaussianBlur(1, -9); },
       [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 1); }},
      {"gaussian Size 1000 as 255", [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 1000); },
       [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 255); }},
      {"minimal Size 0 as 1", [](IVideoTransform* o) { return o->EffectMinimal(1, 0); },
       [](IVideoTransform* o) { return o->EffectMinimal(1, 1); }},
      {"maximal Size -7 as 1", [](IVideoTransform* o) { return o->EffectMaximal(0.5, -7); },
       [](IVideoTransform* o) { return o->EffectMaximal(0.5, 1); }},
      {"maximal Size 1000 as 255", [](IVideoTransform* o) { return o->EffectMaximal(1, 1000); },
       [](IVideoTransform* o) { return o->EffectMaximal(1, 255); }},
      {"mosaic Simple 1 averages like 0", [](IVideoTransform* o) { return o->EffectMosaic(1, 3, 1); },
       [](IVideoTransform* o) { return o->EffectMosaic(1, 3, 0); }},
      {"emboss Amount above 100 as 100",
       [](IVideoTransform* o) { return o->EffectEmboss(1, 30, 4, 5000); },
       [](IVideoTransform* o) { return o->EffectEmboss(1, 30, 4, 100); }},
      {"motion blur Distance 1000 as 255",
       [](IVideoTransform* o) { return o->EffectMotionBlur(1, 10, 1000); },
       [](IVideoTransform* o) { return o->EffectMotionBlur(1, 10, 255); }},
  };
  const Picture input = RandomPicture(23, 17, 5);
  for (const SameResult& c : cases)
    EXPECT_EQ(FirstDifference(test::Run(input, c.call), test::Run(input, c.same)), "") << c.what;
}

TEST(EffectArguments, CallsThatLeaveThePictureUnchanged) {
  const std::pair<const char*, Call> cases[] = {
      {"blur at p 0", [](IVideoTransform* o) { return o->EffectBlur(0, 100); }},
      {"sharpen at p 0", [](IVideoTransform* o) { return o->EffectSharpen(0, 100); }},
      {"emboss at p 0", [](IVideoTransform* o) { return o->EffectEmboss(0, 45, 10, 100); }},
      {"minimal at p 0", [](IVideoTransform* o) { return o->EffectMinimal(0, 5); }},
      {"maximal at p 0", [](IVideoTransform* o) { return o->EffectMaximal(0, 5); }},
      {"mosaic at p 0", [](IVideoTransform* o) { return o->EffectMosaic(0, 50, VARIANT_FALSE); }},
      {"simple mosaic at p 0", [](IVideoTransform* o) { return o->EffectMosaic(0, 50, VARIANT_TRUE); }},
      {"mosaic at NaN p", [](IVideoTransform* o) { return o->EffectMosaic(kNaN, 50, VARIANT_FALSE); }},
      {"motion blur at p 0", [](IVideoTransform* o) { return o->EffectMotionBlur(0, 30, 100); }},
      {"motion blur Distance 0", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 30, 0); }},
      {"motion blur Distance -3", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 30, -3); }},
      {"motion blur Distance 0.5", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 30, 0.5); }},
      {"motion blur NaN Distance", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 30, kNaN); }},
      {"diffuse at p 0", [](IVideoTransform* o) { return o->EffectDiffuse(0, 20); }},
      // A NaN radius or amplitude truncates to 0: a one-pixel window, no offset.
      {"gaussian at NaN p", [](IVideoTransform* o) { return o->EffectGaussianBlur(kNaN, 40); }},
      {"noise at NaN p", [](IVideoTransform* o) { return o->EffectNoise(kNaN, 500, VARIANT_FALSE); }},
      {"noise at NaN Level", [](IVideoTransform* o) { return o->EffectNoise(1, kNaN, VARIANT_TRUE); }},
  };
  const Picture input = RandomPicture(19, 13, 9);
  for (const auto& [what, call] : cases) EXPECT_EQ(FirstDifference(test::Run(input, call), input), "") << what;
}

TEST(EffectSharpen, OfOnePixel) {
  Picture input(5, 5);
  SetColour(input, 2, 2, 200, 200, 200);
  Picture want(5, 5);
  SetColour(want, 2, 2, 255, 255, 255);  // 9 × 200 = 1800, clamped; neighbours −200 → 0
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectSharpen(1, 100); }), want);
}

TEST(EffectBlur, OfUniformPictureKeepsIt) {
  // (w × 90 + 8 × 90) / (w + 8) is 90 up to rounding; at L = 100 the kernel is
  // the plain mean.
  const Picture input = Grey(6, 4, 90);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectBlur(1, 100); }), input);
}

TEST(EffectMotionBlur, AlongTheRowAveragesTheNextTwoPixels) {
  Picture input(4, 2);
  const uint8_t row[4] = {30, 60, 90, 120};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) SetColour(input, x, y, row[x], row[x], 0);
  Picture want(4, 2);
  const uint8_t mean[4] = {60, 90, 110, 120};  // (90 + 120 + 120) / 3 = 110; the last repeats
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) SetColour(want, x, y, mean[x], mean[x], 0);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMotionBlur(1, 0, 3); }), want);
}

TEST(EffectMotionBlur, AtNinetyDegreesLooksUpwards) {
  // Row index grows upwards on the displayed picture.
  Picture input(2, 3);
  for (int32_t x = 0; x < 2; ++x) {
    SetColour(input, x, 0, 0, 0, 0);
    SetColour(input, x, 1, 100, 100, 100);
    SetColour(input, x, 2, 200, 200, 200);
  }
  Picture want(2, 3);
  for (int32_t x = 0; x < 2; ++x) {
    SetColour(want, x, 0, 50, 50, 50);
    SetColour(want, x, 1, 150, 150, 150);
    SetColour(want, x, 2, 200, 200, 200);
  }
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMotionBlur(1, 90, 2); }), want);
}

TEST(EffectEmboss, OfUniformPictureIsMidGreyExceptMasked) {
  Picture input = Grey(7, 5, 201);
  input.At(3, 2)[3] = 1;  // protected
  Picture want = Grey(7, 5, 127);
  SetColour(want, 3, 2, 201, 201, 201);
  want.At(3, 2)[3] = 1;
  for (double distance : {4.0, 1e300, -1e300, kNaN})
    for (double angle : {0.0, 45.0, kNaN, 1e300})
      EXPECT_PICTURE_EQ(test::Run(input, [&](IVideoTransform* o) { return o->EffectEmboss(1, angle, distance, 55); },
                            S_OK, true),
                        want);
}

TEST(EffectFixtures, MinimalAndMaximalOfOneWhitePixel) {
  Picture input(5, 5);
  SetColour(input, 2, 2, 255, 255, 255);
  Picture grown(5, 5);
  for (int32_t y = 1; y <= 3; ++y)
    for (int32_t x = 1; x <= 3; ++x) SetColour(grown, x, y, 255, 255, 255);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMinimal(1, 1); }), Picture(5, 5));
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMaximal(1, 1); }), grown);
}

TEST(EffectFixtures, RankChannelsAreRankedSeparately) {
  Picture input(2, 2);
  SetColour(input, 0, 0, 10, 200, 90);
  SetColour(input, 1, 0, 200, 10, 90);
  SetColour(input, 0, 1, 90, 90, 10);
  SetColour(input, 1, 1, 90, 90, 200);
  Picture low(2, 2), high(2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      SetColour(low, x, y, 10, 10, 10);
      SetColour(high, x, y, 200, 200, 200);
    }
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMinimal(1, 1); }), low);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMaximal(1, 300); }), high);
}

TEST(EffectMosaic, CellsStartAtTheBottomLeft) {
  // 10 × 6 with cells of 4: columns 0–3, 4–7, 8–9 and rows 0–3, 4–5.
  Picture input(10, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) SetColour(input, x, y, static_cast<uint8_t>(x * 10 + y), 0, 7);
  Picture averaged = input;
  Picture simple = input;
  const int32_t starts[3] = {0, 4, 8};
  for (int32_t cy : {0, 4})
    for (int32_t cx : starts) {
      const int32_t x1 = std::min(cx + 4, 10), y1 = std::min(cy + 4, 6);
      int sum = 0;
      for (int32_t y = cy; y < y1; ++y)
        for (int32_t x = cx; x < x1; ++x) sum += x * 10 + y;
      const uint8_t mean = static_cast<uint8_t>(sum / ((x1 - cx) * (y1 - cy)));
      for (int32_t y = cy; y < y1; ++y)
        for (int32_t x = cx; x < x1; ++x) {
          SetColour(averaged, x, y, mean, 0, 7);
          SetColour(simple, x, y, static_cast<uint8_t>(cx * 10 + cy), 0, 7);
        }
    }
  // The cell at column 8, row 4 is 2 × 2: (84 + 85 + 94 + 95) / 4 = 89.
  EXPECT_EQ(averaged.At(9, 5)[0], 89);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMosaic(1, 4, VARIANT_FALSE); }), averaged);
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMosaic(1, 4, VARIANT_TRUE); }), simple);
}

TEST(EffectMosaic, OfTwoByTwoIsOneCell) {
  Picture input(2, 2);
  SetColour(input, 0, 0, 0, 10, 20);
  SetColour(input, 1, 0, 1, 11, 21);
  SetColour(input, 0, 1, 2, 12, 22);
  SetColour(input, 1, 1, 4, 14, 24);
  Picture want(2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) SetColour(want, x, y, 1, 11, 21);  // 7 / 4, 47 / 4, 87 / 4
  EXPECT_PICTURE_EQ(test::Run(input, [](IVideoTransform* o) { return o->EffectMosaic(1, 2, VARIANT_FALSE); }), want);
}

TEST(EffectMask, MaskedPixelsKeepTheirColourButStillFeedTheirNeighbours) {
  // A bright protected pixel in the middle of a dark picture.
  Picture input(5, 5);
  SetColour(input, 2, 2, 250, 250, 250);
  input.At(2, 2)[3] = 255;
  const std::pair<const char*, Call> cases[] = {
      {"blur", [](IVideoTransform* o) { return o->EffectBlur(1, 100); }},
      {"maximal", [](IVideoTransform* o) { return o->EffectMaximal(1, 1); }},
      {"motion blur", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 0, 2); }},
      {"mosaic", [](IVideoTransform* o) { return o->EffectMosaic(1, 5, VARIANT_FALSE); }},
  };
  for (const auto& [what, call] : cases) {
    const Picture out = test::Run(input, call, S_OK, true);
    EXPECT_TRUE(std::equal(out.At(2, 2), out.At(2, 2) + 4, input.At(2, 2))) << what;
    EXPECT_GT(out.At(1, 2)[0], 0) << what << ": the left neighbour takes some of the bright pixel";
  }
}

TEST(EffectGaussianBlur, KeepsTheBlurOnlyWhereMaskByteIsSet) {
  Picture input = RandomPicture(9, 7, 21);
  for (size_t i = 3; i < input.bytes.size(); i += 4) input.bytes[i] = 0;
  input.At(4, 3)[3] = 1;
  input.At(5, 3)[3] = 255;
  const Call call = [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 2); };
  Picture blurred = test::Run(input, call);
  const Picture out = test::Run(input, call, S_OK, true);
  Picture want = input;
  for (int32_t x : {4, 5}) std::copy(blurred.At(x, 3), blurred.At(x, 3) + 3, want.At(x, 3));
  EXPECT_PICTURE_EQ(out, want);
  EXPECT_NE(FirstDifference(out, input), "");
}

}  // namespace
}  // namespace vorlane::test
