// DrawBorder: band widths, solid, soft and gradient styles, the corner split,
// the scaling of the picture into the band and Types outside the table,
// checked against a literal reference and on hand-made cases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "draw/border_scale.h"
#include "transforms/samplers.h"
#include "reference_numeric.h"
#include "vector_units.h"
#include "reference_samplers.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

using Sampler = uint8_t (*)(double, double, const uint8_t*, int32_t, int32_t, int, int, uint8_t);

// The border algorithm step by step.  The scaling pass samples with
// `sample`: the reference sampler, or the component's own.
Picture ReferenceDrawBorder(const Picture& in, double Completeness, int32_t Color, int32_t Size,
                            int32_t Type, Sampler sample = reference::SampleBilinear) {
  Picture out = in;
  const int32_t W = in.width, H = in.height;
  const double p = RefClamp(Completeness);
  const int32_t M = std::min(H / 2 - 1, W / 2 - 1);
  const int32_t S = Size < 0 ? 0 : (Size > M ? M : Size);
  const int32_t b = RefTrunc(S * p);
  if (b == 0) return out;

  bool known = false;
  int g = 0, s = 0;
  for (int gg = 1; gg <= 4; ++gg)
    for (int ss = 0; ss <= 6; ++ss)
      if (Type == 10000 + 100 * gg + ss) known = true, g = gg, s = ss;
  // Inner rectangle: columns left..right, rows bottom..top.
  int32_t left = 0, right = W - 1, bottom = 0, top = H - 1;
  if (known) {
    switch (s) {
      case 0: left = b, right = W - 1 - b, bottom = b, top = H - 1 - b; break;
      case 1: left = b; break;
      case 2: top = H - 1 - b; break;
      case 3: right = W - 1 - b; break;
      case 4: bottom = b; break;
      case 5: left = b, right = W - 1 - b; break;
      case 6: bottom = b, top = H - 1 - b; break;
    }
  }
  const int colour[3] = {(Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF};  // blue, green, red
  int light[3], dark[3];
  for (int k = 0; k < 3; ++k) light[k] = RefClampToByte(colour[k] + 128), dark[k] = RefClampToByte(colour[k] - 128);
  const Picture scratch = in;

  if (!(known && g == 2)) {
    for (int64_t j = 0; j <= top - bottom; ++j)
      for (int64_t i = 0; i <= right - left; ++i) {
        double sy = static_cast<double>(int64_t{H} * j) / (top - bottom);
        if (sy > H - 0.001) sy = H - 0.001;
        double sx = static_cast<double>(int64_t{W} * i) / (right - left);
        if (sx > W - 0.001) sx = W - 0.001;
        for (int k = 0; k < 3; ++k)
          out.At(static_cast<int32_t>(left + i), static_cast<int32_t>(bottom + j))[k] =
              sample(sx, sy, scratch.bytes.data(), W, H, k, 4, 0);
      }
  }
  if (!known) return out;
  const bool hasLeft = s == 0 || s == 1 || s == 5, hasRight = s == 0 || s == 3 || s == 5;
  const bool hasTop = s == 0 || s == 2 || s == 6, hasBottom = s == 0 || s == 4 || s == 6;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      if (x >= left && x <= right && y >= bottom && y <= top) continue;
      std::vector<int32_t> distances;  // from the edge of each band the pixel lies in
      if (hasLeft && x < b) distances.push_back(x);
      if (hasRight && x > W - 1 - b) distances.push_back(W - 1 - x);
      if (hasBottom && y < b) distances.push_back(y);
      if (hasTop && y > H - 1 - b) distances.push_back(H - 1 - y);
      const int32_t d = *std::min_element(distances.begin(), distances.end());
      uint8_t* px = out.At(x, y);
      for (int k = 0; k < 3; ++k) {
        const int c = colour[k];
        if (g == 1) {
          px[k] = static_cast<uint8_t>(c);
        } else if (g == 3 || g == 4) {
          const int t = g == 3 ? light[k] : dark[k];
          px[k] = RefClampToByte(c + static_cast<double>((t - c) * d) / b);
        } else {
          const double f = d > b * 0.5 ? (d - b * 0.5) / (b * 0.5) : 0.0;
          const double orig = scratch.At(x, y)[k];
          px[k] = static_cast<uint8_t>(RefTrunc(orig * f + c * (1 - f)));
        }
      }
    }
  return out;
}

std::vector<int32_t> AllBorderTypes() {
  std::vector<int32_t> types;
  for (int g = 1; g <= 4; ++g)
    for (int s = 0; s <= 6; ++s) types.push_back(10000 + 100 * g + s);
  return types;
}

