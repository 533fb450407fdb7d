// DrawRectangle: the component's own rasteriser, compared byte for byte with
// a literal, pixel-by-pixel transcription of the rectangle rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "core/numeric.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

// The rule, step by step: every pixel of the (unclipped) rectangle
// visited in order, skipped when outside the picture.
Picture ReferenceRectangle(Picture p, double completeness, LONG left, LONG top, LONG right, LONG bottom,
                           LONG color, LONG alpha, VARIANT_BOOL solid) {
  double c = completeness;
  if (c < 0) c = 0;
  if (c > 1) c = 1;
  const double a = alpha * c * 0.00392156862745098;
  const double keep = 1 - a;
  const double blue = a * ((color >> 16) & 0xFF), green = a * ((color >> 8) & 0xFF), red = a * (color & 0xFF);
  const int64_t x0 = std::min(left, right), x1 = std::max(left, right);
  const int64_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // Rows and columns outside the picture are skipped; walking them one by one
  // would take forever for huge corners, so the loop starts at the first
  // one that can be inside (the skipped ones change nothing).
  for (int64_t y = std::max<int64_t>(y0, -1); y < y1 && y <= p.height; ++y) {
    if (y < 0 || y >= p.height) continue;
    for (int64_t x = std::max<int64_t>(x0, -1); x < x1 && x <= p.width; ++x) {
      if (x < 0 || x >= p.width) continue;
      bool painted;
      if (solid == -1) painted = true;
      else if (solid == 0) painted = y == y0 || y == y1 - 1 || x == x0 || x == x1 - 1;
      else painted = false;
      if (!painted) continue;
      uint8_t* px = p.At(static_cast<int32_t>(x), static_cast<int32_t>(p.height - 1 - y));
      px[0] = static_cast<uint8_t>(Trunc64(px[0] * keep + blue) & 0xFF);
      px[1] = static_cast<uint8_t>(Trunc64(px[1] * keep + green) & 0xFF);
      px[2] = static_cast<uint8_t>(Trunc64(px[2] * keep + red) & 0xFF);
    }
  }
  return p;
}

Picture Draw(const Picture& p, double completeness, LONG left, LONG top, LONG right, LONG bottom, LONG color,
             LONG alpha, VARIANT_BOOL solid) {
  return Run(p, [&](IVideoTransform* o) {
    return o->DrawRectangle(completeness, left, top, right, bottom, color, alpha, solid);
  });
}

TEST(DrawRectangle, MatchesThePlainRuleOnRandomPicturesAndArguments) {
  std::mt19937 rng(5);
  const int sizes[][2] = {{2, 2}, {3, 5}, {17, 9}, {64, 2}, {200, 150}};
  const LONG odd[] = {kMin, kMin + 1, -1000, -1, 0, 1, 2, 1000, kMax - 1, kMax};
  const double completeness[] = {0, 0.5, 1, -3, 7, 0.3, std::nan("")};
  const LONG alphas[] = {0, 128, 255, 256, -1, 1000, kMax, kMin};
  const VARIANT_BOOL solids[] = {-1, 0, 1, 2};
  for (const auto& size : sizes) {
    for (int trial = 0; trial < 60; ++trial) {
      const Picture p = RandomPictureWithMask(size[0], size[1], rng(), 0.3);
      auto coordinate = [&](int32_t extent) -> LONG {
        if (rng() % 4 == 0) return odd[rng() % std::size(odd)];
        return static_cast<LONG>(rng() % (extent + 6)) - 3;
      };
      const LONG left = coordinate(size[0]), right = coordinate(size[0]);
      const LONG top = coordinate(size[1]), bottom = coordinate(size[1]);
      const LONG color = static_cast<LONG>(rng());
      const LONG alpha = rng() % 3 == 0 ? alphas[rng() % std::size(alphas)] : static_cast<LONG>(rng() % 256);
      const double c = completeness[rng() % std::size(completeness)];
      const VARIANT_BOOL solid = solids[rng() % std::size(solids)];
      SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << " (" << left << "," << top << ")-(" << right
                                        << "," << bottom << ") alpha " << alpha << " c " << c << " solid " << solid);
      EXPECT_PICTURE_EQ(Draw(p, c, left, top, right, bottom, color, alpha, solid),
                        ReferenceRectangle(p, c, left, top, right, bottom, color, alpha, solid));
    }
  }
}

