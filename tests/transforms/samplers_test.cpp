// The two samplers: the last-column and last-row rule, the fill outside, and
// agreement with the reference at random and odd positions.
#include <cmath>
#include <limits>
#include <random>

#include "reference.h"
#include "transforms/samplers.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

uint8_t Bilinear(const Picture& p, double x, double y, int channel = 0, uint8_t fill = 77) {
  return SampleBilinear(x, y, p.bytes.data(), p.width, p.height, channel, 4, fill);
}
uint8_t Nearest(const Picture& p, double x, double y, int channel = 0, uint8_t fill = 77) {
  return SampleNearest(x, y, p.bytes.data(), p.width, p.height, channel, 4, fill);
}

TEST(Samplers, BilinearEdges) {
  // Channel 0 of pixel (x, y) is 10 * x + y: distinct everywhere and easy to mean.
  Picture p(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) p.At(x, y)[0] = static_cast<uint8_t>(10 * x + y);
  const struct { double x, y; int want; } cases[] = {
      {5, 1, 41},             // last column: the window moves inward, column 4
      {5.5, 1, 46},           // the same fraction as at 4.5: mean of columns 4 and 5 (41, 51)
      {4.5, 1, 46},
      {2, 3, 22},             // last row: row 2
      {5, 3, 42},             // last column and last row
      {2.5, 3.5, 27},         // mean of (2,2), (3,2), (2,3), (3,3): 22, 32, 23, 33 -> 27.5
      {0, 0, 0},
      {-0.0001, 1, 77},       // outside: the fill
      {6, 1, 77},
      {1, -0.0001, 77},
      {1, 4, 77},
      {-kInf, 1, 77}, {kInf, 1, 77}, {1e300, 1, 77}, {1, -1e300, 77},
      {kNaN, 1, 0},           // NaN: floor gives index 0, the weights are NaN, trunc gives 0
  };
  for (const auto& c : cases) EXPECT_EQ(Bilinear(p, c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST(Samplers, NearestEdges) {
  Picture p(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) p.At(x, y)[2] = static_cast<uint8_t>(10 * x + y);
  const struct { double x, y; int want; } cases[] = {
      {5.5, 1, 51}, {5.999, 3.999, 53}, {6, 1, 77}, {-0.0001, 0, 77}, {0, 4, 77},
      {2.9, 1.9, 21}, {kNaN, kNaN, 0}, {kInf, 0, 77}, {-1e300, 0, 77}};
  for (const auto& c : cases) EXPECT_EQ(Nearest(p, c.x, c.y, 2), c.want) << c.x << ", " << c.y;
}

TEST(Samplers, AgreeWithReferenceAtRandomPositions) {
  std::mt19937 rng(5);
  for (const auto& size : kCompareSizes) {
    const Picture p = RandomPicture(size.width, size.height, 100 + size.width);
    std::uniform_real_distribution<double> ux(-1.5, size.width + 1.5), uy(-1.5, size.height + 1.5);
    for (int i = 0; i < 2000; ++i) {
      double x = ux(rng), y = uy(rng);
      // Whole and half positions hit the window edges and the last-line rule.
      if (i % 3 == 0) x = std::floor(x);
      if (i % 5 == 0) y = std::floor(y * 2) / 2;
      for (int bpp : {1, 4}) {
        const int w = bpp == 1 ? size.width * 4 : size.width;  // one byte per pixel: a wider picture
        for (int c = 0; c < bpp; ++c) {
          ASSERT_EQ(SampleBilinear(x, y, p.bytes.data(), w, size.height, c, bpp, 9),
                    reference::SampleBilinear(x, y, p.bytes.data(), w, size.height, c, bpp, 9))
              << x << ", " << y;
          ASSERT_EQ(SampleNearest(x, y, p.bytes.data(), w, size.height, c, bpp, 9),
                    reference::SampleNearest(x, y, p.bytes.data(), w, size.height, c, bpp, 9))
              << x << ", " << y;
        }
      }
      uint8_t colour[3];
      SampleBilinearColour(x, y, p.bytes.data(), size.width, size.height, colour);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(colour[c], reference::SampleBilinear(x, y, p.bytes.data(), size.width, size.height, c, 4, 0));
    }
  }
}

}  // namespace
}  // namespace vorlane::test