TEST(DrawBorder, MatchesReferenceOnRandomPicturesAndArguments) {
  std::mt19937 rng(5404);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {4, 4}, {5, 7}, {17, 9}, {9, 64}, {64, 3}, {33, 20}, {200, 150}};
  std::vector<int32_t> types = AllBorderTypes();
  for (int32_t t : {0, -1, 10007, 10099, 10107, 10199, 10207, 10407, 10500, 9999, kMin32, kMax32}) types.push_back(t);
  const double completeness[] = {1, 0.5, 0.83, 0.001, 0, -3, 7, std::nan("")};
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    for (size_t n = 0; n < 3 * types.size(); ++n) {
      const Picture picture = RandomPictureWithMask(w, h, rng(), n % 3 ? 0.0 : 0.5);
      const int32_t type = types[n % types.size()];
      int32_t borderSize;
      switch (rng() % 5) {
        case 0: borderSize = kMax32; break;
        case 1: borderSize = kMin32 + static_cast<int32_t>(rng() % 3); break;
        default: borderSize = static_cast<int32_t>(rng() % (std::min(w, h) / 2 + 6)) - 3; break;
      }
      const double c = completeness[rng() % std::size(completeness)];
      const int32_t color = static_cast<int32_t>(rng());
      const Picture want = ReferenceDrawBorder(picture, c, color, borderSize, type);
      const Picture got =
          test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(c, color, borderSize, type); }, S_OK,
                    n % 2 == 1);
      EXPECT_PICTURE_EQ(got, want) << w << "x" << h << " type " << type << " size " << borderSize << " c " << c
                                   << " color " << color;
      // The scaling samples exactly as the shared bilinear sampler does.
      if (n % 4 == 0) {
        EXPECT_PICTURE_EQ(got, ReferenceDrawBorder(picture, c, color, borderSize, type, vorlane::SampleBilinear));
      }
    }
  }
}

// The scaling pass in every vector form against the plain form, on random
// pictures of odd sizes and random inner rectangles: from the whole picture
// to two pixels, so that the windows of a block of columns lie close
// together or far apart, and wide pictures whose last windows end at the
// last byte of a row.
TEST(DrawBorder, ScalingInEveryVectorFormGivesThePlainFormsBytes) {
  std::mt19937 rng(5405);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {17, 9}, {61, 33}, {9, 64}, {203, 151}, {1031, 7}};
  for (const auto& size : sizes)
    for (int round = 0; round < 40; ++round) {
      const int32_t w = size[0], h = size[1];
      const Picture picture = RandomPictureWithMask(w, h, rng(), 0.3);
      auto span = [&](int32_t extent, int32_t* low, int32_t* high) {
        const int32_t most = std::max(0, extent / 2 - 1);
        const int32_t band = rng() % 3 == 0 ? static_cast<int32_t>(rng() % (most + 1)) : static_cast<int32_t>(rng() % 4);
        *low = rng() % 2 ? band : 0;
        *high = rng() % 2 ? extent - 1 - band : extent - 1;
        if (*high <= *low) *low = 0, *high = extent - 1;
      };
      InnerRect inner;
      span(w, &inner.left, &inner.right);
      span(h, &inner.bottom, &inner.top);
      auto scale = [&](VectorUnit form) {
        Picture out = picture;
        ScaleIntoInner(ImageView{out.bytes.data(), w, h, false}, picture.bytes.data(), inner, form);
        return out;
      };
      const Picture plain = scale(VectorUnit::Plain);
      for (VectorUnit form : VectorUnitsHere())
        EXPECT_PICTURE_EQ(scale(form), plain) << Name(form) << " " << w << "x" << h << " columns " << inner.left
                                              << ".." << inner.right << " rows " << inner.bottom << ".." << inner.top;
    }
}

// A 320 x 240 picture of random bytes, MaskBytes included.
Picture Frame320() { return RandomPicture(320, 240, 320); }

bool HasColour(const Picture& p, int32_t x, int32_t y, uint8_t blue, uint8_t green, uint8_t red) {
  const uint8_t* px = p.At(x, y);
  return px[0] == blue && px[1] == green && px[2] == red;
}

TEST(DrawBorder, BandWidthAndInnerRectangle) {
  const Picture picture = Frame320();
  struct Case {
    double c;
    int32_t size;
    int32_t band;  // expected band width b
  } cases[] = {{0.5, 7, 3}, {1, 10, 10}, {1, 1000, 119}, {1, -5, 0}, {0.09, 10, 0}, {std::nan(""), 10, 0}};
  for (const Case& k : cases) {
    const Picture got = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(k.c, 0x0000FF, k.size, 10100); });
    if (k.band == 0) {
      EXPECT_PICTURE_EQ(got, picture) << "no band: unchanged";
      continue;
    }
    const int32_t b = k.band;
    // Pure red exactly on the pixels outside columns b..319-b, rows b..239-b.
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const bool band = x < b || x > 319 - b || y < b || y > 239 - b;
        if (band) {
          ASSERT_TRUE(HasColour(got, x, y, 0, 0, 255)) << x << "," << y << " b " << b;
        }
        ASSERT_EQ(got.At(x, y)[3], picture.At(x, y)[3]) << "MaskByte kept";
      }
    // The picture is scaled into the inner rectangle: its bottom-left pixel
    // samples the picture's bottom-left pixel.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(got.At(b, b)[ch], picture.At(0, 0)[ch]);
    EXPECT_PICTURE_EQ(got, ReferenceDrawBorder(picture, k.c, 0x0000FF, k.size, 10100));
  }
}

