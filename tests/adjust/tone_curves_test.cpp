// Tone curves: hand-computed cases from each curve, and every curve against
// its reference transcription on random pictures and odd arguments.
#include "compare.h"
#include "reference.h"

namespace vorlane::test {
namespace {

namespace ref = reference;

// A 16 x 16 picture whose pixel n has blue = green = red = n, so that one call
// shows the whole table.
Picture Ramp() {
  Picture p(16, 16);
  for (int n = 0; n < 256; ++n) {
    uint8_t* px = p.bytes.data() + n * 4;
    px[0] = px[1] = px[2] = static_cast<uint8_t>(n);
  }
  return p;
}

// The table the call applied, read back from the ramp (blue, green, red).
struct Tables {
  int blue[256], green[256], red[256];
};
Tables TablesOf(const Call& call) {
  const Picture out = vorlane::test::Run(Ramp(), call);
  Tables t;
  for (int n = 0; n < 256; ++n) {
    t.blue[n] = out.bytes[n * 4];
    t.green[n] = out.bytes[n * 4 + 1];
    t.red[n] = out.bytes[n * 4 + 2];
  }
  return t;
}

struct Expectation {
  const char* what;
  Call call;
  // (input value, expected blue, green, red)
  std::vector<std::array<int, 4>> points;
};

TEST(ToneCurves, HandComputedPoints) {
  const std::vector<Expectation> cases = {
      {"Brightness(1, 300) acts as 255", [](IVideoTransform* o) { return o->AdjustBrightness(1, 300); },
       {{0, 255, 255, 255}, {200, 255, 255, 255}}},
      {"Brightness(0.5, 100) adds 50", [](IVideoTransform* o) { return o->AdjustBrightness(0.5, 100); },
       {{10, 60, 60, 60}, {230, 255, 255, 255}, {0, 50, 50, 50}}},
      {"Brightness(1, -300) acts as -255", [](IVideoTransform* o) { return o->AdjustBrightness(1, -300); },
       {{255, 0, 0, 0}}},
      {"BrightnessEx(1, 0, 0, -255) clears blue",
       [](IVideoTransform* o) { return o->AdjustBrightnessEx(1, 0, 0, -255); },
       {{0, 0, 0, 0}, {77, 0, 77, 77}, {255, 0, 255, 255}}},
      {"BrightnessEx levels go to their own channel",
       [](IVideoTransform* o) { return o->AdjustBrightnessEx(1, 10, 20, 30); }, {{100, 130, 120, 110}}},
      {"Contrast(1, -100) is flat 127", [](IVideoTransform* o) { return o->AdjustContrast(1, -100); },
       {{0, 127, 127, 127}, {255, 127, 127, 127}}},
      {"Contrast(1, 100) splits at 128", [](IVideoTransform* o) { return o->AdjustContrast(1, 100); },
       {{0, 0, 0, 0}, {127, 0, 0, 0}, {128, 255, 255, 255}, {255, 255, 255, 255}}},
      {"Gamma(1, -100) is black", [](IVideoTransform* o) { return o->AdjustGamma(1, -100); },
       {{0, 0, 0, 0}, {128, 0, 0, 0}, {255, 0, 0, 0}}},
      {"Gamma(1, 100) lifts 1 to 249", [](IVideoTransform* o) { return o->AdjustGamma(1, 100); },
       {{0, 0, 0, 0}, {1, 249, 249, 249}, {255, 255, 255, 255}}},
      {"Equalize(1)", [](IVideoTransform* o) { return o->AdjustEqualize(1); },
       {{100, 78, 78, 78}, {180, 254, 254, 254}, {181, 255, 255, 255}, {255, 255, 255, 255}}},
      {"Invert(1)", [](IVideoTransform* o) { return o->AdjustInvert(1); },
       {{0, 255, 255, 255}, {200, 55, 55, 55}, {255, 0, 0, 0}}},
      {"Invert(0.5) is flat 127", [](IVideoTransform* o) { return o->AdjustInvert(0.5); },
       {{0, 127, 127, 127}, {255, 127, 127, 127}, {100, 127, 127, 127}}},
      {"Posterize(1, 2)", [](IVideoTransform* o) { return o->AdjustPosterize(1, 2); },
       {{0, 0, 0, 0}, {127, 0, 0, 0}, {128, 255, 255, 255}, {255, 255, 255, 255}}},
      {"Posterize(1, 3) has levels 0, 128, 255", [](IVideoTransform* o) { return o->AdjustPosterize(1, 3); },
       {{0, 0, 0, 0}, {63, 0, 0, 0}, {64, 128, 128, 128}, {191, 128, 128, 128}, {192, 255, 255, 255}}},
      {"Temperature(1, 100)", [](IVideoTransform* o) { return o->AdjustTemperature(1, 100); },
       {{100, 80, 105, 130}, {0, 0, 5, 30}, {250, 230, 255, 255}}},
      {"Temperature(1, 250) acts as 100", [](IVideoTransform* o) { return o->AdjustTemperature(1, 250); },
       {{100, 80, 105, 130}}},
      {"Temperature(1, -100) cools", [](IVideoTransform* o) { return o->AdjustTemperature(1, -100); },
       {{100, 120, 95, 70}}},
      {"Threshold(1, 128)", [](IVideoTransform* o) { return o->AdjustThreshold(1, 128, VARIANT_FALSE); },
       {{0, 0, 0, 0}, {127, 0, 0, 0}, {128, 255, 255, 255}}},
      {"Threshold(1, 0) is white", [](IVideoTransform* o) { return o->AdjustThreshold(1, 0, VARIANT_FALSE); },
       {{0, 255, 255, 255}}},
      {"Threshold(1, -7) is white", [](IVideoTransform* o) { return o->AdjustThreshold(1, -7, VARIANT_FALSE); },
       {{0, 255, 255, 255}}},
      {"Threshold(1, 256) is black", [](IVideoTransform* o) { return o->AdjustThreshold(1, 256, VARIANT_FALSE); },
       {{255, 0, 0, 0}}},
      {"Threshold(0.5, 128) blends", [](IVideoTransform* o) { return o->AdjustThreshold(0.5, 128, VARIANT_FALSE); },
       {{100, 50, 50, 50}, {200, 227, 227, 227}}},
  };
  for (const Expectation& c : cases) {
    const Tables t = TablesOf(c.call);
    for (const auto& point : c.points) {
      const int n = point[0];
      EXPECT_EQ(t.blue[n], point[1]) << c.what << " blue at " << n;
      EXPECT_EQ(t.green[n], point[2]) << c.what << " green at " << n;
      EXPECT_EQ(t.red[n], point[3]) << c.what << " red at " << n;
    }
  }
}

TEST(AdjustPosterize, LevelsOutsideTheRangeAreClamped) {
  const Tables two = TablesOf([](IVideoTransform* o) { return o->AdjustPosterize(1, 2); });
  const Tables full = TablesOf([](IVideoTransform* o) { return o->AdjustPosterize(1, 255); });
  for (int32_t levels : {1, -5, 0, kIntMin}) {
    const Tables t = TablesOf([&](IVideoTransform* o) { return o->AdjustPosterize(1, levels); });
    EXPECT_TRUE(std::equal(t.blue, t.blue + 256, two.blue)) << levels;
  }
  for (int32_t levels : {256, 1000, kIntMax}) {
    const Tables t = TablesOf([&](IVideoTransform* o) { return o->AdjustPosterize(1, levels); });
    EXPECT_TRUE(std::equal(t.blue, t.blue + 256, full.blue)) << levels;
  }
}

// Every method at p = 0 (and below) leaves any picture as it was; so do the
// level values that mean "no change" at any p.
TEST(ToneCurves, IdentityCases) {
  const std::vector<std::pair<const char*, Call>> calls = {
      {"Brightness(0, 200)", [](IVideoTransform* o) { return o->AdjustBrightness(0, 200); }},
      {"BrightnessEx(-1, 99, -99, 255)", [](IVideoTransform* o) { return o->AdjustBrightnessEx(-1, 99, -99, 255); }},
      {"Contrast(0, 80)", [](IVideoTransform* o) { return o->AdjustContrast(0, 80); }},
      {"Contrast(-2, -80)", [](IVideoTransform* o) { return o->AdjustContrast(-2, -80); }},
      {"Contrast(1, 0)", [](IVideoTransform* o) { return o->AdjustContrast(1, 0); }},
      {"Gamma(0, -100)", [](IVideoTransform* o) { return o->AdjustGamma(0, -100); }},
      {"Gamma(0.6, 0)", [](IVideoTransform* o) { return o->AdjustGamma(0.6, 0); }},
      {"Equalize(0)", [](IVideoTransform* o) { return o->AdjustEqualize(0); }},
      {"Invert(0)", [](IVideoTransform* o) { return o->AdjustInvert(0); }},
      {"Posterize(0, 2)", [](IVideoTransform* o) { return o->AdjustPosterize(0, 2); }},
      {"Temperature(0, 100)", [](IVideoTransform* o) { return o->AdjustTemperature(0, 100); }},
      {"Threshold(0, 128, gray)", [](IVideoTransform* o) { return o->AdjustThreshold(0, 128, VARIANT_TRUE); }},
      {"Threshold(-5, 300, gray)", [](IVideoTransform* o) { return o->AdjustThreshold(-5, 300, VARIANT_TRUE); }},
  };
  const Picture input = RandomPicture(23, 11, 5);
  for (const auto& [what, call] : calls) EXPECT_PICTURE_EQ(vorlane::test::Run(input, call), input) << what;
}

// A NaN Completeness, or a NaN level of the real-valued curves, makes every
// table entry 0.
TEST(ToneCurves, NaNGivesZeroTables) {
  const std::vector<std::pair<const char*, Call>> calls = {
      {"Brightness(NaN, 10)", [](IVideoTransform* o) { return o->AdjustBrightness(kNaN, 10); }},
      {"Contrast(1, NaN)", [](IVideoTransform* o) { return o->AdjustContrast(1, kNaN); }},
      {"Contrast(NaN, 5)", [](IVideoTransform* o) { return o->AdjustContrast(kNaN, 5); }},
      {"Gamma(1, NaN)", [](IVideoTransform* o) { return o->AdjustGamma(1, kNaN); }},
      {"Gamma(NaN, -5)", [](IVideoTransform* o) { return o->AdjustGamma(kNaN, -5); }},
      {"Equalize(NaN)", [](IVideoTransform* o) { return o->AdjustEqualize(kNaN); }},
      {"Invert(NaN)", [](IVideoTransform* o) { return o->AdjustInvert(kNaN); }},
      {"Posterize(NaN, 4)", [](IVideoTransform* o) { return o->AdjustPosterize(kNaN, 4); }},
      {"Temperature(1, NaN)", [](IVideoTransform* o) { return o->AdjustTemperature(1, kNaN); }},
      {"Threshold(NaN, 9, gray)", [](IVideoTransform* o) { return o->AdjustThreshold(kNaN, 9, VARIANT_TRUE); }},
  };
  for (const auto& [what, call] : calls) {
    const Tables t = TablesOf(call);
    for (int n = 0; n < 256; ++n) {
      ASSERT_EQ(t.blue[n] | t.green[n] | t.red[n], 0) << what << " at " << n;
    }
  }
}

// The gray pass runs only for VARIANT_TRUE and uses the luminance rule with
// the same blend.
TEST(AdjustThreshold, GrayPass) {
  Picture input(2, 2);
  // (R, G, B) = (0, 0, 255): luminance 28, lightness 127.
  for (int n = 0; n < 4; ++n) input.bytes[n * 4] = 255;
  const Picture gray = vorlane::test::Run(input, [](IVideoTransform* o) { return o->AdjustThreshold(1, 29, VARIANT_TRUE); });
  for (int n = 0; n < 4; ++n) EXPECT_EQ(gray.At(n % 2, n / 2)[0], 0) << "gray 28 is below 29";
  for (int16_t notTrue : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{-2}}) {
    const Picture color = vorlane::test::Run(input, [&](IVideoTransform* o) { return o->AdjustThreshold(1, 29, notTrue); });
    EXPECT_EQ(color.At(0, 0)[0], 255) << notTrue;
    EXPECT_EQ(color.At(0, 0)[2], 0) << notTrue;
  }
  // Half way: gray 28 blended with the old value, then the threshold blended.
  Picture half = input;
  reference::Threshold(half, false, 0.5, 100, -1);
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, [](IVideoTransform* o) { return o->AdjustThreshold(0.5, 100, VARIANT_TRUE); }), half);
}

