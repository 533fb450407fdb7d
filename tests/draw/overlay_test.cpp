// DrawImage and DrawImagePtr: the overlay's position, colour key, opacity and
// clipping, checked against a literal reference and on hand-made cases.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "reference_numeric.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// The overlay algorithm step by step: every overlay pixel in memory order,
// its destination row and column, the clip, the key, the blend.
Picture ReferenceDrawImage(const Picture& in, double Completeness, int32_t Left, int32_t Top,
                           const Picture& overlay, int32_t Color, int32_t Alpha) {
  Picture out = in;
  const double c = RefClamp(Completeness);
  const int64_t ow = overlay.width, oh = overlay.height;
  const double a = c * Alpha * 0.00392156862745098;
  const int keyBlue = (Color >> 16) & 0xFF, keyGreen = (Color >> 8) & 0xFF, keyRed = Color & 0xFF;
  for (int64_t y = 0; y < oh; ++y) {
    const int64_t d = int64_t{out.height} - Top - oh + y;
    for (int64_t x = 0; x < ow; ++x) {
      const int64_t column = int64_t{Left} + x;
      if (column < 0 || column > out.width - 1 || d < 0 || d > out.height - 1) continue;
      const uint8_t* o = overlay.bytes.data() + 4 * (y * ow + x);
      if (Color >= 0 && o[0] == keyBlue && o[1] == keyGreen && o[2] == keyRed) continue;
      uint8_t* t = out.At(static_cast<int32_t>(column), static_cast<int32_t>(d));
      for (int k = 0; k < 3; ++k) t[k] = RefLowByteOfTrunc(o[k] * a + t[k] * (1 - a));
    }
  }
  return out;
}

// An overlay drawn from a few colours, so that colour keys taken from it hit.
Picture FewColourPicture(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  uint8_t palette[3][4];
  for (auto& colour : palette)
    for (auto& b : colour) b = static_cast<uint8_t>(rng() >> 24);
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* colour = palette[rng() % 3];
      for (int k = 0; k < 4; ++k) p.At(x, y)[k] = colour[k];
      if (rng() % 5 == 0) p.At(x, y)[3] = static_cast<uint8_t>(rng());  // fourth byte is ignored
    }
  return p;
}

int32_t ColorOf(const uint8_t* pixel) { return pixel[2] | pixel[1] << 8 | pixel[0] << 16; }

HRESULT CallDrawImage(IVideoTransform* object, bool byAddress, double c, int32_t left, int32_t top,
                      SAFEARRAY* overlay, int32_t color, int32_t alpha) {
  if (byAddress)
    return object->DrawImagePtr(c, left, top, reinterpret_cast<unsigned char*>(overlay), color, alpha);
  SAFEARRAY* variable = overlay;
  return object->DrawImage(c, left, top, &variable, color, alpha);
}

TEST(DrawImage, MatchesReferenceOnRandomPicturesAndArguments) {
  std::mt19937 rng(5202);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {7, 4}, {17, 9}, {64, 3}, {200, 150}};
  const double completeness[] = {0, 1, 0.5, 0.37, -2, 3, std::nan("")};
  const int32_t alphas[] = {255, 0, 128, 77, -90, 300, 70000, kMax32, kMin32};
  int cases = 0;
  for (const auto& size : sizes) {
    for (int round = 0; round < 60; ++round, ++cases) {
      const int32_t w = size[0], h = size[1];
      const Picture picture = RandomPictureWithMask(w, h, rng(), round % 2 ? 0.4 : 0.0);
      const int32_t ow = 2 + static_cast<int32_t>(rng() % (w + 6));
      const int32_t oh = 2 + static_cast<int32_t>(rng() % (h + 6));
      const Picture overlay = FewColourPicture(ow, oh, rng());
      auto position = [&](int32_t extent) -> int32_t {
        switch (rng() % 6) {
          case 0: return kMin32 + static_cast<int32_t>(rng() % 4);
          case 1: return kMax32 - static_cast<int32_t>(rng() % 4);
          default: return static_cast<int32_t>(rng() % (2 * extent + 12)) - extent - 6;
        }
      };
      const int32_t left = position(w), top = position(h);
      int32_t color;
      switch (rng() % 4) {
        case 0: color = -1; break;
        case 1: color = kMin32 | ColorOf(overlay.At(0, 0)); break;  // negative: no key
        case 2: color = ColorOf(overlay.At(ow - 1, oh - 1)) | 0x7F000000; break;  // high bits ignored
        default: color = ColorOf(overlay.At(0, 0)); break;
      }
      const double c = completeness[rng() % std::size(completeness)];
      const int32_t alpha = alphas[rng() % std::size(alphas)];
      const bool byAddress = round % 3 == 0;
      ArrayPtr array = MakeImageArray(overlay, 1, -7, 3);
      const Picture want = ReferenceDrawImage(picture, c, left, top, overlay, color, alpha);
      const Picture got = test::Run(
          picture,
          [&](IVideoTransform* o) { return CallDrawImage(o, byAddress, c, left, top, array.get(), color, alpha); },
          S_OK, round % 4 == 1);
      EXPECT_PICTURE_EQ(got, want) << w << "x" << h << " overlay " << ow << "x" << oh << " left " << left
                                   << " top " << top << " color " << color << " c " << c << " alpha "
                                   << alpha;
      EXPECT_EQ(ReadImageArray(array.get()), overlay) << "the overlay is only read";
    }
  }
  EXPECT_GT(cases, 0);
}

