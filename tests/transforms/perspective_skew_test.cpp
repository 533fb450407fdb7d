// TransformPerspective and TransformSkew.
#include <limits>

#include "reference.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Picture Apply(const Picture& input, const std::function<HRESULT(IVideoTransform*)>& call) {
  return vorlane::test::Run(input, call);
}

// The rows of column x that are not black (-1, -1 when none); colours are
// never black in the pictures these are used on.
std::pair<int, int> LitRows(const Picture& p, int x) {
  int lo = -1, hi = -1;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* q = p.At(x, y);
    if (q[0] | q[1] | q[2]) {
      if (lo < 0) lo = y;
      hi = y;
    }
  }
  return {lo, hi};
}

// Colours that are never black, and in channel 0 the source column.
Picture ColumnNumbered(int w, int h) {
  Picture p = RandomPicture(w, h, 11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.At(x, y)[0] = static_cast<uint8_t>(x);
      p.At(x, y)[1] |= 1;
    }
  return p;
}

const struct { double p, angle; } kSlantCases[] = {
    {1, 45}, {1, -45}, {1, 90}, {1, -90}, {0.5, 30}, {0.31, -77}, {1, 1000}, {1, -1e300},
    {1, kNaN}, {kNaN, 45}, {0.00001, 1000}, {1, 0.0005}, {1, 0.0011}, {1, 2}, {-1, 45}};

TEST(TransformPerspective, MatchesReference) {
  uint32_t seed = 500;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    bool useMask = false;  // ignored
    for (const auto& c : kSlantCases)
      for (VARIANT_BOOL v : {VARIANT_TRUE, VARIANT_FALSE, VARIANT_BOOL{1}})
        ExpectCall(input, useMask = !useMask,
                   [&](IVideoTransform* o) { return o->TransformPerspective(c.p, v, c.angle); },
                   reference::Perspective(input, c.p, v, c.angle),
                   "perspective " + std::to_string(c.p) + " " + std::to_string(v) + " " + std::to_string(c.angle));
  }
}

TEST(TransformSkew, MatchesReference) {
  uint32_t seed = 600;
  for (const auto& size : kCompareSizes) {
    const Picture input = RandomPicture(size.width, size.height, seed++);
    bool useMask = false;  // ignored
    for (const auto& c : kSlantCases)
      for (VARIANT_BOOL v : {VARIANT_TRUE, VARIANT_FALSE})
        ExpectCall(input, useMask = !useMask,
                   [&](IVideoTransform* o) { return o->TransformSkew(c.p, v, c.angle); },
                   reference::Skew(input, c.p, v, c.angle),
                   "skew " + std::to_string(c.p) + " " + std::to_string(v) + " " + std::to_string(c.angle));
  }
}

TEST(TransformPerspective, ColumnSpansOn320x240) {
  const Picture input = ColumnNumbered(320, 240);
  const Picture out = Apply(input, [](IVideoTransform* o) { return o->TransformPerspective(1, -1, 45); });
  for (int x : {0, 79, 240, 319}) EXPECT_EQ(LitRows(out, x), std::make_pair(-1, -1)) << x;
  EXPECT_EQ(LitRows(out, 239), std::make_pair(0, 239));
  EXPECT_EQ(out.At(239, 100)[0], 319 & 0xFF);
  EXPECT_EQ(LitRows(out, 80), std::make_pair(29, 210));
  EXPECT_EQ(out.At(80, 100)[0], 2);

  const Picture edge = Apply(input, [](IVideoTransform* o) { return o->TransformPerspective(1, -1, 90); });
  for (int x = 0; x < 320; ++x) {
    if (x == 160 || x == 161) continue;
    ASSERT_EQ(LitRows(edge, x), std::make_pair(-1, -1)) << x;
  }
  EXPECT_EQ(LitRows(edge, 160), std::make_pair(0, 239));
  EXPECT_EQ(LitRows(edge, 161), std::make_pair(0, 239));
  EXPECT_EQ(edge.At(160, 7)[0], 318 & 0xFF);
  EXPECT_EQ(edge.At(161, 7)[0], 319 & 0xFF);

  // Vertical 1 is not VARIANT_TRUE: the horizontal mode.
  EXPECT_PICTURE_EQ(Apply(input, [](IVideoTransform* o) { return o->TransformPerspective(1, 1, 45); }),
                    Apply(input, [](IVideoTransform* o) { return o->TransformPerspective(1, 0, 45); }));
}

TEST(TransformSkew, ColumnSpansOn320x240) {
  const Picture out = Apply(ColumnNumbered(320, 240), [](IVideoTransform* o) { return o->TransformSkew(1, -1, 45); });
  EXPECT_EQ(LitRows(out, 80), std::make_pair(59, 239));
  EXPECT_EQ(LitRows(out, 239), std::make_pair(0, 179));
}

TEST(TransformPerspective, NoOpKeepsMaskBytesOtherwiseCleared) {
  const Picture input = RandomPicture(9, 7, 12);
  for (auto [p, a] : {std::pair{1.0, 0.0005}, {0.00001, 1000.0}, {0.0, 45.0}}) {
    EXPECT_PICTURE_EQ(Apply(input, [&](IVideoTransform* o) { return o->TransformPerspective(p, -1, a); }), input);
    EXPECT_PICTURE_EQ(Apply(input, [&](IVideoTransform* o) { return o->TransformSkew(p, 0, a); }), input);
  }
  for (const Picture& out : {Apply(input, [](IVideoTransform* o) { return o->TransformPerspective(1, -1, 0.01); }),
                             Apply(input, [](IVideoTransform* o) { return o->TransformSkew(1, 0, -3); })})
    for (size_t i = 3; i < out.bytes.size(); i += 4) ASSERT_EQ(out.bytes[i], 0);
}

TEST(TransformPerspective, WideAndTallPicturesStayInside) {
  // Products in front of the divisions pass 32 bits on these.
  for (auto [w, h] : {std::pair{50000, 2}, {2, 50000}}) {
    const Picture input = RandomPicture(w, h, 13);
    for (VARIANT_BOOL v : {VARIANT_TRUE, VARIANT_FALSE}) {
      ExpectCall(input, false, [&](IVideoTransform* o) { return o->TransformPerspective(1, v, 10); },
                 reference::Perspective(input, 1, v, 10), "perspective wide");
      ExpectCall(input, false, [&](IVideoTransform* o) { return o->TransformSkew(1, v, -10); },
                 reference::Skew(input, 1, v, -10), "skew wide");
    }
  }
}

}  // namespace
}  // namespace vorlane::test
