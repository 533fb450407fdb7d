// What all fifteen colour adjustments share: S_FALSE and no change without a
// usable picture, and the mask rule.
#include <cstring>

#include "compare.h"

namespace vorlane::test {
namespace {

// Every adjustment with arguments that change most colours (the threshold
// with its gray pass, grayscale in both forms).
const std::vector<Call>& AllAdjustments() {
  static const std::vector<Call> calls = {
      [](IVideoTransform* o) { return o->AdjustBrightness(1, 90); },
      [](IVideoTransform* o) { return o->AdjustBrightnessEx(1, 90, -40, 7); },
      [](IVideoTransform* o) { return o->AdjustContrast(1, 50); },
      [](IVideoTransform* o) { return o->AdjustGamma(0.9, 50); },
      [](IVideoTransform* o) { return o->AdjustEqualize(1); },
      [](IVideoTransform* o) { return o->AdjustInvert(1); },
      [](IVideoTransform* o) { return o->AdjustPosterize(1, 3); },
      [](IVideoTransform* o) { return o->AdjustTemperature(1, 70); },
      [](IVideoTransform* o) { return o->AdjustThreshold(0.8, 100, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->AdjustAutocontrast(1); },
      [](IVideoTransform* o) { return o->AdjustAutolevels(1); },
      [](IVideoTransform* o) { return o->AdjustGrayscale(1, VARIANT_FALSE); },
      [](IVideoTransform* o) { return o->AdjustGrayscale(0.7, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->AdjustColorize(1, 30, 200, 90); },
      [](IVideoTransform* o) { return o->AdjustHue(1, 100); },
      [](IVideoTransform* o) { return o->AdjustSaturation(1, -60); },
  };
  return calls;
}

// With UseMask on, pixels whose MaskByte is 1 or 255 keep their colour and
// the others get the colour they get with the mask off; with it off, MaskByte
// values make no difference.  No MaskByte is ever written.  The picture has
// more than 16 pixels so that the vector paths see protected pixels too.
TEST(Adjustments, MaskRule) {
  Picture masked = RandomPicture(19, 5, 77);
  for (size_t i = 3; i < masked.bytes.size(); i += 4) masked.bytes[i] = (i / 4) % 3 == 0 ? 0 : ((i / 4) % 3 == 1 ? 1 : 255);
  Picture open = masked;
  for (size_t i = 3; i < open.bytes.size(); i += 4) open.bytes[i] = 0;
  for (size_t c = 0; c < AllAdjustments().size(); ++c) {
    const Picture plain = vorlane::test::Run(open, AllAdjustments()[c], S_OK, false);
    const Picture ignored = vorlane::test::Run(masked, AllAdjustments()[c], S_OK, false);
    const Picture kept = vorlane::test::Run(masked, AllAdjustments()[c], S_OK, true);
    for (size_t i = 0; i < masked.bytes.size(); i += 4) {
      const uint8_t mask = masked.bytes[i + 3];
      EXPECT_EQ(ignored.bytes[i + 3], mask) << "call " << c;
      EXPECT_EQ(kept.bytes[i + 3], mask) << "call " << c;
      EXPECT_TRUE(std::equal(&ignored.bytes[i], &ignored.bytes[i + 3], &plain.bytes[i])) << "call " << c << " pixel " << i / 4;
      const uint8_t* want = mask != 0 ? &masked.bytes[i] : &plain.bytes[i];
      EXPECT_TRUE(std::equal(&kept.bytes[i], &kept.bytes[i + 3], want)) << "call " << c << " pixel " << i / 4;
    }
  }
}

TEST(Adjustments, WithoutPictureAnswerFalse) {
  ComPtr<IVideoTransform> empty = NewTransform();
  for (size_t i = 0; i < AllAdjustments().size(); ++i) EXPECT_EQ(AllAdjustments()[i](empty.get()), S_FALSE) << i;
}

// A host's array of one row or one column, bound in place, stays as it was.
TEST(Adjustments, OneRowOrColumnAnswersFalseAndStaysUnchanged) {
  for (const auto& [w, h] : {std::pair{1, 6}, std::pair{6, 1}}) {
    const Picture input = RandomPicture(w, h, 31);
    ArrayPtr array = MakeImageArray(input);
    ComPtr<IVideoTransform> object = NewTransform();
    object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(array.get()));
    for (size_t i = 0; i < AllAdjustments().size(); ++i) {
      EXPECT_EQ(AllAdjustments()[i](object.get()), S_FALSE) << i;
      EXPECT_EQ(std::memcmp(array->pvData, input.bytes.data(), input.bytes.size()), 0) << i;
    }
  }
}

}  // namespace
}  // namespace vorlane::test
