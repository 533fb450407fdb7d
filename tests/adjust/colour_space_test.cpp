// Colour-space adjustments: gray levels, colorize, hue and saturation, from
// hand-computed cases, against their reference transcriptions, and the vector
// kernels against the plain ones on every colour.
#include "adjust/colour_space.h"
#include "adjust/hsl.h"
#include "compare.h"
#include "reference.h"
#include "vector_units.h"

namespace vorlane::test {
namespace {

namespace ref = reference;

// One pixel per (R, G, B) triple, the rest of a 2 x 2 picture black.
Picture Pixels(std::initializer_list<std::array<int, 3>> rgb) {
  Picture p(static_cast<int32_t>(rgb.size()) < 2 ? 2 : static_cast<int32_t>(rgb.size()), 2);
  int n = 0;
  for (const auto& c : rgb) {
    p.bytes[n * 4] = static_cast<uint8_t>(c[2]);
    p.bytes[n * 4 + 1] = static_cast<uint8_t>(c[1]);
    p.bytes[n * 4 + 2] = static_cast<uint8_t>(c[0]);
    ++n;
  }
  return p;
}
std::array<int, 3> RgbAt(const Picture& p, int n) {
  return {p.bytes[n * 4 + 2], p.bytes[n * 4 + 1], p.bytes[n * 4]};
}

TEST(ColourSpace, SinglePrecisionConstants) {
  EXPECT_EQ(adjust::kByteToUnit, 0.003921568859368563f);
  EXPECT_EQ(static_cast<double>(adjust::kByteToUnit), 0.003921568859368563);
  EXPECT_EQ(adjust::kSixtieth, 0.016666668f);
}

TEST(ColourSpace, GrayLevels) {
  const struct { int r, g, b, luminance, lightness; } cases[] = {
      {255, 255, 255, 255, 255}, {255, 0, 0, 76, 127}, {0, 255, 0, 150, 127}, {0, 0, 255, 28, 127},
      {1, 1, 1, 0, 1},           {3, 3, 3, 3, 3},      {128, 128, 128, 127, 128}, {10, 20, 31, 18, 20}};
  for (const auto& c : cases) {
    EXPECT_EQ(adjust::Luminance(c.r, c.g, c.b), c.luminance) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(adjust::Lightness(c.r, c.g, c.b), c.lightness) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(ColourSpace, HandComputedPixels) {
  const struct {
    const char* what;
    Call call;
    std::array<int, 3> in, out;
  } cases[] = {
      {"Grayscale luminance", [](IVideoTransform* o) { return o->AdjustGrayscale(1, VARIANT_FALSE); }, {0, 0, 255}, {28, 28, 28}},
      {"Grayscale lightness", [](IVideoTransform* o) { return o->AdjustGrayscale(1, VARIANT_TRUE); }, {0, 0, 255}, {127, 127, 127}},
      {"Grayscale Desaturate 1 is false", [](IVideoTransform* o) { return o->AdjustGrayscale(1, 1); }, {0, 0, 255}, {28, 28, 28}},
      {"Grayscale half way", [](IVideoTransform* o) { return o->AdjustGrayscale(0.5, VARIANT_FALSE); }, {0, 0, 255}, {14, 14, 141}},
      {"Colorize white", [](IVideoTransform* o) { return o->AdjustColorize(1, 200, 100, 0); }, {255, 255, 255}, {200, 100, 0}},
      {"Colorize luminance 128", [](IVideoTransform* o) { return o->AdjustColorize(1, 200, 100, 0); }, {130, 128, 126}, {100, 50, 0}},
      {"Colorize black", [](IVideoTransform* o) { return o->AdjustColorize(1, 200, 100, 0); }, {0, 0, 0}, {0, 0, 0}},
      {"Colorize red 256 wraps", [](IVideoTransform* o) { return o->AdjustColorize(1, 256, 0, 0); }, {255, 255, 255}, {0, 0, 0}},
      {"Colorize negative", [](IVideoTransform* o) { return o->AdjustColorize(1, -1, 0, 0); }, {255, 255, 255}, {255, 0, 0}},
      {"Hue 120: red to green", [](IVideoTransform* o) { return o->AdjustHue(1, 120); }, {255, 0, 0}, {0, 255, 0}},
      {"Hue 120: green to blue", [](IVideoTransform* o) { return o->AdjustHue(1, 120); }, {0, 255, 0}, {0, 0, 255}},
      {"Hue 500 acts as 360", [](IVideoTransform* o) { return o->AdjustHue(1, 500); }, {255, 0, 0}, {255, 0, 0}},
      {"Hue keeps gray", [](IVideoTransform* o) { return o->AdjustHue(1, 77); }, {90, 90, 90}, {90, 90, 90}},
      {"Saturation -100 is gray", [](IVideoTransform* o) { return o->AdjustSaturation(1, -100); }, {255, 0, 0}, {127, 127, 127}},
      {"Saturation -250 acts as -100", [](IVideoTransform* o) { return o->AdjustSaturation(1, -250); }, {200, 40, 90}, {120, 120, 120}},
      {"Saturation keeps gray", [](IVideoTransform* o) { return o->AdjustSaturation(1, 80); }, {90, 90, 90}, {90, 90, 90}},
      // A negative hue times 60 is stored as a float first and 360 is added to
      // that stored value; adding 360 to the unrounded product would give a
      // channel one step lower in both cases.
      {"Hue 120 of a negative hue", [](IVideoTransform* o) { return o->AdjustHue(1, 120); }, {7, 0, 6}, {6, 7, 0}},
      {"Saturation 0 of a negative hue", [](IVideoTransform* o) { return o->AdjustSaturation(1, 0); }, {7, 0, 6}, {7, 0, 6}},
  };
  for (const auto& c : cases) {
    const Picture out = vorlane::test::Run(Pixels({c.in}), c.call);
    EXPECT_EQ(RgbAt(out, 0), c.out) << c.what;
  }
}

// p = 0 is the identity for gray, colorize and hue; saturation at p = 0 or
// level 0 still passes every pixel through the conversion and the final
// truncation, which can lower a channel by one step but never more.
TEST(ColourSpace, IdentityAtZero) {
  const Picture input = RandomPicture(19, 13, 4);
  const std::vector<Call> identities = {
      [](IVideoTransform* o) { return o->AdjustGrayscale(0, VARIANT_FALSE); },
      [](IVideoTransform* o) { return o->AdjustGrayscale(-1, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->AdjustColorize(0, 255, 9, 1000); },
      [](IVideoTransform* o) { return o->AdjustHue(0, 200); },
      [](IVideoTransform* o) { return o->AdjustHue(-3, -50); },
  };
  for (size_t i = 0; i < identities.size(); ++i) EXPECT_PICTURE_EQ(vorlane::test::Run(input, identities[i]), input) << i;
  for (const Call& call : {Call([](IVideoTransform* o) { return o->AdjustSaturation(0, 70); }),
                           Call([](IVideoTransform* o) { return o->AdjustSaturation(1, 0); })}) {
    const Picture out = vorlane::test::Run(input, call);
    for (size_t i = 0; i < input.bytes.size(); ++i) {
      const int drop = input.bytes[i] - out.bytes[i];
      EXPECT_TRUE(i % 4 == 3 ? drop == 0 : (drop == 0 || drop == 1)) << i << ": " << drop;
    }
  }
}

TEST(ColourSpace, NaNCompletenessZeroesTheBlends) {
  const Picture input = RandomPicture(5, 3, 9);
  for (const Call& call : {Call([](IVideoTransform* o) { return o->AdjustGrayscale(kNaN, VARIANT_TRUE); }),
                           Call([](IVideoTransform* o) { return o->AdjustColorize(kNaN, 1, 2, 3); }),
                           Call([](IVideoTransform* o) { return o->AdjustHue(kNaN, 30); })}) {
    const Picture out = vorlane::test::Run(input, call);
    for (size_t i = 0; i < out.bytes.size(); ++i) EXPECT_EQ(out.bytes[i], i % 4 == 3 ? input.bytes[i] : 0) << i;
  }
}

TEST(ColourSpace, MatchReferenceOnRandomPictures) {
  for (double c : CompletenessValues()) {
    for (int16_t desaturate : {int16_t{0}, int16_t{-1}, int16_t{1}}) {
      ExpectMatchesReference(Describe("Grayscale", {c, double(desaturate)}),
                             [&](IVideoTransform* o) { return o->AdjustGrayscale(c, desaturate); },
                             [&](Picture& p, bool m) { ref::Grayscale(p, m, c, desaturate); }, true);
    }
    for (const auto& [r, g, b] : {std::tuple{200, 100, 0}, std::tuple{255, 255, 255}, std::tuple{256, -1, 1000},
                                  std::tuple{kIntMax, kIntMin, 77}}) {
      ExpectMatchesReference(Describe("Colorize", {c, double(r), double(g), double(b)}),
                             [&](IVideoTransform* o) { return o->AdjustColorize(c, r, g, b); },
                             [&](Picture& p, bool m) { ref::Colorize(p, m, c, r, g, b); }, true);
    }
    for (double angle : {0.0, -0.0, 120.0, -120.0, 45.5, 359.99, 360.0, -360.0, 500.0, -500.0, 1e-7, 1e300, kNaN}) {
      ExpectMatchesReference(Describe("Hue", {c, angle}), [&](IVideoTransform* o) { return o->AdjustHue(c, angle); },
                             [&](Picture& p, bool m) { ref::Hue(p, m, c, angle); });
    }
    for (double level : {0.0, 0.001, 50.0, -50.0, 100.0, -100.0, 250.0, -250.0, 99.999, kNaN}) {
      ExpectMatchesReference(Describe("Saturation", {c, level}),
                             [&](IVideoTransform* o) { return o->AdjustSaturation(c, level); },
                             [&](Picture& p, bool m) { ref::Saturation(p, m, c, level); });
    }
  }
  ExpectMatchesReference("Hue(0.61, 77.7)", [&](IVideoTransform* o) { return o->AdjustHue(0.61, 77.7); },
                         [&](Picture& p, bool m) { ref::Hue(p, m, 0.61, 77.7); }, true);
  ExpectMatchesReference("Saturation(0.83, 61)", [&](IVideoTransform* o) { return o->AdjustSaturation(0.83, 61); },
                         [&](Picture& p, bool m) { ref::Saturation(p, m, 0.83, 61); }, true);
}

// Every colour once, MaskByte 0: a 4096 x 4096 picture.
const Picture& AllColours() {
  static const Picture all = [] {
    Picture p(4096, 4096);
    for (uint32_t n = 0; n < (1u << 24); ++n) {
      p.bytes[n * 4] = static_cast<uint8_t>(n);
      p.bytes[n * 4 + 1] = static_cast<uint8_t>(n >> 8);
      p.bytes[n * 4 + 2] = static_cast<uint8_t>(n >> 16);
    }
    return p;
  }();
  return all;
}

using Kernel = std::function<void(const ImageView&)>;
using FormKernel = std::function<void(const ImageView&, VectorUnit)>;

// Each vector form this processor has against the plain kernel on every
// colour, and on random masked pictures whose widths leave every remainder
// after the vector steps; with a reference, the plain kernel against it on
// every colour too.
void ExpectSameOnEveryColour(const char* what, const Kernel& plain, const FormKernel& vector,
                             const Reference& reference = nullptr) {
  Picture a = AllColours();
  plain(ImageView{a.bytes.data(), a.width, a.height, false});
  if (reference) {
    Picture want = AllColours();
    reference(want, false);
    EXPECT_PICTURE_EQ(a, want) << what << " against the reference";
  }
  for (const VectorUnit unit : VectorUnitsHere()) {
    if (unit == VectorUnit::Plain) continue;
    Picture b = AllColours();
    vector(ImageView{b.bytes.data(), b.width, b.height, false}, unit);
    EXPECT_PICTURE_EQ(b, a) << what << " " << Name(unit);
    for (int32_t width : {37, 16, 17, 31, 2}) {
      Picture c = RandomPictureWithMask(width, 29, 99 + width, 0.4), d = c;
      plain(ImageView{c.bytes.data(), c.width, c.height, true});
      vector(ImageView{d.bytes.data(), d.width, d.height, true}, unit);
      EXPECT_PICTURE_EQ(d, c) << what << " " << Name(unit) << " with mask, width " << width;
    }
  }
}

TEST(AdjustHueVector, OnEveryColour) {
  ExpectSameOnEveryColour(
      "hue", [](const ImageView& v) { adjust::HuePixelsPlain(v, 1.0, 120.0); },
      [](const ImageView& v, VectorUnit u) { adjust::HuePixels(v, 1.0, 120.0, u); },
      [](Picture& p, bool m) { ref::Hue(p, m, 1.0, 120.0); });
  ExpectSameOnEveryColour(
      "hue", [](const ImageView& v) { adjust::HuePixelsPlain(v, 0.37, -200.5); },
      [](const ImageView& v, VectorUnit u) { adjust::HuePixels(v, 0.37, -200.5, u); });
  // Every rotated hue wraps past 360.
  ExpectSameOnEveryColour(
      "hue", [](const ImageView& v) { adjust::HuePixelsPlain(v, 0.8, 360.0); },
      [](const ImageView& v, VectorUnit u) { adjust::HuePixels(v, 0.8, 360.0, u); });
  // No turn: the hues of the pieces' edges, where rounding puts two channels
  // of some colours on the slopes of HueToChannel.
  ExpectSameOnEveryColour(
      "hue", [](const ImageView& v) { adjust::HuePixelsPlain(v, 1.0, 0.0); },
      [](const ImageView& v, VectorUnit u) { adjust::HuePixels(v, 1.0, 0.0, u); });
}

// k = (level * p) * 0.01 for levels 50, -70 and 100 at p = 1.
TEST(AdjustSaturationVector, OnEveryColour) {
  ExpectSameOnEveryColour(
      "saturation", [](const ImageView& v) { adjust::SaturationPixelsPlain(v, 0.5); },
      [](const ImageView& v, VectorUnit u) { adjust::SaturationPixels(v, 0.5, u); },
      [](Picture& p, bool m) { ref::Saturation(p, m, 1.0, 50.0); });
  ExpectSameOnEveryColour(
      "saturation", [](const ImageView& v) { adjust::SaturationPixelsPlain(v, -0.7); },
      [](const ImageView& v, VectorUnit u) { adjust::SaturationPixels(v, -0.7, u); });
  // Doubled saturation: many colours reach the limit of 1.
  ExpectSameOnEveryColour(
      "saturation", [](const ImageView& v) { adjust::SaturationPixelsPlain(v, 1.0); },
      [](const ImageView& v, VectorUnit u) { adjust::SaturationPixels(v, 1.0, u); });
}

// The plain kernels serve where there is no vector unit: they too must match
// the references for odd arguments (the interface tests above reach the
// vector kernels on processors that have them).
TEST(ColourSpace, PlainKernelsMatchReference) {
  const Picture input = RandomPictureWithMask(45, 21, 5, 0.3);
  for (double c : CompletenessValues()) {
    for (bool useMask : {false, true}) {
      const auto check = [&](const char* what, const Kernel& plain, const Reference& reference) {
        Picture got = input, want = input;
        plain(ImageView{got.bytes.data(), got.width, got.height, useMask});
        reference(want, useMask);
        EXPECT_PICTURE_EQ(got, want) << what << " at " << c << (useMask ? " with mask" : "");
      };
      const double p = ClampCompleteness(c);
      for (double angle : {-360.0, -45.0, 0.0, 120.0, 360.0}) {
        check("hue", [&](const ImageView& v) { adjust::HuePixelsPlain(v, p, angle); },
              [&](Picture& pic, bool m) { ref::Hue(pic, m, c, angle); });
      }
      for (double level : {-100.0, -30.0, 0.0, 70.0, 100.0}) {
        check("saturation", [&](const ImageView& v) { adjust::SaturationPixelsPlain(v, (level * p) * 0.01); },
              [&](Picture& pic, bool m) { ref::Saturation(pic, m, c, level); });
      }
      for (bool desaturate : {false, true}) {
        check("grayscale", [&](const ImageView& v) { adjust::GrayscalePixelsPlain(v, p, desaturate); },
              [&](Picture& pic, bool m) { ref::Grayscale(pic, m, c, desaturate ? -1 : 0); });
      }
      adjust::ColorizeTables tables;
      for (int32_t i = 0; i < 256; ++i) {
        tables.red[i] = LowByte(MulDiv(300, i, 255));
        tables.green[i] = LowByte(MulDiv(-7, i, 255));
        tables.blue[i] = LowByte(MulDiv(128, i, 255));
      }
      check("colorize", [&](const ImageView& v) { adjust::ColorizePixelsPlain(v, p, tables); },
            [&](Picture& pic, bool m) { ref::Colorize(pic, m, c, 300, -7, 128); });
    }
  }
}

TEST(ColourSpaceVector, GrayAndColorizeOnEveryColour) {
  adjust::ColorizeTables tables;
  for (int i = 0; i < 256; ++i) {
    tables.red[i] = static_cast<uint8_t>(i * 7);
    tables.green[i] = static_cast<uint8_t>(255 - i);
    tables.blue[i] = static_cast<uint8_t>(i / 3);
  }
  for (bool desaturate : {false, true}) {
    ExpectSameOnEveryColour(
        "grayscale", [&](const ImageView& v) { adjust::GrayscalePixelsPlain(v, 0.41, desaturate); },
        [&](const ImageView& v, VectorUnit u) { adjust::GrayscalePixels(v, 0.41, desaturate, u); });
  }
  ExpectSameOnEveryColour(
      "colorize", [&](const ImageView& v) { adjust::ColorizePixelsPlain(v, 0.73, tables); },
      [&](const ImageView& v, VectorUnit u) { adjust::ColorizePixels(v, 0.73, tables, u); });
}

}  // namespace
}  // namespace vorlane::test
