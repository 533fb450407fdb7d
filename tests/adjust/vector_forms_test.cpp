// Every colour adjustment through the interface in every vector form this
// processor has (the object's VectorLimit lowered to each in turn) against
// the plain form, byte for byte, on random pictures of odd sizes with random
// arguments and masks; and the plain form, forced on a processor that has
// more, against the reference transcription.
#include <functional>
#include <random>
#include <string>

#include "compare.h"
#include "reference.h"
#include "vector_units.h"

namespace vorlane::test {
namespace {

namespace ref = reference;

double Completeness(std::mt19937& rng) {
  const double pool[] = {1.0, 0.0, 0.5, 0.999, 1e-9, 2.0, kNaN};
  if (rng() % 2 == 0) return pool[rng() % std::size(pool)];
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}
double Real(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
int32_t Whole(std::mt19937& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

// A call with random arguments and its reference.
struct Case {
  Call call;
  Reference reference;
};

const std::pair<const char*, std::function<Case(std::mt19937&)>> kAdjustments[] = {
    {"AdjustBrightness", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t l = Whole(rng, -300, 300);
       return Case{[=](IVideoTransform* o) { return o->AdjustBrightness(c, l); },
                   [=](Picture& p, bool m) { ref::Brightness(p, m, c, l); }};
     }},
    {"AdjustBrightnessEx", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t r = Whole(rng, -300, 300), g = Whole(rng, -300, 300), b = Whole(rng, -300, 300);
       return Case{[=](IVideoTransform* o) { return o->AdjustBrightnessEx(c, r, g, b); },
                   [=](Picture& p, bool m) { ref::BrightnessEx(p, m, c, r, g, b); }};
     }},
    {"AdjustContrast", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Real(rng, -120, 120);
       return Case{[=](IVideoTransform* o) { return o->AdjustContrast(c, l); },
                   [=](Picture& p, bool m) { ref::Contrast(p, m, c, l); }};
     }},
    {"AdjustGamma", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Real(rng, -120, 120);
       return Case{[=](IVideoTransform* o) { return o->AdjustGamma(c, l); },
                   [=](Picture& p, bool m) { ref::Gamma(p, m, c, l); }};
     }},
    {"AdjustEqualize", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       return Case{[=](IVideoTransform* o) { return o->AdjustEqualize(c); },
                   [=](Picture& p, bool m) { ref::Equalize(p, m, c); }};
     }},
    {"AdjustInvert", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       return Case{[=](IVideoTransform* o) { return o->AdjustInvert(c); },
                   [=](Picture& p, bool m) { ref::Invert(p, m, c); }};
     }},
    {"AdjustPosterize", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t l = Whole(rng, 0, 300);
       return Case{[=](IVideoTransform* o) { return o->AdjustPosterize(c, l); },
                   [=](Picture& p, bool m) { ref::Posterize(p, m, c, l); }};
     }},
    {"AdjustTemperature", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Real(rng, -120, 120);
       return Case{[=](IVideoTransform* o) { return o->AdjustTemperature(c, l); },
                   [=](Picture& p, bool m) { ref::Temperature(p, m, c, l); }};
     }},
    {"AdjustThreshold", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t l = Whole(rng, -10, 270);
       const int16_t gray = rng() % 2 == 0 ? -1 : 0;
       return Case{[=](IVideoTransform* o) { return o->AdjustThreshold(c, l, gray); },
                   [=](Picture& p, bool m) { ref::Threshold(p, m, c, l, gray); }};
     }},
    {"AdjustAutocontrast", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       return Case{[=](IVideoTransform* o) { return o->AdjustAutocontrast(c); },
                   [=](Picture& p, bool m) { ref::Autocontrast(p, m, c); }};
     }},
    {"AdjustAutolevels", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       return Case{[=](IVideoTransform* o) { return o->AdjustAutolevels(c); },
                   [=](Picture& p, bool m) { ref::Autolevels(p, m, c); }};
     }},
    {"AdjustGrayscale", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int16_t desaturate = rng() % 2 == 0 ? -1 : 0;
       return Case{[=](IVideoTransform* o) { return o->AdjustGrayscale(c, desaturate); },
                   [=](Picture& p, bool m) { ref::Grayscale(p, m, c, desaturate); }};
     }},
    {"AdjustColorize", [](std::mt19937& rng) {
       const double c = Completeness(rng);
       const int32_t r = Whole(rng, -300, 600), g = Whole(rng, -300, 600), b = Whole(rng, -300, 600);
       return Case{[=](IVideoTransform* o) { return o->AdjustColorize(c, r, g, b); },
                   [=](Picture& p, bool m) { ref::Colorize(p, m, c, r, g, b); }};
     }},
    {"AdjustHue", [](std::mt19937& rng) {
       const double c = Completeness(rng), a = rng() % 4 == 0 ? 0.0 : Real(rng, -400, 400);
       return Case{[=](IVideoTransform* o) { return o->AdjustHue(c, a); },
                   [=](Picture& p, bool m) { ref::Hue(p, m, c, a); }};
     }},
    {"AdjustSaturation", [](std::mt19937& rng) {
       const double c = Completeness(rng), l = Real(rng, -120, 120);
       return Case{[=](IVideoTransform* o) { return o->AdjustSaturation(c, l); },
                   [=](Picture& p, bool m) { ref::Saturation(p, m, c, l); }};
     }},
};

struct Size {
  int32_t width, height;
};
const Size kSizes[] = {{2, 2}, {3, 5}, {17, 3}, {67, 13}, {129, 31}, {2, 70}, {333, 7}};

// The picture after `call` on `object`, loaded with `input`, running `form`.
Picture RunForm(IVideoTransform* object, const Picture& input, bool useMask, VectorUnit form, const Call& call) {
  Load(object, input);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  Impl(object).State().VectorLimit = form;
  EXPECT_EQ(call(object), S_OK);
  return Fetch(object);
}

TEST(AdjustVectorForms, EveryFormEqualsThePlainFormAndThePlainFormEqualsTheReference) {
  for (const auto& [name, make] : kAdjustments) {
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(name)));
    uint32_t seed = 900;
    for (const Size& size : kSizes) {
      ComPtr<IVideoTransform> object = NewTransform();
      for (int trial = 0; trial < 4; ++trial) {
        const Case c = make(rng);
        const bool useMask = rng() % 2 == 0;
        const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
        const Picture plain = RunForm(object.get(), input, useMask, VectorUnit::Plain, c.call);
        Picture want = input;
        c.reference(want, useMask);
        ASSERT_EQ(FirstDifference(plain, want), "")
            << name << " plain form " << size.width << "x" << size.height << " trial " << trial;
        for (const VectorUnit form : VectorUnitsHere()) {
          if (form == VectorUnit::Plain) continue;
          ASSERT_EQ(FirstDifference(RunForm(object.get(), input, useMask, form, c.call), plain), "")
              << name << " " << Name(form) << " " << size.width << "x" << size.height << " trial " << trial;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::test
