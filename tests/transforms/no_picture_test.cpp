// Without a usable picture every transform answers S_FALSE and changes nothing.
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using Call = std::function<HRESULT(IVideoTransform*)>;

const Call kEveryTransform[] = {
    [](IVideoTransform* o) { return o->TransformFlip(1, VARIANT_TRUE); },
    [](IVideoTransform* o) { return o->TransformPerspective(1, VARIANT_TRUE, 45); },
    [](IVideoTransform* o) { return o->TransformSkew(1, VARIANT_FALSE, 45); },
    [](IVideoTransform* o) { return o->TransformShift(1, 3, 3); },
    [](IVideoTransform* o) { return o->TransformRotate(1, 30); },
    [](IVideoTransform* o) { return o->TransformResample(1, 2); },
    [](IVideoTransform* o) { return o->TransformZoom(1, 50); },
    [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8100); },
};

TEST(TransformWithoutPicture, AnswersFalseAndChangesNothing) {
  for (const Call& call : kEveryTransform) {
    ComPtr<IVideoTransform> empty = NewTransform();
    EXPECT_EQ(call(empty.get()), S_FALSE);
    for (auto [w, h] : {std::pair{1, 5}, {5, 1}, {1, 1}}) {
      // One pixel wide or high: the array is taken as no picture.
      Picture thin = RandomPicture(w, h, 3);
      ArrayPtr array = MakeImageArray(thin);
      ComPtr<IVideoTransform> object = NewTransform();
      object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(array.get()));
      EXPECT_EQ(call(object.get()), S_FALSE) << w << "x" << h;
      EXPECT_PICTURE_EQ(ReadImageArray(array.get()), thin);
    }
  }
}

}  // namespace
}  // namespace vorlane::test
