// DrawMovObject: the cell grid, the 53 patterns of the eight families, the
// whole-picture tint and the thresholds at both ends of Completeness, checked
// against a literal reference and on hand-made cases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "address_space_cap.h"
#include "draw/movable_objects.h"
#include "draw/pixel_runs.h"
#include "movable_objects_reference.h"
#include "vector_units.h"
#include "reference_numeric.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

struct RefResult {
  Picture picture;
  int32_t cellWidth, cellHeight;
};

// DrawMovObject step by step: the grid, the family's frame, every pixel.
RefResult ReferenceDrawMovObject(const Picture& in, double Completeness, int32_t Type, int32_t Divisions,
                                 int32_t Color, int32_t Alpha) {
  const int64_t W = in.width, H = in.height;
  const double p = RefClamp(Completeness);
  const Picture scratch = in;
  Picture out = in;
  const int32_t cellWidth = RefCellSize(in.width, Divisions);
  const int32_t cellHeight = RefCellSize(in.height, Divisions);
  RefResult result{out, cellWidth, cellHeight};

  const std::vector<int32_t> valid = AllMovableTypes();
  if (std::find(valid.begin(), valid.end(), Type) == valid.end()) return result;
  if (p < 0.001) return result;
  const double a = Alpha * 0.00392156862745098;
  const int colour[3] = {(Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF};  // blue, green, red
  auto tint = [&](uint8_t* target, const uint8_t* source) {
    for (int k = 0; k < 3; ++k) target[k] = RefLowByteOfTrunc(source[k] * (1 - a) + colour[k] * a);
  };
  if (p > 0.999) {
    const int64_t n = W * H * 4;
    for (int64_t i = 0; i < (n - 1) / 4 + 1; ++i) tint(&out.bytes[4 * i], &scratch.bytes[4 * i]);
    result.picture = out;
    return result;
  }
  const auto [cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh] = RefCellQuantities(p, cellWidth, cellHeight);
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      const int64_t rx = x % cw, ry = y % ch;
      uint8_t* target = out.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
      if (!IsSlidingType(Type)) {
        if (RefCovered(Type, p, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr))
          tint(target, scratch.At(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        continue;
      }
      const Source s = RefSliding(Type, x, y, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh);
      if (s.sx < 0 || s.sx >= W || s.sy < 0 || s.sy >= H) continue;
      const uint8_t* source = scratch.At(static_cast<int32_t>(s.sx), static_cast<int32_t>(s.sy));
      if (s.tinted)
        tint(target, source);
      else
        for (int k = 0; k < 3; ++k) target[k] = source[k];
    }
  result.picture = out;
  return result;
}

struct Outcome {
  HRESULT status;
  Picture picture;
  int32_t cellWidth, cellHeight;
};

Outcome RunMovObject(const Picture& in, double c, int32_t type, int32_t divisions, int32_t color, int32_t alpha,
                     bool useMask = false) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), in);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  Outcome o;
  o.status = object->DrawMovObject(c, type, divisions, color, alpha);
  o.picture = Fetch(object.get());
  o.cellWidth = Impl(object.get()).State().CellWidth;
  o.cellHeight = Impl(object.get()).State().CellHeight;
  EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
  return o;
}

TEST(DrawMovObject, MatchesReferenceOnRandomPicturesAndArguments) {
  std::mt19937 rng(5505);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {4, 4}, {5, 7}, {17, 9}, {9, 64}, {64, 3}, {33, 20}, {200, 150}};
  std::vector<int32_t> types = AllMovableTypes();
  for (int32_t t : {0, -1, 1106, 1208, 1099, 2104, 2204, 2302, 3119, kMax32, kMin32}) types.push_back(t);
  const double edges[] = {0.0009999, 0.001, 0.999, 0.9990001, 1, 0, -4, 9, std::nan("")};
  const int32_t divisions[] = {1, 2, 3, 5, 7, 0, -3, 1000, kMax32, kMin32};
  const int32_t alphas[] = {255, 0, 128, 64, -300, 1000, kMax32, kMin32};
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    const int rounds = w * h > 10000 ? 1 : 8;
    for (int32_t type : types)
      for (int round = 0; round < rounds; ++round) {
        const Picture picture = RandomPicture(w, h, rng());
        std::uniform_real_distribution<double> inside(0.001, 0.999);
        const double c = rng() % 4 == 0 ? edges[rng() % std::size(edges)] : inside(rng);
        const int32_t div = rng() % 3 == 0 ? divisions[rng() % std::size(divisions)]
                                           : 1 + static_cast<int32_t>(rng() % 6);
        const int32_t alpha = alphas[rng() % std::size(alphas)];
        const int32_t color = static_cast<int32_t>(rng());
        const RefResult want = ReferenceDrawMovObject(picture, c, type, div, color, alpha);
        const Outcome got = RunMovObject(picture, c, type, div, color, alpha, round % 2 == 1);
        EXPECT_EQ(got.status, S_OK);
        EXPECT_PICTURE_EQ(got.picture, want.picture)
            << w << "x" << h << " type " << type << " c " << c << " divisions " << div << " alpha " << alpha
            << " color " << color;
        EXPECT_EQ(got.cellWidth, want.cellWidth);
        EXPECT_EQ(got.cellHeight, want.cellHeight);
      }
  }
}