TEST(ToneCurves, MatchReferenceOnRandomPictures) {
  const std::vector<int32_t> intLevels = {0, 1, -1, 37, -90, 255, -255, 300, -300, kIntMax, kIntMin};
  const std::vector<double> realLevels = {0, -0.0, 0.3, 50, -50, 100, -100, 250, -250, -99.2, -99.3, -99.9,
                                          1e300, -1e300, kNaN};
  for (double c : CompletenessValues()) {
    for (int32_t level : intLevels) {
      ExpectMatchesReference(Describe("Brightness", {c, double(level)}),
                             [&](IVideoTransform* o) { return o->AdjustBrightness(c, level); },
                             [&](Picture& p, bool m) { ref::Brightness(p, m, c, level); });
      ExpectMatchesReference(Describe("BrightnessEx", {c, double(level), double(level / -2), 40}),
                             [&](IVideoTransform* o) { return o->AdjustBrightnessEx(c, level, level / -2, 40); },
                             [&](Picture& p, bool m) { ref::BrightnessEx(p, m, c, level, level / -2, 40); });
    }
    for (double level : realLevels) {
      ExpectMatchesReference(Describe("Contrast", {c, level}),
                             [&](IVideoTransform* o) { return o->AdjustContrast(c, level); },
                             [&](Picture& p, bool m) { ref::Contrast(p, m, c, level); });
      ExpectMatchesReference(Describe("Gamma", {c, level}), [&](IVideoTransform* o) { return o->AdjustGamma(c, level); },
                             [&](Picture& p, bool m) { ref::Gamma(p, m, c, level); });
      ExpectMatchesReference(Describe("Temperature", {c, level}),
                             [&](IVideoTransform* o) { return o->AdjustTemperature(c, level); },
                             [&](Picture& p, bool m) { ref::Temperature(p, m, c, level); });
    }
    ExpectMatchesReference(Describe("Equalize", {c}), [&](IVideoTransform* o) { return o->AdjustEqualize(c); },
                           [&](Picture& p, bool m) { ref::Equalize(p, m, c); });
    ExpectMatchesReference(Describe("Invert", {c}), [&](IVideoTransform* o) { return o->AdjustInvert(c); },
                           [&](Picture& p, bool m) { ref::Invert(p, m, c); });
    for (int32_t levels : {kIntMin, -5, 1, 2, 3, 4, 7, 16, 100, 254, 255, 256, kIntMax}) {
      ExpectMatchesReference(Describe("Posterize", {c, double(levels)}),
                             [&](IVideoTransform* o) { return o->AdjustPosterize(c, levels); },
                             [&](Picture& p, bool m) { ref::Posterize(p, m, c, levels); });
    }
    for (int32_t level : {kIntMin, -1, 0, 1, 127, 128, 255, 256, kIntMax}) {
      for (int16_t gray : {int16_t{0}, int16_t{-1}, int16_t{1}}) {
        ExpectMatchesReference(Describe("Threshold", {c, double(level), double(gray)}),
                               [&](IVideoTransform* o) { return o->AdjustThreshold(c, level, gray); },
                               [&](Picture& p, bool m) { ref::Threshold(p, m, c, level, gray); });
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::test
