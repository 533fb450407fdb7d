// Every effect against its plain reference, byte for byte, on random pictures
// of many sizes (2 × 2, odd sizes, thin strips, one larger picture) with random
// and awkward arguments (negative, zero, huge, NaN, infinite), with and
// without UseMask.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "reference.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Arguments {
 public:
  explicit Arguments(uint32_t seed) : rng_(seed) {}

  double Completeness() { return Pick({0.0, 1.0, 0.5, 0.25, 0.999, -3.0, 7.0, kNaN}, 0.0, 1.0); }
  double Level() { return Pick({-5.0, 0.0, 1.0, 37.5, 100.0, 300.0, 1e300, -1e300, kNaN, kInf}, -50.0, 400.0); }
  double Angle() { return Pick({0.0, 45.0, 90.0, 180.0, 270.0, -30.0, 30.5, 1e300, kNaN, kInf}, -720.0, 720.0); }
  double Distance() {
    return Pick({0.0, 0.5, 1.0, 3.0, 10.0, 255.0, 1000.0, -7.0, 1e300, -1e300, kNaN}, -300.0, 300.0);
  }
  int32_t Size(int32_t largest) {
    const int32_t pool[] = {std::numeric_limits<int32_t>::min(), -5, 0, 1, 2, 3, 7, 50, 255, 256,
                            1000, std::numeric_limits<int32_t>::max()};
    int32_t v;
    if (rng_() % 3 == 0) {
      v = static_cast<int32_t>(rng_() % 300) - 10;
    } else {
      v = pool[rng_() % std::size(pool)];
    }
    return v > largest ? largest : v;
  }
  int16_t Boolean() {
    const int16_t pool[] = {-1, 0, 1, 2};
    return pool[rng_() % 4];
  }
  uint32_t Seed() { return static_cast<uint32_t>(rng_()); }
  bool Mask() { return rng_() % 2 == 0; }

 private:
  double Pick(std::initializer_list<double> pool, double lo, double hi) {
    if (rng_() % 3 == 0) return std::uniform_real_distribution<double>(lo, hi)(rng_);
    return pool.begin()[rng_() % pool.size()];
  }
  std::mt19937 rng_;
};

struct Trial {
  std::string arguments;  // for the failure message
  std::function<HRESULT(IVideoTransform*)> call;
  std::function<Picture(const Picture&, bool)> expected;
  uint32_t tick = 0;  // the tick count the random effects are seeded with
};

// Makes one trial for a picture of `area` pixels with random arguments; the
// largest Size is limited on large pictures where the reference is slow.
using TrialMaker = std::function<Trial(Arguments&, int64_t area)>;

template <class... T>
std::string Describe(const T&... values) {
  std::ostringstream out;
  ((out << values << ' '), ...);
  return out.str();
}

struct EffectCase {
  const char* name;
  TrialMaker make;
};
void PrintTo(const EffectCase& effect, std::ostream* os) { *os << effect.name; }

const EffectCase kCases[] = {
    {"EffectBlur",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), l = a.Level();
       return Trial{Describe(c, l), [=](IVideoTransform* o) { return o->EffectBlur(c, l); },
                    [=](const Picture& in, bool m) { return reference::Blur(in, m, c, l); }};
     }},
    {"EffectSharpen",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), l = a.Level();
       return Trial{Describe(c, l), [=](IVideoTransform* o) { return o->EffectSharpen(c, l); },
                    [=](const Picture& in, bool m) { return reference::Sharpen(in, m, c, l); }};
     }},
    {"EffectGaussianBlur",
     [](Arguments& a, int64_t area) {
       const double c = a.Completeness();
       const int32_t s = a.Size(area > 5000 ? 40 : std::numeric_limits<int32_t>::max());
       return Trial{Describe(c, s), [=](IVideoTransform* o) { return o->EffectGaussianBlur(c, s); },
                    [=](const Picture& in, bool m) { return reference::GaussianBlur(in, m, c, s); }};
     }},
    {"EffectMotionBlur",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), g = a.Angle(), d = a.Distance();
       return Trial{Describe(c, g, d), [=](IVideoTransform* o) { return o->EffectMotionBlur(c, g, d); },
                    [=](const Picture& in, bool m) { return reference::MotionBlur(in, m, c, g, d); }};
     }},
    {"EffectEmboss",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), g = a.Angle(), d = a.Distance(), l = a.Level();
       return Trial{Describe(c, g, d, l), [=](IVideoTransform* o) { return o->EffectEmboss(c, g, d, l); },
                    [=](const Picture& in, bool m) { return reference::Emboss(in, m, c, g, d, l); }};
     }},
    {"EffectMinimal",
     [](Arguments& a, int64_t area) {
       const double c = a.Completeness();
       const int32_t s = a.Size(area > 5000 ? 6 : std::numeric_limits<int32_t>::max());
       return Trial{Describe(c, s), [=](IVideoTransform* o) { return o->EffectMinimal(c, s); },
                    [=](const Picture& in, bool m) { return reference::Minimal(in, m, c, s); }};
     }},
    {"EffectMaximal",
     [](Arguments& a, int64_t area) {
       const double c = a.Completeness();
       const int32_t s = a.Size(area > 5000 ? 6 : std::numeric_limits<int32_t>::max());
       return Trial{Describe(c, s), [=](IVideoTransform* o) { return o->EffectMaximal(c, s); },
                    [=](const Picture& in, bool m) { return reference::Maximal(in, m, c, s); }};
     }},
    {"EffectMosaic",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness();
       const int32_t s = a.Size(std::numeric_limits<int32_t>::max());
       const int16_t b = a.Boolean();
       return Trial{Describe(c, s, b), [=](IVideoTransform* o) { return o->EffectMosaic(c, s, b); },
                    [=](const Picture& in, bool m) { return reference::Mosaic(in, m, c, s, b); }};
     }},
    {"EffectNoise",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), l = a.Level() * 10;
       const int16_t b = a.Boolean();
       const uint32_t tick = a.Seed();
       return Trial{Describe(c, l, b, "tick", tick),
                    [=](IVideoTransform* o) { return o->EffectNoise(c, l, b); },
                    [=](const Picture& in, bool m) { return reference::Noise(in, m, c, l, b, tick); }, tick};
     }},
    {"EffectDiffuse",
     [](Arguments& a, int64_t) {
       const double c = a.Completeness(), d = a.Distance();
       const uint32_t tick = a.Seed();
       return Trial{Describe(c, d, "tick", tick), [=](IVideoTransform* o) { return o->EffectDiffuse(c, d); },
                    [=](const Picture& in, bool m) { return reference::Diffuse(in, m, c, d, tick); }, tick};
     }},
};