// The renderers in every vector form against the plain form, on random
// pictures of odd sizes with random MaskBytes (which every form must keep),
// so the plain form is checked on a processor that has more.  The sliding
// families read a copy, as the operation gives them.
TEST(DrawMovObject, EveryVectorFormGivesThePlainFormsBytes) {
  std::mt19937 rng(5506);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {17, 9}, {61, 33}, {9, 64}, {203, 151}};
  std::vector<int32_t> types = AllMovableTypes();
  const double edges[] = {0.001, 0.5, 0.999, 1, std::nan("")};
  for (const auto& size : sizes)
    for (int32_t type : types)
      for (int round = 0; round < 2; ++round) {
        const Picture picture = RandomPictureWithMask(size[0], size[1], rng(), 0.3);
        std::uniform_real_distribution<double> inside(0.001, 0.999);
        const double c = rng() % 4 == 0 ? edges[rng() % std::size(edges)] : inside(rng);
        const int32_t divisions = 1 + static_cast<int32_t>(rng() % 7);
        const ChannelTables tint = MakeTint(static_cast<int32_t>(rng()), static_cast<int32_t>(rng() % 300) - 20);
        const MovableFamily family = FamilyOf(type);
        auto render = [&](VectorUnit form) {
          Picture out = picture;
          const ImageView image{out.bytes.data(), out.width, out.height, false};
          const MovableFrame frame{image, IsSliding(family) ? picture.bytes.data() : out.bytes.data(),
                                   CellSize(out.width, divisions), CellSize(out.height, divisions), c, type, &tint,
                                   form};
          DrawMovableObject(frame, family);
          return out;
        };
        const Picture plain = render(VectorUnit::Plain);
        for (VectorUnit form : VectorUnitsHere())
          EXPECT_PICTURE_EQ(render(form), plain) << Name(form) << " " << size[0] << "x" << size[1] << " type "
                                                 << type << " c " << c << " divisions " << divisions;
      }
}

// Every pixel's colour tinted fully (Alpha 255) with red.
Picture AllRed(Picture p) {
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) p.At(x, y)[0] = 0, p.At(x, y)[1] = 0, p.At(x, y)[2] = 255;
  return p;
}

TEST(DrawMovObject, NothingBelowOneThousandthEverythingAboveTheLast) {
  const Picture picture = RandomPicture(23, 17, 4);
  for (int32_t type : AllMovableTypes()) {
    for (double c : {0.0, 0.0009999, -1.0})
      EXPECT_PICTURE_EQ(RunMovObject(picture, c, type, 2, 0xFF, 255).picture, picture) << type << " " << c;
    for (double c : {1.0, 0.9990001, 5.0})
      EXPECT_PICTURE_EQ(RunMovObject(picture, c, type, 2, 0xFF, 255).picture, AllRed(picture)) << type << " " << c;
  }
  // Types outside the eight families draw nothing, not even at 1.
  for (int32_t type : {0, 1106, 2104, 3119, 1099, 4000})
    for (double c : {0.5, 1.0}) {
      const Outcome o = RunMovObject(picture, c, type, 2, 0xFF, 255);
      EXPECT_EQ(o.status, S_OK);
      EXPECT_PICTURE_EQ(o.picture, picture) << type;
    }
}

