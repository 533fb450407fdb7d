// Every vector form of the effects (plain, AVX2, AVX-512, as far as this
// processor has them) against the plain form, byte for byte, on random
// pictures of odd sizes with random arguments and masks; and the plain form,
// forced on a processor that has more, against the reference.  One object
// runs every call of a size, so that its working buffers are reused from one
// effect and one size to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "vector_units.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

uint32_t FixedTick() { return 314159; }

struct FormCase {
  const char* name;
  // A call with random arguments, and the reference for it.
  std::function<std::pair<std::function<HRESULT(IVideoTransform*)>, std::function<Picture(const Picture&, bool)>>(
      std::mt19937&)>
      make;
};

double Completeness(std::mt19937& rng) {
  const double pool[] = {1.0, 1.0, 0.5, 0.25, 0.999, 0.001};
  if (rng() % 2 == 0) return pool[rng() % std::size(pool)];
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}
double Real(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
int32_t Whole(std::mt19937& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
// Half the time a level that makes a whole centre weight at Completeness 1
// or 0.5, where the 3 × 3 kernels work in integers, or a NaN or infinite one.
double Level(std::mt19937& rng) {
  const double pool[] = {0.0, 100.0, 50.0, 25.0, 75.0, 40.0, std::nan(""), 1e300, -1e300};
  if (rng() % 2 == 0) return pool[rng() % std::size(pool)];
  return Real(rng, -10, 120);
}

const FormCase kFormCases[] = {
    {"EffectBlur", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Level(rng);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectBlur(c, l); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Blur(in, m, c, l); })};
     }},
    {"EffectSharpen", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Level(rng);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectSharpen(c, l); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Sharpen(in, m, c, l); })};
     }},
    {"EffectGaussianBlur", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t s = Whole(rng, -2, 40);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectGaussianBlur(c, s); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::GaussianBlur(in, m, c, s); })};
     }},
    {"EffectMotionBlur", [](std::mt19937& rng) {
       // Angles near the rows and near the columns, so that both ways of summing run.
       const double c = Completeness(rng), g = rng() % 2 == 0 ? Real(rng, -30, 30) : Real(rng, 60, 120),
                    d = Real(rng, -5, 60);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectMotionBlur(c, g, d); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::MotionBlur(in, m, c, g, d); })};
     }},
    {"EffectEmboss", [](std::mt19937& rng) {
       const double c = Completeness(rng), g = Real(rng, -400, 400), d = Real(rng, -20, 60), a = Real(rng, -10, 150);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectEmboss(c, g, d, a); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Emboss(in, m, c, g, d, a); })};
     }},
    {"EffectMinimal", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t s = Whole(rng, 0, 12);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectMinimal(c, s); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Minimal(in, m, c, s); })};
     }},
    {"EffectMaximal", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t s = Whole(rng, 0, 12);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectMaximal(c, s); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Maximal(in, m, c, s); })};
     }},
    {"EffectNoise", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Real(rng, -10, 1200);
       const int16_t mono = rng() % 2 == 0 ? -1 : 0;
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectNoise(c, l, mono); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Noise(in, m, c, l, mono, FixedTick()); })};
     }},
    {"EffectDiffuse", [](std::mt19937& rng) {
       const double c = Completeness(rng), d = Real(rng, -2, 40);
       return std::pair{std::function<HRESULT(IVideoTransform*)>([=](IVideoTransform* o) { return o->EffectDiffuse(c, d); }),
                        std::function<Picture(const Picture&, bool)>([=](const Picture& in, bool m) { return reference::Diffuse(in, m, c, d, FixedTick()); })};
     }},
};

struct Size {
  int32_t width, height, trials;
};
const Size kFormSizes[] = {{2, 2, 8}, {3, 5, 8}, {17, 3, 6}, {67, 13, 6}, {129, 31, 4}, {2, 70, 4}, {333, 77, 2}};

// The picture after `call` on `object`, loaded with `input`, running `form`.
Picture RunForm(IVideoTransform* object, const Picture& input, bool useMask, VectorUnit form,
                const std::function<HRESULT(IVideoTransform*)>& call) {
  Load(object, input);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  Impl(object).State().VectorLimit = form;
  Impl(object).SetTickSource(&FixedTick);
  EXPECT_EQ(call(object), S_OK);
  return Fetch(object);
}

TEST(VectorForms, EveryFormEqualsThePlainFormAndThePlainFormEqualsTheReference) {
  for (const FormCase& effect : kFormCases) {
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(effect.name)));
    uint32_t pictureSeed = 500;
    for (const Size& size : kFormSizes) {
      ComPtr<IVideoTransform> object = NewTransform();
      for (int32_t t = 0; t < size.trials; ++t) {
        const auto [call, expected] = effect.make(rng);
        const bool useMask = rng() % 2 == 0;
        const Picture input = RandomPictureWithMask(size.width, size.height, pictureSeed++, 0.3);
        const Picture plain = RunForm(object.get(), input, useMask, VectorUnit::Plain, call);
        ASSERT_EQ(FirstDifference(plain, expected(input, useMask)), "")
            << effect.name << " plain form " << size.width << "x" << size.height << " trial " << t;
        for (VectorUnit form : VectorUnitsHere()) {
          if (form == VectorUnit::Plain) continue;
          ASSERT_EQ(FirstDifference(RunForm(object.get(), input, useMask, form, call), plain), "")
              << effect.name << " form " << static_cast<int>(form) << " " << size.width << "x" << size.height
              << " trial " << t;
        }
      }
    }
  }
}

// One object through pictures that grow, shrink and grow again, every effect
// in turn: the blocks it keeps are resized or reused, and every result equals
// that of a fresh object.
TEST(VectorForms, AnObjectKeepsGivingTheResultsOfAFreshOneAcrossSizesAndEffects) {
  const Size sizes[] = {{150, 90, 1}, {3, 2, 1}, {41, 7, 1}, {2, 33, 1}, {300, 170, 1}, {17, 17, 1}};
  std::mt19937 rng(2024);
  ComPtr<IVideoTransform> object = NewTransform();
  uint32_t pictureSeed = 900;
  for (const Size& size : sizes) {
    for (const FormCase& effect : kFormCases) {
      const auto [call, expected] = effect.make(rng);
      const bool useMask = rng() % 2 == 0;
      const Picture input = RandomPictureWithMask(size.width, size.height, pictureSeed++, 0.3);
      const Picture fresh = test::Run(input, [&](IVideoTransform* o) {
        Impl(o).SetTickSource(&FixedTick);
        return call(o);
      }, S_OK, useMask);
      ASSERT_EQ(FirstDifference(RunForm(object.get(), input, useMask, ProcessorVectorUnit(), call), fresh), "")
          << effect.name << " " << size.width << "x" << size.height;
    }
  }
}

}  // namespace
}  // namespace vorlane::test