// The tick that the random effects of the running trial are seeded with.  A
// tick source is a plain function, so the trial's tick lives here.
thread_local uint32_t trialTick = 0;
uint32_t TrialTick() { return trialTick; }

struct PictureSize {
  int32_t width, height, trials;
};
const PictureSize kSizes[] = {{2, 2, 60}, {3, 2, 40}, {2, 5, 40}, {5, 7, 40}, {13, 11, 30},
                              {31, 17, 20}, {64, 3, 16}, {3, 64, 16}, {47, 2, 12}, {9, 41, 12},
                              {200, 150, 4}};

class ReferenceComparison : public ::testing::TestWithParam<EffectCase> {};

TEST_P(ReferenceComparison, EqualsReferenceByteForByte) {
  const EffectCase& effect = GetParam();
  Arguments arguments(std::hash<std::string>{}(effect.name) & 0xFFFFFFFFu);
  uint32_t pictureSeed = 1;
  for (const PictureSize& size : kSizes) {
    for (int32_t t = 0; t < size.trials; ++t) {
      const Trial trial = effect.make(arguments, int64_t{size.width} * size.height);
      const bool useMask = arguments.Mask();
      // Random MaskBytes in every picture: with UseMask off they must make no
      // difference, and MaskByte must come out unchanged either way.
      const Picture input = RandomPictureWithMask(size.width, size.height, pictureSeed++, 0.3);
      trialTick = trial.tick;
      const Picture got = test::Run(input, [&](IVideoTransform* o) {
        Impl(o).SetTickSource(&TrialTick);
        return trial.call(o);
      }, S_OK, useMask);
      const Picture want = trial.expected(input, useMask);
      EXPECT_EQ(FirstDifference(got, want), std::string())
          << effect.name << " " << size.width << "x" << size.height << " mask " << useMask
          << " arguments " << trial.arguments;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, ReferenceComparison, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

// Blur and sharpen evaluate their kernel into a table once the picture is
// larger than the table; the same comparison on pictures of that size.
TEST(ReferenceComparisonLarge, BlurAndSharpenOnLargePictures) {
  Arguments arguments(77);
  for (int trial = 0; trial < 3; ++trial) {
    const double c = arguments.Completeness(), l = arguments.Level();
    const bool useMask = arguments.Mask();
    const Picture input = RandomPictureWithMask(601, 449, 900 + trial, 0.3);
    EXPECT_EQ(FirstDifference(test::Run(input, [&](IVideoTransform* o) { return o->EffectBlur(c, l); }, S_OK, useMask),
                              reference::Blur(input, useMask, c, l)),
              "")
        << "blur " << c << " " << l;
    EXPECT_EQ(FirstDifference(test::Run(input, [&](IVideoTransform* o) { return o->EffectSharpen(c, l); }, S_OK, useMask),
                              reference::Sharpen(input, useMask, c, l)),
              "")
        << "sharpen " << c << " " << l;
  }
}

}  // namespace
}  // namespace vorlane::test
