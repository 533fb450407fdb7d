// The vector table lookups against ApplyLut and ApplyLut3, on random tables and pictures of
// many lengths (so that every remainder after the vector steps occurs).
#include <random>

#include "adjust/lut.h"
#include "compare.h"

namespace vorlane::test {
namespace {

TEST(ApplyTable, SameBytesAsApplyLutAndApplyLut3) {
  std::mt19937 rng(2024);
  uint8_t table[256], red[256], green[256], blue[256];
  for (int32_t width = 2; width <= 41; ++width) {
    for (int32_t height : {2, 3}) {
      for (bool useMask : {false, true}) {
        for (auto& t : table) t = static_cast<uint8_t>(rng() >> 24);
        const Picture input = RandomPictureWithMask(width, height, rng(), useMask ? 0.3 : 0.0);
        Picture want = input, got = input;
        ASSERT_TRUE(ApplyLut(ImageView{want.bytes.data(), width, height, useMask}, table));
        ASSERT_TRUE(adjust::ApplyTable(ImageView{got.bytes.data(), width, height, useMask}, table));
        EXPECT_PICTURE_EQ(got, want) << width << "x" << height << (useMask ? " with mask" : "");
        for (int i = 0; i < 256; ++i) {
          red[i] = static_cast<uint8_t>(rng() >> 24);
          green[i] = static_cast<uint8_t>(rng() >> 24);
          blue[i] = static_cast<uint8_t>(rng() >> 24);
        }
        want = input;
        got = input;
        ASSERT_TRUE(ApplyLut3(ImageView{want.bytes.data(), width, height, useMask}, red, green, blue));
        ASSERT_TRUE(adjust::ApplyTables(ImageView{got.bytes.data(), width, height, useMask}, red, green, blue));
        EXPECT_PICTURE_EQ(got, want) << "three tables " << width << "x" << height << (useMask ? " with mask" : "");
      }
    }
  }
  // Every byte value through an arbitrary table, MaskBytes all non-zero but
  // the mask off.
  Picture all(64, 4);
  for (size_t i = 0; i < all.bytes.size(); ++i) all.bytes[i] = static_cast<uint8_t>(i % 4 == 3 ? 1 + i % 255 : i / 3);
  for (auto& t : table) t = static_cast<uint8_t>(rng() >> 24);
  Picture want = all, got = all;
  ApplyLut(ImageView{want.bytes.data(), 64, 4, false}, table);
  adjust::ApplyTable(ImageView{got.bytes.data(), 64, 4, false}, table);
  EXPECT_PICTURE_EQ(got, want);
}

TEST(ApplyTable, NullTableChangesNothing) {
  Picture p = RandomPicture(20, 3, 1);
  const Picture before = p;
  uint8_t table[256] = {};
  EXPECT_FALSE(adjust::ApplyTable(ImageView{p.bytes.data(), 20, 3, false}, nullptr));
  EXPECT_FALSE(adjust::ApplyTables(ImageView{p.bytes.data(), 20, 3, false}, table, nullptr, table));
  EXPECT_PICTURE_EQ(p, before);
}

}  // namespace
}  // namespace vorlane::test