TEST(DrawMovObject, CellGrid) {
  struct Case {
    int32_t w, h, divisions, cellWidth, cellHeight;
  } cases[] = {
      {2, 2, 5, 2, 2},     {10, 10, 3, 5, 5},    {3, 3, 3, 3, 3},        {10, 40, 3, 5, 13},
      {100, 10, 1, 100, 10}, {100, 10, 0, 100, 10}, {100, 10, -7, 100, 10}, {100, 12, 1000, 4, 4},
      {101, 12, kMax32, 4, 4}, {100, 12, kMin32, 100, 12}, {17, 9, 4, 4, 4},
  };
  for (const Case& k : cases) {
    const Outcome o = RunMovObject(RandomPicture(k.w, k.h, 1), 0.5, 1200, k.divisions, 0, 255);
    EXPECT_EQ(o.cellWidth, k.cellWidth) << k.w << "x" << k.h << " divisions " << k.divisions;
    EXPECT_EQ(o.cellHeight, k.cellHeight) << k.w << "x" << k.h << " divisions " << k.divisions;
  }
}

TEST(DrawMovObject, HandWorkedPatterns) {
  // 2 x 2, 1200 at 0.5: one cell, X1 = 0, only column 0 is tinted.
  {
    const Picture picture = RandomPicture(2, 2, 7);
    Picture want = picture;
    for (int32_t y = 0; y < 2; ++y) want.At(0, y)[0] = want.At(0, y)[1] = 0, want.At(0, y)[2] = 255;
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 1200, 9, 0xFF, 255).picture, want);
  }
  // 100 x 10, 1200 at 0.5 with red at full opacity: columns 0 to 49 red.
  {
    const Picture picture = RandomPicture(100, 10, 8);
    Picture want = picture;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 50; ++x) want.At(x, y)[0] = want.At(x, y)[1] = 0, want.At(x, y)[2] = 255;
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 1200, 1, 255, 255).picture, want);
  }
  // 2200 with Alpha 0 on 10 wide: c0..c9 becomes c5 c6 c7 c8 c9 c1 c2 c3 c4 c5.
  {
    const Picture picture = RandomPicture(10, 3, 9);
    Picture want = picture;
    const int from[10] = {5, 6, 7, 8, 9, 1, 2, 3, 4, 5};
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 10; ++x)
        for (int k = 0; k < 3; ++k) want.At(x, y)[k] = picture.At(from[x], y)[k];
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 2200, 1, 0xFFFFFF, 0).picture, want);
  }
  // Alpha 0 changes nothing under the coverage families.
  {
    const Picture picture = RandomPicture(12, 12, 10);
    for (int32_t type : {1100, 1203, 1305, 1401, 3106})
      EXPECT_PICTURE_EQ(RunMovObject(picture, 0.6, type, 2, 0xFFFFFF, 0).picture, picture) << type;
  }
  // 1305 at 0.5 on 21 x 21: exactly the pixels with (rx − 10)² + (ry − 10)² < 110.25.
  {
    const Picture picture(21, 21, 0);
    const Picture got = RunMovObject(picture, 0.5, 1305, 1, 0xFFFFFF, 255).picture;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 21; ++x) {
        const bool inside = (x - 10) * (x - 10) + (y - 10) * (y - 10) < 110.25;
        ASSERT_EQ(got.At(x, y)[0], inside ? 255 : 0) << x << "," << y;
        ASSERT_EQ(got.At(x, y)[3], 0);
      }
  }
}

TEST(DrawMovObject, BlockThresholds) {
  const Picture picture(64, 64, 0);
  auto tinted = [&](double c, int32_t type) {
    const Picture got = RunMovObject(picture, c, type, 1, 0xFFFFFF, 255).picture;
    int count = 0;
    for (size_t i = 0; i < got.bytes.size(); i += 4) count += got.bytes[i] == 255;
    return count;
  };
  const double justBelow = std::nextafter(1.0 / 63, 0.0);
  for (int32_t type = 3100; type <= 3118; ++type) EXPECT_EQ(tinted(justBelow, type), 0) << type;
  // Values 0 to 61 are reached at 0.999; 3104's blocks of 62, 63 and 64
  // (8 × 8 pixels each in a 64 × 64 cell) wait for the whole-picture tint.
  EXPECT_EQ(tinted(0.999, 3104), 64 * 64 - 3 * 8 * 8);
  EXPECT_EQ(tinted(0.999, 3100), 64 * 64 - 2 * 8 * 8);
  EXPECT_EQ(tinted(0.9991, 3104), 64 * 64);
  // At 1/63 exactly the threshold is 1: only the blocks of value 0.
  EXPECT_EQ(tinted(1.0 / 63 + 1e-12, 3100), 8 * 8);
  EXPECT_EQ(tinted(1.0 / 63 + 1e-12, 3102), 0) << "3102 has no 0";
}

