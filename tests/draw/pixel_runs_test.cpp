// The pixel runs of the drawing operations: every form this processor runs
// (the plain form always among them) against a literal rule, on random runs
// of every short length and at every alignment, with guard bytes around the
// run that must not change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/numeric.h"
#include "draw/pixel_runs.h"
#include "vector_units.h"

namespace vorlane::test {
namespace {

constexpr size_t kGuard = 80;  // bytes before and after every run

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// MaskBytes of 0, 1 or 255 in about the given share of the pixels, so that
// the vector forms meet both all-clear and partly set blocks.
void SprinkleMask(std::vector<uint8_t>& bytes, size_t first, size_t count, double share, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  for (size_t i = 0; i < count; ++i) bytes[first + 4 * i + 3] = u(rng) < share ? (rng() % 2 ? 1 : 255) : 0;
}

TEST(PixelRuns, ClearMaskBytesClearsTheFourthByteOfEveryWholePixel) {
  std::mt19937 rng(31);
  for (VectorUnit form : VectorUnitsHere())
    for (int64_t size = 0; size <= 300; ++size)
      for (double share : {0.0, 0.01, 0.5, 1.0}) {
        const size_t offset = rng() % 64;
        std::vector<uint8_t> bytes = RandomBytes(kGuard + offset + static_cast<size_t>(size) + kGuard, rng);
        SprinkleMask(bytes, kGuard + offset, static_cast<size_t>(size) / 4, share, rng);
        std::vector<uint8_t> want = bytes;
        for (int64_t o = 0; o + 3 < size; o += 4) want[kGuard + offset + static_cast<size_t>(o) + 3] = 0;
        ClearMaskBytes(bytes.data() + kGuard + offset, size, form);
        ASSERT_EQ(bytes, want) << Name(form) << " size " << size << " share " << share;
      }
}

TEST(PixelRuns, CopyColourRunKeepsTheTargetsMaskBytes) {
  std::mt19937 rng(32);
  for (VectorUnit form : VectorUnitsHere())
    for (int64_t count = 0; count <= 70; ++count)
      for (int round = 0; round < 4; ++round) {
        const size_t to = rng() % 16 * 4 + rng() % 2, from = rng() % 64;
        std::vector<uint8_t> target = RandomBytes(kGuard + to + 4 * static_cast<size_t>(count) + kGuard, rng);
        const std::vector<uint8_t> source = RandomBytes(kGuard + from + 4 * static_cast<size_t>(count) + kGuard, rng);
        std::vector<uint8_t> want = target;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
          for (size_t k = 0; k < 3; ++k) want[kGuard + to + 4 * i + k] = source[kGuard + from + 4 * i + k];
        CopyColourRun(target.data() + kGuard + to, source.data() + kGuard + from, count, form);
        ASSERT_EQ(target, want) << Name(form) << " count " << count;
      }
}

TEST(PixelRuns, FillColourRunKeepsTheTargetsMaskBytes) {
  std::mt19937 rng(35);
  for (VectorUnit form : VectorUnitsHere())
    for (int64_t count = 0; count <= 70; ++count) {
      const size_t to = rng() % 64;
      const uint32_t colour = static_cast<uint32_t>(rng());  // the top byte is not used
      std::vector<uint8_t> target = RandomBytes(kGuard + to + 4 * static_cast<size_t>(count) + kGuard, rng);
      std::vector<uint8_t> want = target;
      for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        for (size_t k = 0; k < 3; ++k) want[kGuard + to + 4 * i + k] = static_cast<uint8_t>(colour >> (8 * k));
      FillColourRun(target.data() + kGuard + to, colour, count, form);
      ASSERT_EQ(target, want) << Name(form) << " count " << count;
    }
}

ChannelTables RandomTables(std::mt19937& rng) {
  ChannelTables t;
  for (auto& table : t.table)
    for (uint8_t& entry : table) entry = static_cast<uint8_t>(rng());
  return t;
}

TEST(PixelRuns, LookUpRunInPlaceAndFromAnotherRun) {
  std::mt19937 rng(33);
  for (VectorUnit form : VectorUnitsHere())
    for (int64_t count = 0; count <= 70; ++count)
      for (bool inPlace : {true, false}) {
        const ChannelTables tables = RandomTables(rng);
        const size_t to = rng() % 64, from = rng() % 64;
        std::vector<uint8_t> target = RandomBytes(kGuard + to + 4 * static_cast<size_t>(count) + kGuard, rng);
        const std::vector<uint8_t> other = RandomBytes(kGuard + from + 4 * static_cast<size_t>(count) + kGuard, rng);
        const uint8_t* source = inPlace ? target.data() + kGuard + to : other.data() + kGuard + from;
        std::vector<uint8_t> want = target;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
          for (size_t k = 0; k < 3; ++k) want[kGuard + to + 4 * i + k] = tables.table[k][source[4 * i + k]];
        LookUpRun(target.data() + kGuard + to, source, count, tables, form);
        ASSERT_EQ(target, want) << Name(form) << " count " << count << (inPlace ? " in place" : "");
      }
}

// Every byte value in every channel, so that both halves of every table are
// reached in every lane.
TEST(PixelRuns, LookUpRunReachesEveryEntryOfEveryTable) {
  std::mt19937 rng(34);
  const ChannelTables tables = RandomTables(rng);
  std::vector<uint8_t> source(256 * 4);
  for (size_t v = 0; v < 256; ++v)
    for (size_t k = 0; k < 4; ++k) source[4 * v + k] = static_cast<uint8_t>(v + 85 * k);
  for (VectorUnit form : VectorUnitsHere()) {
    std::vector<uint8_t> target = RandomBytes(source.size(), rng);
    const std::vector<uint8_t> before = target;
    LookUpRun(target.data(), source.data(), 256, tables, form);
    for (size_t i = 0; i < 256; ++i) {
      for (size_t k = 0; k < 3; ++k) ASSERT_EQ(target[4 * i + k], tables.table[k][source[4 * i + k]]) << i << " " << k;
      ASSERT_EQ(target[4 * i + 3], before[4 * i + 3]);
    }
  }
}

TEST(PixelRuns, BlendTablesFollowTheRule) {
  const double opacities[] = {0, 1, 128 / 255.0, 0.00392156862745098 * 77, -1.5, 3.9, -300 * 0.00392156862745098};
  const int32_t colors[] = {0, 0x123456, 0x7FFFFFFF, -1, static_cast<int32_t>(0x80FF00AA)};
  for (double a : opacities)
    for (int32_t color : colors) {
      const ChannelTables t = ChannelTables::Blend(a, color);
      const auto bits = static_cast<uint32_t>(color);
      const int32_t channel[3] = {static_cast<int32_t>((bits >> 16) & 0xFF), static_cast<int32_t>((bits >> 8) & 0xFF),
                                  static_cast<int32_t>(bits & 0xFF)};
      for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 256; ++s) {
          const double v = s * (1 - a) + channel[k] * a;
          ASSERT_EQ(t.table[k][s], static_cast<uint8_t>(static_cast<int64_t>(std::trunc(v)) & 0xFF))
              << a << " " << color << " " << k << " " << s;
        }
    }
}

}  // namespace
}  // namespace vorlane::test