TEST(DrawBorder, ShadesAlongTheBand) {
  Picture picture(40, 30);
  for (size_t i = 0; i < picture.bytes.size(); ++i) picture.bytes[i] = static_cast<uint8_t>(i % 4 == 3 ? 7 : 60);
  struct Case {
    int32_t type, color;
    uint8_t atDistance[4];  // every channel of the band pixel at distance 0..3 on the left edge
  } cases[] = {
      {10100, 0x808080, {128, 128, 128, 128}},
      {10300, 0x808080, {128, 159, 191, 223}},  // toward 255: 128 + 127 × d / 4
      {10400, 0x808080, {128, 96, 64, 32}},     // toward 0: 128 − 128 × d / 4
      {10200, 0x808080, {128, 128, 128, 94}},   // soft: colour out to b/2, then (60 + 128) / 2 at d = 3
      {10300, 0xF0F0F0, {240, 243, 247, 251}},  // light shade clamped at 255
      {10400, 0x101010, {16, 12, 8, 4}},        // dark shade clamped at 0
  };
  for (const Case& k : cases) {
    const Picture got = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, k.color, 4, k.type); });
    for (int32_t d = 0; d < 4; ++d)
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(got.At(d, 15)[ch], k.atDistance[d]) << k.type << " d " << d;
    if (k.type == 10200) {
      EXPECT_EQ(got.At(4, 15)[0], 60) << "soft: the picture is not scaled";
    }
    EXPECT_PICTURE_EQ(got, ReferenceDrawBorder(picture, 1, k.color, 4, k.type));
  }
}

TEST(DrawBorder, CornersSplitAlongTheDiagonal) {
  Picture picture(40, 40, 0);
  const Picture got = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, 0x000000, 8, 10400); });
  // Colour 0 toward the dark shade 0 is 0 everywhere, so use the light shade.
  const Picture light = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, 0x000000, 8, 10300); });
  auto shade = [](int d) { return static_cast<uint8_t>(128 * d / 8); };
  EXPECT_EQ(light.At(2, 5)[0], shade(2)) << "left edge distance 2, bottom distance 5";
  EXPECT_EQ(light.At(5, 2)[0], shade(2));
  EXPECT_EQ(light.At(37, 36)[0], shade(2)) << "right 2, top 3";
  EXPECT_EQ(light.At(6, 6)[0], shade(6));
  // A one-sided band ignores the other edges: the left band's pixel in the
  // bottom row is at distance x.
  const Picture left = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, 0x000000, 8, 10301); });
  EXPECT_EQ(left.At(5, 0)[0], shade(5));
  EXPECT_EQ(left.At(5, 39)[0], shade(5));
  EXPECT_EQ(got.At(5, 0)[0], 0);
}

TEST(DrawBorder, SmallPicturesAndTypesOutsideTheTable) {
  for (auto [w, h] : {std::pair{2, 2}, {3, 3}, {2, 50}, {50, 3}}) {
    const Picture picture = RandomPicture(w, h, 17);
    for (int32_t type : {10100, 10200, 10306, 12345})
      EXPECT_PICTURE_EQ(test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, -1, 100, type); }), picture)
          << w << "x" << h << " " << type;
  }
  const Picture picture = RandomPicture(30, 20, 18);
  for (int32_t type : {10107, 10000, 0, -10100, 20100}) {
    const Picture got = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, 0x00FF00, 10, type); });
    // No band, but the whole picture is resampled onto itself and changes.
    EXPECT_NE(got, picture) << type;
    EXPECT_PICTURE_EQ(got, ReferenceDrawBorder(picture, 1, 0x00FF00, 10, type));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_FALSE(HasColour(got, x, y, 0, 255, 0) && !HasColour(picture, x, y, 0, 255, 0));
  }
  ComPtr<IVideoTransform> empty = NewTransform();
  EXPECT_EQ(empty->DrawBorder(1, 0, 5, 10100), S_FALSE);
}

// On a picture 50,000 pixels wide the column products Width × i pass 2^31;
// formed in 64 bits, the right part is scaled like the left.
TEST(DrawBorder, WidePictureScalesAcrossItsWholeWidth) {
  Picture picture(50000, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 50000; ++x) {
      uint8_t* p = picture.At(x, y);
      p[0] = static_cast<uint8_t>(100 + x % 7), p[1] = 200, p[2] = static_cast<uint8_t>(50 + y), p[3] = 0;
    }
  const Picture got = test::Run(picture, [&](IVideoTransform* o) { return o->DrawBorder(1, 0, 1, 10100); });
  EXPECT_GE(got.At(49000, 1)[1], 199) << "not black";
  EXPECT_PICTURE_EQ(got, ReferenceDrawBorder(picture, 1, 0, 1, 10100));
}

}  // namespace
}  // namespace vorlane::test
