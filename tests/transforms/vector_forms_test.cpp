// The vector forms of the transform kernels against their plain form, byte for
// byte, on random pictures of odd sizes with odd arguments; the plain form
// runs here as well, whatever the processor has, and is itself checked against
// the reference transcription.
#include <limits>
#include <random>
#include <vector>

#include "reference.h"
#include "transforms/transforms.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every form this processor can run, the plain one first.
std::vector<TransformVectors> FormsHere() {
  std::vector<TransformVectors> forms{TransformVectors::Plain};
  const TransformVectors best = ProcessorTransformVectors();
  if (best >= TransformVectors::Avx2) forms.push_back(TransformVectors::Avx2);
  if (best >= TransformVectors::Avx512) forms.push_back(TransformVectors::Avx512);
  return forms;
}

std::string FormName(TransformVectors form) {
  switch (form) {
    case TransformVectors::Plain: return "plain";
    case TransformVectors::Avx2: return "AVX2";
    case TransformVectors::Avx512: return "AVX-512";
  }
  return "?";
}

// Sizes around the vector widths (8 and 16 pixels, the two ends of a row
// meeting in the middle) and a few odd larger ones.
constexpr struct { int32_t width, height; } kFormSizes[] = {
    {2, 2}, {3, 7}, {7, 3}, {8, 2}, {9, 5}, {15, 4}, {16, 3}, {17, 6}, {31, 2}, {32, 3}, {33, 9},
    {47, 11}, {48, 5}, {63, 13}, {100, 37}, {257, 19}};

TEST(TransformVectorForms, FlipInPlaceMatchesPlainAndReference) {
  const double completeness[] = {0, 1, 0.8, 0.2, 0.5, 0.61, 0.999, 0.0001, kNaN};
  uint32_t seed = 900;
  for (const auto& size : kFormSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    for (double p : completeness)
      for (bool vertical : {false, true}) {
        SCOPED_TRACE("flip " + std::to_string(p) + (vertical ? " vertical" : "") + " on " +
                     std::to_string(size.width) + "x" + std::to_string(size.height));
        Picture plain = input;
        const bool done = FlipPictureInPlace(ImageView{plain.bytes.data(), plain.width, plain.height, false}, p,
                                             vertical, TransformVectors::Plain);
        // The in-place forms cover every horizontal flip and the vertical
        // ones at Completeness 0 and 1 (and any other whose row map happens
        // to be the identity or the reversal).
        if (!vertical || p == 0 || p == 1) {
          EXPECT_TRUE(done);
        }
        if (!done) continue;
        EXPECT_PICTURE_EQ(plain, reference::Flip(input, false, p, vertical ? VARIANT_TRUE : VARIANT_FALSE));
        for (TransformVectors form : FormsHere()) {
          Picture got = input;
          ASSERT_TRUE(FlipPictureInPlace(ImageView{got.bytes.data(), got.width, got.height, false}, p, vertical, form));
          EXPECT_PICTURE_EQ(got, plain) << FormName(form);
        }
      }
  }
  // With the mask the copy is needed: nothing is written.
  Picture masked = RandomPictureWithMask(9, 5, 3, 0.3);
  const Picture before = masked;
  EXPECT_FALSE(FlipPictureInPlace(ImageView{masked.bytes.data(), 9, 5, true}, 1, false, TransformVectors::Plain));
  EXPECT_PICTURE_EQ(masked, before);
}

}  // namespace
}  // namespace vorlane::test
