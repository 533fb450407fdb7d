// The shared pieces of the effects that their fast paths rest on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/kernels.h"

namespace vorlane::effects {
namespace {

TEST(BoundedDivider, EqualsIntegerDivisionForEveryDividendAndDivisor) {
  for (uint32_t d = 1; d <= BoundedDivider::kMaxDivisor; ++d) {
    const BoundedDivider divide(d);
    for (uint32_t s = 0; s <= BoundedDivider::kMaxDividend; ++s)
      if (divide(s) != s / d) FAIL() << s << " / " << d << " gave " << divide(s);
  }
}

TEST(WindowDivider, EqualsIntegerDivisionForEveryWindowAndSum) {
  for (uint32_t d = 1; d <= WindowDivider::kMaxDivisor; d += 2) {
    const WindowDivider divide(d);
    for (uint32_t s = 0; s <= 255 * d; ++s)
      if (divide(s) != s / d) FAIL() << s << " / " << d << " gave " << int{divide(s)};
  }
}

TEST(CountInRange, ClampsThenTruncatesAndTakesTheLowerBoundForNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double v;
    int32_t want;
  } cases[] = {{-5, 1}, {0.99, 1}, {1, 1}, {1.99, 1}, {254.9, 254}, {255, 255}, {1e300, 255},
               {-1e300, 1}, {nan, 1}, {std::numeric_limits<double>::infinity(), 255}};
  for (const auto& c : cases) EXPECT_EQ(CountInRange(c.v, 1, 255), c.want) << c.v;
}

TEST(BlendTable, IsTheTruncatedBlendOfEveryPair) {
  for (double p : {0.0, 1.0, 0.5, 0.3, 0.999, std::numeric_limits<double>::quiet_NaN()}) {
    const BlendTable blend(p);
    for (int src = 0; src < 256; ++src)
      for (int f = 0; f < 256; ++f)
        ASSERT_EQ(blend(static_cast<uint8_t>(src), static_cast<uint8_t>(f)), LowByte(Trunc(src * (1 - p) + f * p)));
  }
}

TEST(BlendRule, EqualsTheBlendTableForEveryPair) {
  for (double p : {0.0, 1.0, 0.5, 0.3, 0.999, 1e-300, 0.1, std::numeric_limits<double>::quiet_NaN()}) {
    const BlendTable table(p);
    const BlendRule rule(p);
    std::vector<uint8_t> src(256 * 256), f(256 * 256);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i >> 8), f[i] = static_cast<uint8_t>(i);
    rule.Apply(src.data(), f.data(), f.size());
    for (size_t i = 0; i < src.size(); ++i)
      ASSERT_EQ(f[i], table(static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i))) << p << " at " << i;
  }
}

// The integer form of the 3 × 3 kernels equals the double formula for every
// whole weight and divisor it admits and every sum the kernel can form, and
// every whole weight that the blur (divisor c + 8) and the sharpen (c − 8)
// can reach is admitted.
TEST(WholeWeight, EqualsTheDoubleFormulaForEveryAdmittedWeightAndSum) {
  int admitted = 0;
  // Beyond the largest admitted values too, so that a wider admission is
  // checked by the same loops.
  for (int32_t c = 1; c <= 2 * WholeWeight::kLargestWeight; ++c) {
    for (int32_t d = 1; d <= 2 * WholeWeight::kLargestDivisor; ++d) {
      if (!WholeWeight::Applies(c, d)) continue;
      ++admitted;
      const WholeWeight weight(c, d);
      const double normaliser = 1.0 / d;
      for (int32_t s = -WholeWeight::kLargestSum; s <= 255 * c + WholeWeight::kLargestSum; ++s) {
        const uint8_t want = ClampToByte(static_cast<double>(s) * normaliser);
        if (WholeWeight::Quotient(s, weight.multiplier()) != want) FAIL() << "c " << c << " d " << d << " s " << s;
      }
    }
  }
  EXPECT_GT(admitted, 0);
  for (int32_t c = 1; c <= 21; ++c) EXPECT_TRUE(WholeWeight::Applies(c, c + 8)) << "blur " << c;
  for (int32_t c = 9; c <= 32; ++c) EXPECT_TRUE(WholeWeight::Applies(c, c - 8)) << "sharpen " << c;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [c, d] : {std::pair{1.5, 9.5}, {nan, 9.0}, {9.0, nan}, {0.0, 8.0}, {21.0, 29.0000001}, {1.0, 49.0}})
    EXPECT_FALSE(WholeWeight::Applies(c, d)) << c << " " << d;
}

TEST(Transpose, SwapsRowsAndColumnsOfOddSizes) {
  for (const auto& [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {3, 17}, {40, 5}, {33, 33}}) {
    std::vector<uint8_t> from(static_cast<size_t>(w * h * 4)), to(from.size()), back(from.size());
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 7 + 3);
    Transpose(from.data(), w, h, to.data());
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(to[((x * h) + y) * 4 + c], from[((y * w) + x) * 4 + c]);
    Transpose(to.data(), h, w, back.data());
    EXPECT_EQ(back, from);
  }
}

}  // namespace
}  // namespace vorlane::effects