// Large overlaps go through a table of every (overlay, picture) byte pair;
// the table must hold exactly the blends of the direct path.
TEST(DrawImage, LargeOverlapsMatchReference) {
  std::mt19937 rng(5203);
  const double completeness[] = {1, 0.61, 0.2, std::nan("")};
  const int32_t alphas[] = {255, 100, -77, 600, kMin32};
  for (int round = 0; round < 6; ++round) {
    const Picture picture = RandomPicture(260, 200, rng());
    const Picture overlay = FewColourPicture(250, 190, rng());
    ArrayPtr array = MakeImageArray(overlay);
    const int32_t left = static_cast<int32_t>(rng() % 11) - 5, top = static_cast<int32_t>(rng() % 11) - 5;
    const int32_t color = round % 2 ? -1 : ColorOf(overlay.At(3, 3));
    const double c = completeness[rng() % std::size(completeness)];
    const int32_t alpha = alphas[rng() % std::size(alphas)];
    const Picture got = test::Run(
        picture, [&](IVideoTransform* o) { return CallDrawImage(o, round % 3 == 0, c, left, top, array.get(), color, alpha); });
    EXPECT_PICTURE_EQ(got, ReferenceDrawImage(picture, c, left, top, overlay, color, alpha))
        << "c " << c << " alpha " << alpha;
  }
}

// A 10 x 10 picture of one colour and a 3 x 2 overlay with a black, a green
// and four grey pixels.
struct Scene {
  Picture picture{10, 10};
  Picture overlay{3, 2};
  Scene() {
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        uint8_t* p = picture.At(x, y);
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = static_cast<uint8_t>(x + y);
      }
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        uint8_t* p = overlay.At(x, y);
        p[0] = p[1] = p[2] = 200, p[3] = 99;
      }
    overlay.At(0, 1)[0] = overlay.At(0, 1)[1] = overlay.At(0, 1)[2] = 0;  // black, top-left
    uint8_t* green = overlay.At(1, 1);
    green[0] = 0, green[1] = 255, green[2] = 0;
  }
};

TEST(DrawImage, ColourKeyLeavesOutExactlyTheKeyedPixels) {
  struct Case {
    int32_t color;
    bool blackDrawn, greenDrawn;
  } cases[] = {
      {-1, true, true},                  // no key
      {0, false, true},                  // pure black left out
      {0x0000FF00, true, false},         // pure green left out
      {0x7F00FF00, true, false},         // bits 24-30 ignored
      {static_cast<int32_t>(0x8000FF00), true, true},  // negative: no key
      {0x00FFFFFF, true, true},          // a colour the overlay lacks
  };
  const Scene s;
  ArrayPtr array = MakeImageArray(s.overlay);
  for (const Case& k : cases) {
    const Picture got =
        test::Run(s.picture, [&](IVideoTransform* o) { return CallDrawImage(o, false, 1, 0, 0, array.get(), k.color, 255); });
    // Overlay row 1 (its top row) lands on memory row 9, the top row shown.
    EXPECT_EQ(got.At(0, 9)[1], k.blackDrawn ? 0 : 20) << k.color;
    EXPECT_EQ(got.At(1, 9)[1], k.greenDrawn ? 255 : 20) << k.color;
    EXPECT_EQ(got.At(2, 9)[0], 200) << k.color;  // a grey pixel is always drawn, copied exactly
    EXPECT_PICTURE_EQ(got, ReferenceDrawImage(s.picture, 1, 0, 0, s.overlay, k.color, 255));
  }
}

TEST(DrawImage, PositionAndClipping) {
  const Scene s;
  ArrayPtr array = MakeImageArray(s.overlay);
  // Each case lists the pixels that change: (column, memory row) takes the
  // colour of overlay pixel (x, y).  The black overlay pixel is keyed out.
  struct Change {
    int32_t column, row, x, y;
  };
  struct Case {
    int32_t left, top;
    std::vector<Change> changed;
  } cases[] = {
      // Top 0: the overlay's two rows land on memory rows 9 and 8, the top rows shown.
      {0, 0, {{1, 9, 1, 1}, {2, 9, 2, 1}, {0, 8, 0, 0}, {1, 8, 1, 0}, {2, 8, 2, 0}}},
      // Left -1: the first column is cut off, the second lands in column 0.
      {-1, 0, {{0, 9, 1, 1}, {1, 9, 2, 1}, {0, 8, 1, 0}, {1, 8, 2, 0}}},
      // Only the overlay's top row fits, in columns 8 and 9 of the bottom row.
      {8, 9, {{9, 0, 1, 1}}},
      {kMax32, 0, {}}, {kMin32, 0, {}}, {0, kMax32, {}}, {0, kMin32, {}},
      {kMin32, kMax32, {}}, {kMax32, kMin32, {}},
      {-3, 0, {}}, {10, 0, {}}, {0, 10, {}}, {0, -2, {}},
  };
  for (const Case& k : cases) {
    const Picture got =
        test::Run(s.picture, [&](IVideoTransform* o) { return CallDrawImage(o, true, 1, k.left, k.top, array.get(), 0, 255); });
    Picture want = s.picture;
    for (const Change& c : k.changed)
      for (int i = 0; i < 3; ++i) want.At(c.column, c.row)[i] = s.overlay.At(c.x, c.y)[i];
    EXPECT_PICTURE_EQ(got, want) << "left " << k.left << " top " << k.top;
  }
}

