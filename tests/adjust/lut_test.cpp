// The table lookups in every vector form this processor has, the plain form
// included, against ApplyLut and ApplyLut3, on random tables and pictures of
// many lengths (so that every remainder after the vector steps occurs).
#include <random>

#include "adjust/lut.h"
#include "compare.h"
#include "vector_units.h"

namespace vorlane::test {
namespace {

TEST(ApplyTable, SameBytesAsApplyLutAndApplyLut3) {
  for (const VectorUnit unit : VectorUnitsHere()) {
    std::mt19937 rng(2024);
    uint8_t table[256], red[256], green[256], blue[256];
    // Up to 270 pixels: past four AVX-512 steps of 64 pixels and every
    // remainder of a step.
    for (int32_t width = 2; width <= 90; ++width) {
      for (int32_t height : {2, 3}) {
        for (bool useMask : {false, true}) {
          for (auto& t : table) t = static_cast<uint8_t>(rng() >> 24);
          const Picture input = RandomPictureWithMask(width, height, rng(), useMask ? 0.3 : 0.0);
          Picture want = input, got = input;
          ASSERT_TRUE(ApplyLut(ImageView{want.bytes.data(), width, height, useMask}, table));
          ASSERT_TRUE(adjust::ApplyTable(ImageView{got.bytes.data(), width, height, useMask}, table, unit));
          EXPECT_PICTURE_EQ(got, want) << Name(unit) << " " << width << "x" << height << (useMask ? " with mask" : "");
          for (int i = 0; i < 256; ++i) {
            red[i] = static_cast<uint8_t>(rng() >> 24);
            green[i] = static_cast<uint8_t>(rng() >> 24);
            blue[i] = static_cast<uint8_t>(rng() >> 24);
          }
          want = input;
          got = input;
          ASSERT_TRUE(ApplyLut3(ImageView{want.bytes.data(), width, height, useMask}, red, green, blue));
          ASSERT_TRUE(
              adjust::ApplyTables(ImageView{got.bytes.data(), width, height, useMask}, red, green, blue, unit));
          EXPECT_PICTURE_EQ(got, want) << Name(unit) << " three tables " << width << "x" << height
                                       << (useMask ? " with mask" : "");
        }
      }
    }
  }
}

// Every byte value in every channel through one table and through three,
// MaskBytes all non-zero: with the mask off they are ignored and kept, with
// it on every pixel keeps its colour.
TEST(ApplyTable, EveryByteValueInEveryChannel) {
  Picture all(64, 4);
  for (size_t i = 0; i < all.bytes.size(); ++i) all.bytes[i] = static_cast<uint8_t>(i % 4 == 3 ? 1 + i % 255 : i / 3);
  std::mt19937 rng(7);
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(rng() >> 24);
    green[i] = static_cast<uint8_t>(rng() >> 24);
    blue[i] = static_cast<uint8_t>(rng() >> 24);
  }
  for (const VectorUnit unit : VectorUnitsHere()) {
    for (const uint8_t* t : {red, green, blue}) {
      Picture want = all, got = all;
      ApplyLut(ImageView{want.bytes.data(), 64, 4, false}, t);
      adjust::ApplyTable(ImageView{got.bytes.data(), 64, 4, false}, t, unit);
      EXPECT_PICTURE_EQ(got, want) << Name(unit);
    }
    Picture want = all, got = all;
    ApplyLut3(ImageView{want.bytes.data(), 64, 4, false}, red, green, blue);
    adjust::ApplyTables(ImageView{got.bytes.data(), 64, 4, false}, red, green, blue, unit);
    EXPECT_PICTURE_EQ(got, want) << Name(unit) << " three tables";
    got = all;
    adjust::ApplyTables(ImageView{got.bytes.data(), 64, 4, true}, red, green, blue, unit);
    EXPECT_PICTURE_EQ(got, all) << Name(unit) << " all protected";
  }
}

TEST(ApplyTable, NullTableChangesNothing) {
  for (const VectorUnit unit : VectorUnitsHere()) {
    Picture p = RandomPicture(20, 3, 1);
    const Picture before = p;
    uint8_t table[256] = {};
    EXPECT_FALSE(adjust::ApplyTable(ImageView{p.bytes.data(), 20, 3, false}, nullptr, unit));
    EXPECT_FALSE(adjust::ApplyTables(ImageView{p.bytes.data(), 20, 3, false}, table, nullptr, table, unit));
    EXPECT_PICTURE_EQ(p, before) << Name(unit);
  }
}

}  // namespace
}  // namespace vorlane::test