// Every block of every pattern, at every threshold from 1 to 62: a 64 × 64
// cell has blocks of 8 × 8 pixels, and block (row r, column c) is tinted
// exactly when its value is below the threshold.
TEST(DrawMovObject, BlockOrdersAtEveryThreshold) {
  const Picture picture(64, 64, 0);
  ComPtr<IVideoTransform> object = NewTransform();
  for (int32_t type = 3100; type <= 3118; ++type) {
    const auto& table = BlockTable(type);
    for (int threshold = 1; threshold <= 62; ++threshold) {
      Load(object.get(), picture);
      ASSERT_EQ(object->DrawMovObject((threshold + 0.5) / 63, type, 1, 0xFFFFFF, 255), S_OK);
      const Picture got = Fetch(object.get());
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          ASSERT_EQ(got.At(c * 8 + 4, r * 8 + 4)[1], table[r][c] < threshold ? 255 : 0)
              << type << " threshold " << threshold << " block row " << r << " column " << c;
    }
  }
}

TEST(DrawMovObject, BlockTablesAsListed) {
  for (int32_t type = 3100; type <= 3118; ++type) {
    const auto table = BlockTable(type);
    ASSERT_EQ(table.size(), 8u) << type;
    std::vector<int> values;
    for (const auto& row : table) {
      ASSERT_EQ(row.size(), 8u) << type;
      values.insert(values.end(), row.begin(), row.end());
    }
    std::sort(values.begin(), values.end());
    const bool ordering = type <= 3101 || (type >= 3104 && type <= 3106) || type >= 3111;
    if (!ordering) continue;
    // The orders visit every block once: 0 to 63, except 3104, which has 64
    // in place of 52.
    for (int i = 0; i < 64; ++i) {
      const int want = type == 3104 && i >= 52 ? i + 1 : i;
      ASSERT_EQ(values[i], want) << type;
    }
  }
}

// On a picture 50,000 pixels wide in one cell, cw² + ch² passes 2^31; the
// circles must still be circles.
TEST(DrawMovObject, CirclesOnAWideCell) {
  const Picture picture = RandomPicture(50000, 2, 11);
  for (int32_t type : {1304, 1305}) {
    const Outcome got = RunMovObject(picture, 0.5, type, 1, 0xFF, 255);
    EXPECT_PICTURE_EQ(got.picture, ReferenceDrawMovObject(picture, 0.5, type, 1, 0xFF, 255).picture) << type;
    // The opening circle at 0.5 reaches about 0.35 × 50,000 from the centre.
    const bool centreRed = got.picture.At(25000, 0)[2] == 255 && got.picture.At(25000, 0)[0] == 0;
    EXPECT_EQ(centreRed, type == 1305) << type;
  }
}

TEST(DrawMovObject, NoPicture) {
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(object->DrawMovObject(0.5, 1200, 1, 0, 255), S_FALSE);
  EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
}

// Without memory for the scratch copy, a sliding pattern and a border fail
// with E_OUTOFMEMORY before touching the picture: the claimed 20000 x 20000
// picture lies over a 64-byte block, so any read of it would crash.
TEST(DrawMovObjectDeathTest, ScratchCopyFailureLeavesThePicture) {
  for (int call = 0; call < 2; ++call) {
    EXPECT_EXIT(
        {
          ComPtr<IVideoTransform> object = NewTransform();
          std::vector<uint8_t> block(64, 7);
          SAFEARRAY* huge = ClaimedPicture(block, 20000, 20000);
          if (object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(huge)) != S_OK) std::exit(2);
          CapAddressSpace(256u << 20);
          const HRESULT hr = call == 0 ? object->DrawMovObject(0.5, 2200, 4, 0xFF, 255)
                                       : object->DrawBorder(0.5, 0xFF, 100, 10100);
          const bool untouched = std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 7; });
          std::exit(hr == E_OUTOFMEMORY && untouched && Impl(object.get()).State().ScratchCopy == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (call == 0 ? "DrawMovObject" : "DrawBorder");
  }
}

}  // namespace
}  // namespace vorlane::test