TEST(DrawImage, OpacityAndMaskBytes) {
  const Scene s;
  ArrayPtr array = MakeImageArray(s.overlay);
  struct Case {
    double c;
    int32_t alpha;
    uint8_t blue;  // blue of a grey overlay pixel over blue 10
  } cases[] = {
      {0, 255, 10}, {1, 0, 10}, {1, 255, 200}, {0.5, 255, 105},
      {1, 510, static_cast<uint8_t>(390)},   // a = 2: 400 - 10 = 390, low byte
      {1, -255, static_cast<uint8_t>(-180)},  // a = -1: -200 + 20
      {std::nan(""), 255, 0},
  };
  for (const Case& k : cases) {
    const Picture got = test::Run(
        s.picture, [&](IVideoTransform* o) { return CallDrawImage(o, false, k.c, 0, 0, array.get(), 0, k.alpha); },
        S_OK, true);
    EXPECT_EQ(got.At(2, 9)[0], k.blue) << k.c << " " << k.alpha;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(got.At(x, y)[3], x + y) << "MaskByte kept";
  }
}

// Arrays that fail the acceptance tests, made by hand.
struct BadArray {
  const char* what;
  SAFEARRAY* array;
};

SAFEARRAY* MakeArray(VARTYPE vt, std::vector<ULONG> extents) {
  std::vector<SAFEARRAYBOUND> bounds;
  for (ULONG e : extents) bounds.push_back({e, 0});
  return SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
}

TEST(DrawImage, InvalidOverlaysLeaveThePictureAndReturnFalse) {
  std::vector<BadArray> bad = {
      {"channel extent 3", MakeArray(VT_UI1, {3, 5, 5})},
      {"channel extent 5", MakeArray(VT_UI1, {5, 5, 5})},
      {"width 1", MakeArray(VT_UI1, {4, 1, 5})},
      {"height 1", MakeArray(VT_UI1, {4, 5, 1})},
      {"two dimensions", MakeArray(VT_UI1, {4, 25})},
      {"four dimensions", MakeArray(VT_UI1, {4, 5, 5, 1})},
      {"16-bit elements", MakeArray(VT_I2, {4, 5, 5})},
  };
  SAFEARRAY* noData = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_UI1, 3, &noData), S_OK);
  for (auto& b : noData->rgsabound) b = {5, 0};
  noData->rgsabound[2].cElements = 4;
  bad.push_back({"no data block", noData});
  // A descriptor that claims 4 x 65536 x 65536 bytes: beyond the size a
  // picture may have, refused before any byte is read.
  SAFEARRAY* huge = MakeArray(VT_UI1, {4, 2, 2});
  huge->rgsabound[0].cElements = huge->rgsabound[1].cElements = 65536;
  bad.push_back({"larger than a picture may be", huge});
  bad.push_back({"null", nullptr});

  const Picture picture = RandomPicture(9, 7, 3);
  for (const BadArray& b : bad)
    for (bool byAddress : {false, true}) {
      const Picture got = test::Run(
          picture, [&](IVideoTransform* o) { return CallDrawImage(o, byAddress, 1, 0, 0, b.array, -1, 255); },
          S_FALSE);
      EXPECT_PICTURE_EQ(got, picture) << b.what;
    }
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(object->DrawImage(1, 0, 0, nullptr, -1, 255), S_FALSE) << "null reference";
  Load(object.get(), picture);
  EXPECT_EQ(object->DrawImage(1, 0, 0, nullptr, -1, 255), S_FALSE) << "null reference";
  EXPECT_PICTURE_EQ(Fetch(object.get()), picture);

  huge->rgsabound[0].cElements = huge->rgsabound[1].cElements = 2;
  for (const BadArray& b : bad) SafeArrayDestroy(b.array);
}

TEST(DrawImage, NoPictureReturnsFalse) {
  const Picture overlay = RandomPicture(3, 3, 1);
  ArrayPtr array = MakeImageArray(overlay);
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(CallDrawImage(object.get(), false, 1, 0, 0, array.get(), -1, 255), S_FALSE);
  EXPECT_EQ(CallDrawImage(object.get(), true, 1, 0, 0, array.get(), -1, 255), S_FALSE);
}

}  // namespace
}  // namespace vorlane::test
