// EffectNoise and EffectDiffuse: the generator, seeding from the tick count,
// and the properties of the two effects that hold whatever the draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <vector>

#include "effects/random_draws.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using effects::RandomDraws;

uint32_t TickA() { return 4242; }
uint32_t TickB() { return 4243; }

Picture RunSeeded(const Picture& input, VideoTransform::TickSource tick,
                  const std::function<HRESULT(IVideoTransform*)>& call, bool useMask = false) {
  return test::Run(input, [&](IVideoTransform* o) {
    Impl(o).SetTickSource(tick);
    return call(o);
  }, S_OK, useMask);
}

std::vector<uint32_t> Colours(const Picture& p) {
  std::vector<uint32_t> colours;
  for (size_t i = 0; i < p.bytes.size(); i += 4)
    colours.push_back(p.bytes[i] | (p.bytes[i + 1] << 8) | (p.bytes[i + 2] << 16));
  std::sort(colours.begin(), colours.end());
  return colours;
}

TEST(RandomDraws, EveryValueFrom0To999IsEquallyLikely) {
  RandomDraws draws(12345);
  std::vector<int> counts(1000, 0);
  constexpr int kDraws = 2000000;
  for (int i = 0; i < kDraws; ++i) {
    const uint32_t k = draws.Next();
    ASSERT_LT(k, 1000u);
    ++counts[k];
  }
  // Chi-square with 999 degrees of freedom: mean 999, standard deviation about 45.
  double chi = 0;
  for (int c : counts) chi += (c - 2000.0) * (c - 2000.0) / 2000.0;
  EXPECT_LT(chi, 999 + 6 * 45.0);
  EXPECT_GT(chi, 999 - 6 * 45.0);
}

TEST(RandomDraws, SameSeedSameDrawsOtherSeedOtherDraws) {
  RandomDraws a(7), b(7), c(8);
  int differing = 0;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.Next();
    EXPECT_EQ(x, b.Next());
    differing += x != c.Next();
  }
  EXPECT_GT(differing, 90);
}

TEST(RandomEffects, TwoCallsWithinOneTickGiveTheSameResult) {
  const Picture input = RandomPicture(31, 23, 3);
  const std::function<HRESULT(IVideoTransform*)> calls[] = {
      [](IVideoTransform* o) { return o->EffectNoise(0.6, 200, VARIANT_FALSE); },
      [](IVideoTransform* o) { return o->EffectNoise(0.6, 200, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->EffectDiffuse(0.8, 6); },
  };
  for (const auto& call : calls) {
    const Picture first = RunSeeded(input, &TickA, call);
    EXPECT_NE(FirstDifference(first, input), "");
    EXPECT_PICTURE_EQ(RunSeeded(input, &TickA, call), first);
    EXPECT_NE(FirstDifference(RunSeeded(input, &TickB, call), first), "");
  }
}

TEST(RandomEffects, TheSystemClockSeedsWhenNoSourceIsSet) {
  // Without a source of its own the object seeds from the monotonic clock.
  const Picture input = RandomPicture(16, 16, 4);
  const Picture out = test::Run(input, [](IVideoTransform* o) { return o->EffectNoise(1, 500, VARIANT_FALSE); });
  EXPECT_NE(FirstDifference(out, input), "");
}

TEST(EffectNoise, LargestAmplitudeDrivesMostChannelsToTheEnds) {
  const Picture input = RandomPicture(40, 30, 5);
  const Picture out = RunSeeded(input, &TickA, [](IVideoTransform* o) { return o->EffectNoise(1, 5000, 0); });
  int ends = 0, channels = 0;
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    ++channels;
    ends += out.bytes[i] == 0 || out.bytes[i] == 255;
  }
  EXPECT_GT(ends, channels * 8 / 10);  // about 87 % clamp at amplitude 1000
}

