// TransformFlip and TransformShift.
#include <limits>

#include "reference.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

TEST(TransformFlip, MatchesReference) {
  const double completeness[] = {0, 0.2, 0.5, 0.61, 1, -3, 4, kNaN};
  const VARIANT_BOOL vertical[] = {VARIANT_TRUE, VARIANT_FALSE, 1};
  uint32_t seed = 1;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    for (bool useMask : {false, true})
      for (double p : completeness)
        for (VARIANT_BOOL v : vertical)
          ExpectCall(input, useMask, [&](IVideoTransform* o) { return o->TransformFlip(p, v); },
                     reference::Flip(input, useMask, p, v),
                     "flip " + std::to_string(p) + " " + std::to_string(v));
  }
}

TEST(TransformFlip, DefinedCases) {
  const Picture input = RandomPictureWithMask(5, 4, 7, 0.5);
  // Completeness 0 keeps the colours and clears every MaskByte ...
  Picture want = input;
  for (size_t i = 3; i < want.bytes.size(); i += 4) want.bytes[i] = 0;
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformFlip(0, VARIANT_FALSE); }), want);
  // ... and with the mask on, masked pixels turn black.
  for (size_t i = 0; i < want.bytes.size(); i += 4)
    if (input.bytes[i + 3] != 0) want.bytes[i] = want.bytes[i + 1] = want.bytes[i + 2] = 0;
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformFlip(0, VARIANT_FALSE); }, S_OK, true),
                    want);

  // At 0.5 every row collapses into column 2, which holds the row's pixel 4.
  Picture half = vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformFlip(0.5, VARIANT_FALSE); });
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(half.At(x, y)[c], x == 2 && c < 3 ? input.At(4, y)[c] : 0) << x << "," << y;

  // At 1 the picture is mirrored; only -1 counts as vertical.
  Picture rows = vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformFlip(1, VARIANT_TRUE); });
  Picture columns = vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformFlip(1, 1); });
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(rows.At(x, y)[c], input.At(x, 3 - y)[c]);
        EXPECT_EQ(columns.At(x, y)[c], input.At(4 - x, y)[c]);
      }
}

TEST(TransformShift, MatchesReferenceInEveryDirection) {
  const struct { double p; LONG x, y; } cases[] = {
      {1, 3, 0}, {1, -3, 0}, {1, 0, 2}, {1, 0, -2}, {1, 2, 1}, {1, -1, -1}, {1, 4, -3}, {1, -2, 5},
      {0.5, 7, -9}, {0.5, 1, 1}, {1, 1000, 0}, {1, 0, -1000}, {1, kMax, kMin}, {1, kMin, kMax},
      {1, kMin, 0}, {1, 0, kMax}, {kNaN, 5, 5}, {-1, 5, 5}, {9, -1, 1}};
  uint32_t seed = 50;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    for (const auto& c : cases) {
      for (LONG scaleX : {1, size.width, -size.width}) {
        const LONG x = (c.x == kMax || c.x == kMin || scaleX == 1) ? c.x : c.x * scaleX / 3;
        ExpectCall(input, c.p == 1, [&](IVideoTransform* o) { return o->TransformShift(c.p, x, c.y); },
                   reference::Shift(input, c.p, x, c.y),
                   "shift " + std::to_string(c.p) + " " + std::to_string(x) + " " + std::to_string(c.y));
      }
    }
  }
}

TEST(TransformShift, DefinedCases) {
  const Picture input = RandomPicture(6, 3, 9);
  Picture moved = vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformShift(1, 3, 0); });
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(moved.At(x, y)[c], x < 3 ? 0 : input.At(x - 3, y)[c]);
      EXPECT_EQ(moved.At(x, y)[3], input.At(x, y)[3]);
    }
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformShift(0.5, 1, 1); }), input);
  Picture black = input;
  for (size_t i = 0; i < black.bytes.size(); i += 4) black.bytes[i] = black.bytes[i + 1] = black.bytes[i + 2] = 0;
  for (LONG x : {-6, 6, kMin, kMax})
    EXPECT_PICTURE_EQ(vorlane::test::Run(input, [&](IVideoTransform* o) { return o->TransformShift(1, x, 0); }), black) << x;
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, [](IVideoTransform* o) { return o->TransformShift(1, 0, kMin); }), black);
}

}  // namespace
}  // namespace vorlane::test