TEST(DrawRectangle, OutlineSolidAndEmptyRectangles) {
  Picture p(12, 12, 10);
  for (size_t i = 3; i < p.bytes.size(); i += 4) p.bytes[i] = 7;  // a mask that must stay
  // Outline 10 x 10 at (0, 0), opaque blue: rows 0 and 9, columns 0 and 9.
  const Picture outline = Draw(p, 1, 0, 0, 10, 10, 0x00FF0000, 255, 0);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      const uint8_t* px = outline.At(x, 11 - y);
      const bool edge = x < 10 && y < 10 && (x == 0 || x == 9 || y == 0 || y == 9);
      EXPECT_EQ(px[0], edge ? 255 : 10) << x << "," << y;
      EXPECT_EQ(px[2], edge ? 0 : 10) << x << "," << y;
      EXPECT_EQ(px[3], 7);
    }
  }
  // Solid, given with the corners the other way round, at half alpha.
  const Picture solid = Draw(p, 1, 10, 10, 0, 0, 0x000000FF, 255, VARIANT_TRUE);
  EXPECT_EQ(solid.At(5, 11 - 5)[2], Trunc(10 * (1 - 255 * 0.00392156862745098) + 255 * 1.0));
  const Picture half = Draw(p, 0.5, 0, 0, 10, 10, 0x000000FF, 255, VARIANT_TRUE);
  EXPECT_EQ(half.At(5, 11 - 5)[2], 132);  // trunc(10 x 0.5 + 0.5 x 255)
  EXPECT_EQ(half.At(5, 11 - 5)[0], 5);
  // Solid 1 paints nothing; so do an empty rectangle and alpha 0.
  EXPECT_PICTURE_EQ(Draw(p, 1, 0, 0, 10, 10, 0xFF, 255, 1), p);
  EXPECT_PICTURE_EQ(Draw(p, 1, 3, 0, 3, 10, 0xFF, 255, VARIANT_TRUE), p);
  EXPECT_PICTURE_EQ(Draw(p, 1, 0, 0, 10, 10, 0xFF, 0, VARIANT_TRUE), p);
  EXPECT_PICTURE_EQ(Draw(p, 0, 0, 0, 10, 10, 0xFF, 255, VARIANT_TRUE), p);
  // A one-pixel-wide outline is painted whole; y = 0 is the top memory row.
  const Picture column = Draw(p, 1, 4, 0, 5, 1, 0xFF, 255, 0);
  EXPECT_EQ(column.At(4, 11)[2], 255);
  EXPECT_EQ(column.At(4, 0)[2], 10);
}

TEST(DrawRectangle, HugeCornersAreClippedBeforeTheLoop) {
  const Picture p = RandomPicture(40, 30, 3);
  // Would walk 2^32 columns per row if the ranges were not clipped first.
  EXPECT_PICTURE_EQ(Draw(p, 1, kMin, kMin, kMax, kMax, 0x123456, 200, VARIANT_TRUE),
                    ReferenceRectangle(p, 1, kMin, kMin, kMax, kMax, 0x123456, 200, VARIANT_TRUE));
  // Outline of a huge rectangle: its edges are all outside, nothing painted.
  EXPECT_PICTURE_EQ(Draw(p, 1, kMin, kMin, kMax, kMax, 0x123456, 200, 0), p);
  EXPECT_PICTURE_EQ(Draw(p, 1, kMin, 5, kMax, 6, 0x123456, 200, 0),
                    ReferenceRectangle(p, 1, kMin, 5, kMax, 6, 0x123456, 200, 0));
}

TEST(DrawRectangle, NoPictureIsSFalse) {
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(object->DrawRectangle(1, 0, 0, 5, 5, 0, 255, VARIANT_TRUE), S_FALSE);
}

}  // namespace
}  // namespace vorlane::test