TEST(EffectNoise, AtCompletenessZeroAChannelOnlyDropsByOne) {
  Picture input = RandomPicture(64, 64, 6);
  for (size_t i = 0; i < input.bytes.size(); i += 16) input.bytes[i] = 0;  // some channels at 0
  for (double level : {0.0, -20.0, 1e300}) {
    const Picture out = RunSeeded(input, &TickB, [&](IVideoTransform* o) { return o->EffectNoise(0, level, 0); });
    int changed = 0;
    for (size_t i = 0; i < out.bytes.size(); ++i) {
      const int d = out.bytes[i] - input.bytes[i];
      ASSERT_TRUE(d == 0 || (d == -1 && i % 4 != 3)) << i;
      changed += d != 0;
    }
    EXPECT_LT(changed, 60);  // about one channel in a thousand
  }
}

TEST(EffectNoise, MonoKeepsGreyPixelsGrey) {
  Picture input(20, 20);
  for (size_t i = 0; i < input.bytes.size(); i += 4) input.bytes[i] = input.bytes[i + 1] = input.bytes[i + 2] = 128;
  auto greyPixels = [](const Picture& p) {
    int grey = 0;
    for (size_t i = 0; i < p.bytes.size(); i += 4) grey += p.bytes[i] == p.bytes[i + 1] && p.bytes[i + 1] == p.bytes[i + 2];
    return grey;
  };
  const Picture mono = RunSeeded(input, &TickA, [](IVideoTransform* o) { return o->EffectNoise(1, 100, -1); });
  EXPECT_EQ(greyPixels(mono), 400);
  EXPECT_NE(FirstDifference(mono, input), "");
  const Picture colour = RunSeeded(input, &TickA, [](IVideoTransform* o) { return o->EffectNoise(1, 100, 1); });
  EXPECT_LT(greyPixels(colour), 40);
}

TEST(EffectDiffuse, AtFullCompletenessOnlySwapsColours) {
  const Picture input = RandomPicture(37, 29, 8);
  for (double distance : {1.0, 3.0, 40.0, 255.0}) {
    const Picture out = RunSeeded(input, &TickA, [&](IVideoTransform* o) { return o->EffectDiffuse(1, distance); });
    EXPECT_NE(FirstDifference(out, input), "") << distance;
    EXPECT_EQ(Colours(out), Colours(input)) << distance;
    for (size_t i = 3; i < out.bytes.size(); i += 4) ASSERT_EQ(out.bytes[i], input.bytes[i]);
  }
}

TEST(EffectDiffuse, DistanceOneOrLessMovesAlmostNothing) {
  const Picture input = RandomPicture(50, 40, 9);
  for (double distance : {1.0, 0.0, -5.0}) {
    const Picture out = RunSeeded(input, &TickB, [&](IVideoTransform* o) { return o->EffectDiffuse(1, distance); });
    int moved = 0;
    for (size_t i = 0; i < out.bytes.size(); i += 4) moved += !std::equal(&out.bytes[i], &out.bytes[i] + 4, &input.bytes[i]);
    EXPECT_LT(moved, 40) << distance;  // an offset is 1 only for a draw of 0
  }
}

// A NaN distance passes the clamp and truncates to 0 like any other real:
// every partner is the pixel itself, so swapping or averaging leaves it.
TEST(EffectDiffuse, NaNDistanceTakesEachPixelAsItsOwnPartner) {
  const Picture input = RandomPicture(23, 17, 11);
  for (double completeness : {1.0, 0.5}) {
    const Picture out = RunSeeded(input, &TickA, [&](IVideoTransform* o) {
      return o->EffectDiffuse(completeness, std::numeric_limits<double>::quiet_NaN());
    });
    EXPECT_PICTURE_EQ(out, input);
  }
}

TEST(EffectDiffuse, LargeDistanceOnTwoByTwoLeavesMostPixels) {
  const Picture input = RandomPicture(2, 2, 10);
  int unchanged = 0;
  uint32_t (*ticks[])() = {&TickA, &TickB};
  for (auto tick : ticks) {
    const Picture out = RunSeeded(input, tick, [](IVideoTransform* o) { return o->EffectDiffuse(1, 255); });
    for (size_t i = 0; i < out.bytes.size(); i += 4) unchanged += std::equal(&out.bytes[i], &out.bytes[i] + 4, &input.bytes[i]);
  }
  EXPECT_GE(unchanged, 6);
}

}  // namespace
}  // namespace vorlane::test
