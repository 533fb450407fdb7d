// Without a usable picture every colour adjustment answers S_FALSE and
// changes nothing.
#include <cstring>

#include "compare.h"

namespace vorlane::test {
namespace {

const std::vector<Call>& AllAdjustments() {
  static const std::vector<Call> calls = {
      [](IVideoTransform* o) { return o->AdjustBrightness(1, 50); },
      [](IVideoTransform* o) { return o->AdjustBrightnessEx(1, 50, 5, -5); },
      [](IVideoTransform* o) { return o->AdjustContrast(1, 50); },
      [](IVideoTransform* o) { return o->AdjustGamma(1, 50); },
      [](IVideoTransform* o) { return o->AdjustEqualize(1); },
      [](IVideoTransform* o) { return o->AdjustInvert(1); },
      [](IVideoTransform* o) { return o->AdjustPosterize(1, 3); },
      [](IVideoTransform* o) { return o->AdjustTemperature(1, 50); },
      [](IVideoTransform* o) { return o->AdjustThreshold(1, 50, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->AdjustAutocontrast(1); },
      [](IVideoTransform* o) { return o->AdjustAutolevels(1); },
      [](IVideoTransform* o) { return o->AdjustGrayscale(1, VARIANT_TRUE); },
      [](IVideoTransform* o) { return o->AdjustColorize(1, 1, 2, 3); },
      [](IVideoTransform* o) { return o->AdjustHue(1, 30); },
      [](IVideoTransform* o) { return o->AdjustSaturation(1, 30); },
  };
  return calls;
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
