// TransformMirror.
#include <limits>

#include "core/numeric.h"
#include "reference.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Picture Apply(const Picture& input, const std::function<HRESULT(IVideoTransform*)>& call,
              bool useMask = false) {
  return vorlane::test::Run(input, call, S_OK, useMask);
}

TEST(TransformMirror, MatchesReference) {
  const struct { double p, level; } cases[] = {
      {1, 50}, {1, 100}, {0.5, 100}, {1, 12.5}, {0.9, 77}, {1, 250}, {1, kNaN}, {kNaN, 50},
      {1, 0.4}, {0, 100}, {1, -5}, {0.75, 99.9}};
  uint32_t seed = 700;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.2);
    for (bool useMask : {false, true})
      for (const auto& c : cases)
        for (LONG type : {8100, 8101, 8102, 8103, 8000, 8104})
          ExpectCall(input, useMask, [&](IVideoTransform* o) { return o->TransformMirror(c.p, c.level, type); },
                     reference::Mirror(input, useMask, c.p, c.level, type),
                     "mirror " + std::to_string(c.p) + " " + std::to_string(c.level) + " " + std::to_string(type));
  }
}

TEST(TransformMirror, StripOn240Rows) {
  const Picture input = RandomPicture(60, 240, 14);
  const Picture out = Apply(input, [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8100); });
  // n = 119: row 119 is the mirror line and shows itself, except that its last
  // column shows column 58 (the last-column rule); rows above it are kept.
  for (int y = 119; y < 240; ++y)
    for (int x = 0; x < 60; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(out.At(x, y)[c], input.At(y == 119 && x == 59 && c < 3 ? 58 : x, y)[c]) << x << "," << y;
  // Row 0 shows row 238 (the last-row rule), blurred over 21 pixels.
  for (int x = 0; x < 60; ++x) {
    const int lo = x < 10 ? 0 : x - 10, hi = x + 10 > 59 ? 59 : x + 10;
    for (int c = 0; c < 3; ++c) {
      int sum = 0;
      for (int i = lo; i <= hi; ++i) sum += input.At(i == 59 ? 58 : i, 238)[c];
      ASSERT_EQ(out.At(x, 0)[c], Trunc(sum * (1 / double(hi - lo + 1)))) << x;
    }
    ASSERT_EQ(out.At(x, 0)[3], input.At(x, 0)[3]);
  }
}

TEST(TransformMirror, CasesThatChangeNothing) {
  const Picture input = RandomPicture(30, 240, 15);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformMirror(1, 0.4, 8100); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformMirror(0, 100, 8102); }), input);
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformMirror(1, 100, 8000); }), input);
}

TEST(TransformMirror, MaskedPixelsKeepTheirColourAndFeedTheBlur) {
  Picture input = RandomPictureWithMask(25, 12, 16, 0.0);
  input.At(12, 0)[3] = 1;  // in the strip, far from the mirror line: a wide window
  const Picture plain = Apply(input, [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8100); }, false);
  const Picture masked = Apply(input, [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8100); }, true);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(masked.At(12, 0)[c], input.At(12, 0)[c]);
  EXPECT_PICTURE_EQ(masked, reference::Mirror(input, true, 1, 50, 8100));
  EXPECT_NE(masked.At(11, 0)[0] + masked.At(11, 0)[1] * 256 + masked.At(11, 0)[2] * 65536,
            plain.At(11, 0)[0] + plain.At(11, 0)[1] * 256 + plain.At(11, 0)[2] * 65536);
}

TEST(TransformMirror, TallAndWidePicturesStayInside) {
  // (Height - 1 - n) x k passes 32 bits on these.
  const Picture tall = RandomPicture(2, 100000, 17);
  ExpectCall(tall, false, [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8100); },
             reference::Mirror(tall, false, 1, 50, 8100), "tall 8100");
  ExpectCall(tall, false, [](IVideoTransform* o) { return o->TransformMirror(1, 100, 8101); },
             reference::Mirror(tall, false, 1, 100, 8101), "tall 8101");
  const Picture wide = RandomPicture(100000, 2, 18);
  ExpectCall(wide, false, [](IVideoTransform* o) { return o->TransformMirror(1, 50, 8102); },
             reference::Mirror(wide, false, 1, 50, 8102), "wide 8102");
  ExpectCall(wide, false, [](IVideoTransform* o) { return o->TransformMirror(1, 100, 8103); },
             reference::Mirror(wide, false, 1, 100, 8103), "wide 8103");
}

}  // namespace
}  // namespace vorlane::test
