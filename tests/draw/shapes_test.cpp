// The drawing bridge and the library-drawn shapes: lines, ellipses and the
// inverse shapes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "draw/bridge.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

// Displayed pixel (x, y).
const uint8_t* Displayed(const Picture& p, int32_t x, int32_t y) { return p.At(x, p.height - 1 - y); }

bool SameColour(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The picture with every MaskByte 0, as after any library-drawn call.
Picture WithoutMask(Picture p) {
  for (size_t i = 3; i < p.bytes.size(); i += 4) p.bytes[i] = 0;
  return p;
}

// Which displayed pixels changed colour.
std::vector<std::vector<bool>> Changed(const Picture& before, const Picture& after) {
  std::vector<std::vector<bool>> changed(before.height, std::vector<bool>(before.width));
  for (int32_t y = 0; y < before.height; ++y)
    for (int32_t x = 0; x < before.width; ++x)
      changed[y][x] = !SameColour(Displayed(before, x, y), Displayed(after, x, y));
  return changed;
}

using Call = std::function<HRESULT(IVideoTransform*)>;

// The picture after one call on a fresh object (gtest's own Run hides ours).
Picture After(const Picture& p, const Call& call, HRESULT expected = S_OK, bool useMask = false) {
  return Run(p, call, expected, useMask);
}

struct NamedCall {
  const char* name;
  Call call;
};

// One call of each library-drawn shape, opaque red.
std::vector<NamedCall> LibraryDrawnCalls(double c, LONG alpha) {
  return {
      {"DrawLine", [=](IVideoTransform* o) { return o->DrawLine(c, 1, 1, 14, 9, 0xFF, alpha, 3); }},
      {"DrawEllipse", [=](IVideoTransform* o) { return o->DrawEllipse(c, 2, 2, 13, 10, 0xFF, alpha, VARIANT_TRUE); }},
      {"DrawInvRectangle", [=](IVideoTransform* o) { return o->DrawInvRectangle(c, 2, 2, 12, 9, 0xFF, alpha); }},
      {"DrawInvEllipse", [=](IVideoTransform* o) { return o->DrawInvEllipse(c, 2, 2, 12, 9, 0xFF, alpha); }},
  };
}

TEST(DrawingBridge, ClearsEveryMaskByteAndIsInvisibleAtAlphaZero) {
  const Picture p = RandomPictureWithMask(16, 12, 1, 0.5);
  for (const auto& [name, call] : LibraryDrawnCalls(0, 255)) {
    SCOPED_TRACE(name);
    EXPECT_PICTURE_EQ(After(p, call, S_OK, true), WithoutMask(p));  // Completeness 0
  }
  for (const auto& [name, call] : LibraryDrawnCalls(1, 0)) {
    SCOPED_TRACE(name);
    EXPECT_PICTURE_EQ(After(p, call), WithoutMask(p));  // Alpha 0
  }
  for (const auto& [name, call] : LibraryDrawnCalls(1, 256)) {
    SCOPED_TRACE(name);
    EXPECT_PICTURE_EQ(After(p, call), WithoutMask(p));  // 256: low 8 bits 0, transparent
  }
  for (const auto& [name, call] : LibraryDrawnCalls(std::nan(""), 255)) {
    SCOPED_TRACE(name);
    EXPECT_PICTURE_EQ(After(p, call), WithoutMask(p));  // NaN: alpha 0
  }
  for (const auto& [name, call] : LibraryDrawnCalls(1, 255)) {
    SCOPED_TRACE(name);
    const Picture after = After(p, call);
    for (size_t i = 3; i < after.bytes.size(); i += 4) ASSERT_EQ(after.bytes[i], 0);
    EXPECT_NE(after, WithoutMask(p));
  }
}

TEST(DrawingBridge, NoPictureIsSFalseAndNothingChanges) {
  ComPtr<IVideoTransform> object = NewTransform();
  for (const auto& [name, call] : LibraryDrawnCalls(1, 255)) EXPECT_EQ(call(object.get()), S_FALSE) << name;
}

TEST(ColorToArgb, AlphaIsTheLowByteOfTheTruncatedProduct) {
  EXPECT_EQ(ColorToArgb(0x00332211, 255, 1), 0xFF112233u);
  EXPECT_EQ(ColorToArgb(0x7F332211, 255, 1), 0xFF112233u);  // top byte of Color ignored
  EXPECT_EQ(ColorToArgb(0, 255, 0.5), 0x7F000000u);          // 127.5 truncates to 127
  EXPECT_EQ(ColorToArgb(0, 256, 1), 0x00000000u);
  EXPECT_EQ(ColorToArgb(0, -1, 1), 0xFF000000u);
  EXPECT_EQ(ColorToArgb(0, 1000, 1), 0xE8000000u);  // 1000 = 0x3E8
  EXPECT_EQ(ColorToArgb(0, 255, std::nan("")), 0u);
}

TEST(DrawingBridge, ColourByteOrder) {
  const Picture p(8, 8, 0);
  // Color is 0x00BBGGRR; pixels are B, G, R.
  const Picture red = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0xFF, 255); });
  const uint8_t* px = Displayed(red, 3, 3);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 255);
  const Picture blue = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0x00FF0000, 255); });
  EXPECT_EQ(Displayed(blue, 3, 3)[0], 255);
  EXPECT_EQ(Displayed(blue, 3, 3)[2], 0);
}

// The bridge lends the picture top-down; a literal reference turns the rows
// over, draws on a positive-stride surface and turns them back.
TEST(DrawingBridge, SeesThePictureTopDownLikeTurnedRows) {
  Picture p = RandomPicture(23, 17, 9);
  Picture reference = p;
  const size_t row = 23 * 4;
  auto flip = [&](Picture& q) {
    for (int32_t i = 0; i < q.height / 2; ++i)
      std::swap_ranges(q.bytes.begin() + i * row, q.bytes.begin() + (i + 1) * row,
                       q.bytes.begin() + (q.height - 1 - i) * row);
  };
  flip(reference);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reference.bytes.data(), CAIRO_FORMAT_RGB24, 23, 17, static_cast<int>(row));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
  cairo_rectangle(cr, 3, 2, 9, 5);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_arc(cr, 11.3, 8.7, 6.1, 0, 6.283185307179586);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  flip(reference);

  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), p);
  VideoTransform& impl = Impl(object.get());
  {
    DrawingBridge bridge(impl.State());
    bridge.ForEachTile([](const Canvas& canvas) {
      EXPECT_EQ(canvas.x, 0);
      EXPECT_EQ(canvas.width, 23);
      cairo_set_source_rgba(canvas.cr, 0.2, 0.4, 0.6, 0.5);
      cairo_rectangle(canvas.cr, 3, 2, 9, 5);
      cairo_fill(canvas.cr);
      cairo_set_antialias(canvas.cr, CAIRO_ANTIALIAS_GRAY);
      cairo_arc(canvas.cr, 11.3, 8.7, 6.1, 0, 6.283185307179586);
      cairo_fill(canvas.cr);
    });
  }
  EXPECT_EQ(impl.State().DrawingBitmap, nullptr);
  EXPECT_PICTURE_EQ(Fetch(object.get()), WithoutMask(reference));
}

TEST(DrawLine, AliasedOnePixelLinesLandOnTheirRowAndColumn) {
  const Picture p(20, 10, 50);
  for (LONG y : {0, 3, 9}) {
    SCOPED_TRACE(y);
    const Picture after = After(p, [&](IVideoTransform* o) { return o->DrawLine(1, 2, y, 15, y, 0xFF, 255, 1); });
    const auto changed = Changed(p, after);
    for (int32_t row = 0; row < 10; ++row) {
      for (int32_t x = 0; x < 20; ++x) {
        if (row != y) { EXPECT_FALSE(changed[row][x]) << x << "," << row; }
        if (row == y && x >= 3 && x <= 14) { EXPECT_EQ(Displayed(after, x, row)[2], 255) << x; }
        if (x < 2 || x > 15) { EXPECT_FALSE(changed[row][x]) << x << "," << row; }
      }
    }
  }
  // A vertical line at x = 4 covers column 4 only.
  const Picture vertical = After(p, [](IVideoTransform* o) { return o->DrawLine(1, 4, 1, 4, 8, 0xFF, 255, 0); });
  const auto changed = Changed(p, vertical);
  for (int32_t row = 0; row < 10; ++row)
    for (int32_t x = 0; x < 20; ++x)
      if (x != 4) { EXPECT_FALSE(changed[row][x]); }
  EXPECT_TRUE(changed[5][4]);
}

TEST(DrawLine, WidthIsThePenWidthAndAPointDrawsNothing) {
  const Picture p(20, 20, 50);
  const Picture thick = After(p, [](IVideoTransform* o) { return o->DrawLine(1, 2, 10, 17, 10, 0xFF, 255, 5); });
  const auto changed = Changed(p, thick);
  for (int32_t row = 0; row < 20; ++row) EXPECT_EQ(changed[row][9], row >= 8 && row <= 12) << row;
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, 5, 5, 5, 5, 0xFF, 255, 9); }), WithoutMask(p));
  // A negative width draws the thinnest line.
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, 2, 10, 17, 10, 0xFF, 255, -7); }),
                    After(p, [](IVideoTransform* o) { return o->DrawLine(1, 2, 10, 17, 10, 0xFF, 255, 1); }));
}

// cairo's fixed point would wrap these; the visible result must be the one
// of the same shape given with coordinates near the picture.
TEST(DrawLine, HugeCoordinatesAndWidthsDrawWhatIsVisible) {
  const Picture p = RandomPicture(30, 20, 4);
  const Picture nearby = After(p, [](IVideoTransform* o) { return o->DrawLine(1, -50, 7, 80, 7, 0xFF00, 255, 3); });
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, kMin, 7, kMax, 7, 0xFF00, 255, 3); }),
                    nearby);
  // A pen wider than the picture covers all of it.
  const Picture all = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0xFF00, 255); });
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, -5, 10, 40, 10, 0xFF00, 255, kMax); }), all);
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, kMin, kMin, kMax, kMax, 0xFF00, 255, kMax); }),
                    all);
  // Far away: nothing.
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, kMin, kMin, kMin + 10, kMin, 0xFF00, 255, 9); }),
                    WithoutMask(p));
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawLine(1, 1 << 24, 5, (1 << 24) + 9, 5, 0xFF00, 255, 1); }),
                    WithoutMask(p));
}

TEST(DrawInvRectangle, TheHoleIsOnePixelSmaller) {
  const Picture p = RandomPicture(10, 10, 7);
  const Picture after = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 6, 6, 2, 2, 0xFF, 255); });
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      const bool hole = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      const uint8_t* px = Displayed(after, x, y);
      if (hole) { EXPECT_TRUE(SameColour(px, Displayed(p, x, y))) << x << "," << y; }
      else EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 255) << x << "," << y;
    }
  }
  // A hole across the whole 32-bit range keeps the whole picture; one wholly
  // outside keeps nothing.
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, kMin, kMin, kMax, kMax, 0xFF, 255); }),
                    WithoutMask(p));
  const Picture all = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0xFF, 255); });
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 20, 20, 30, 30, 0xFF, 255); }), all);
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 3, 3, 3, 8, 0xFF, 255); }), all);
}

TEST(DrawInvEllipse, KeepsTheInsideOfTheSmallerEllipse) {
  const Picture p = RandomPicture(40, 30, 8);
  const Picture after = After(p, [](IVideoTransform* o) { return o->DrawInvEllipse(1, 5, 5, 36, 26, 0xFF, 255); });
  // Hole bounding box (5, 5, 30, 20): centre (20, 15), semi-axes 15 and 10.
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const double u = (x - 20.0) / 15, v = (y - 15.0) / 10;
      const double r = u * u + v * v;
      const uint8_t* px = Displayed(after, x, y);
      if (r < 0.8) { EXPECT_TRUE(SameColour(px, Displayed(p, x, y))) << x << "," << y; }
      if (r > 1.2) { EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 255) << x << "," << y; }
      if (r >= 0.8 && r <= 1.2) {  // aliased: either kept or painted, never blended
        EXPECT_TRUE(SameColour(px, Displayed(p, x, y)) || (px[0] == 0 && px[1] == 0 && px[2] == 255));
      }
    }
  }
  // A hole that covers the picture leaves it; a huge ellipse far away paints all.
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawInvEllipse(1, kMin, kMin, kMax, kMax, 0xFF, 255); }),
                    WithoutMask(p));
  const Picture all = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0xFF, 255); });
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawInvEllipse(1, kMax - 100, 0, kMax, 9, 0xFF, 255); }),
                    all);
}

TEST(DrawEllipse, OutlineAlwaysAndFillOnlyForVariantTrue) {
  const Picture p(40, 30, 0);
  const Picture outline = After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, 5, 5, 35, 25, 0xFFFFFF, 255, 0); });
  const Picture one = After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, 5, 5, 35, 25, 0xFFFFFF, 255, 1); });
  const Picture solid =
      After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, 35, 25, 5, 5, 0xFFFFFF, 255, VARIANT_TRUE); });
  EXPECT_PICTURE_EQ(one, outline);
  // Centre (20.5, 15.5) in cairo's device space, semi-axes 15 and 10.
  EXPECT_EQ(Displayed(outline, 20, 15)[0], 0);
  EXPECT_EQ(Displayed(solid, 20, 15)[0], 255);
  EXPECT_GE(Displayed(outline, 5, 15)[0], 240);  // leftmost point of the curve
  EXPECT_GE(Displayed(outline, 20, 5)[0], 240);  // top
  EXPECT_EQ(Displayed(outline, 2, 15)[0], 0);
  // Anti-aliased: some edge pixel is neither black nor white.
  bool partial = false;
  for (size_t i = 0; i < outline.bytes.size(); i += 4) partial |= outline.bytes[i] > 0 && outline.bytes[i] < 255;
  EXPECT_TRUE(partial);
  // Symmetric about both axes.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (40 - x < 40 && 30 - y < 30) {
        EXPECT_NEAR(Displayed(solid, x, y)[0], Displayed(solid, 40 - x, y)[0], 2) << x << "," << y;
        EXPECT_NEAR(Displayed(solid, x, y)[0], Displayed(solid, x, 30 - y)[0], 2) << x << "," << y;
      }
}

TEST(DrawEllipse, HugeEllipsesDrawTheirVisibleEdge) {
  const Picture p(30, 20, 0);
  // The top of an ellipse 2^31 wide and tall is flat across the picture: row 5
  // is its one-pixel outline, the rows below its fill.
  const Picture huge =
      After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, kMin, 5, kMax, kMax, 0xFFFFFF, 255, VARIANT_TRUE); });
  for (int32_t x = 0; x < 30; ++x) {
    EXPECT_EQ(Displayed(huge, x, 3)[0], 0) << x;
    EXPECT_GE(Displayed(huge, x, 5)[0], 250) << x;
    EXPECT_EQ(Displayed(huge, x, 12)[0], 255) << x;
  }
  const Picture outline =
      After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, kMin, 5, kMax, kMax, 0xFFFFFF, 255, 0); });
  for (int32_t x = 0; x < 30; ++x) {
    EXPECT_GE(Displayed(outline, x, 5)[0], 250) << x;
    EXPECT_EQ(Displayed(outline, x, 12)[0], 0) << x;
  }
  // Wholly containing the picture: the outline is far away, nothing drawn.
  EXPECT_PICTURE_EQ(After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, kMin, kMin, kMax, kMax, 0xFFFFFF, 255, 0); }),
                    p);
  // No width: a thin sliver at most, and no failure.
  EXPECT_EQ(After(p, [](IVideoTransform* o) { return o->DrawEllipse(1, 5, 5, 5, 15, 0xFFFFFF, 255, VARIANT_TRUE); })
                .width, 30);
}

// Random and odd arguments on pictures of several sizes: S_OK, every MaskByte
// 0, the same picture twice, and nothing changed outside the shape's bounds.
TEST(DrawingBridge, OddArgumentsStayInsideTheShapesBounds) {
  std::mt19937 rng(11);
  const int sizes[][2] = {{2, 2}, {3, 7}, {31, 17}, {200, 150}};
  const LONG odd[] = {kMin, kMin + 1, -(1 << 23), -100, -1, 0, 1, 5, 1 << 22, kMax - 1, kMax};
  const double completeness[] = {1, 0.7, 0, std::nan(""), -1, 2};
  for (const auto& size : sizes) {
    for (int trial = 0; trial < 25; ++trial) {
      const Picture p = RandomPictureWithMask(size[0], size[1], rng(), 0.4);
      auto coordinate = [&](int32_t extent) -> LONG {
        if (rng() % 3 == 0) return odd[rng() % std::size(odd)];
        return static_cast<LONG>(rng() % (extent + 10)) - 5;
      };
      const LONG x1 = coordinate(size[0]), y1 = coordinate(size[1]), x2 = coordinate(size[0]), y2 = coordinate(size[1]);
      const LONG width = rng() % 4 == 0 ? odd[rng() % std::size(odd)] : static_cast<LONG>(rng() % 12);
      const LONG alpha = static_cast<LONG>(rng() % 300) - 20;
      const double c = completeness[rng() % std::size(completeness)];
      const LONG color = static_cast<LONG>(rng());
      const VARIANT_BOOL solid = rng() % 2 ? VARIANT_TRUE : 0;
      SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1] << " (" << x1 << "," << y1 << ")-(" << x2 << ","
                                        << y2 << ") width " << width << " alpha " << alpha << " c " << c);
      const Call line = [&](IVideoTransform* o) { return o->DrawLine(c, x1, y1, x2, y2, color, alpha, width); };
      const Call ellipse = [&](IVideoTransform* o) { return o->DrawEllipse(c, x1, y1, x2, y2, color, alpha, solid); };
      const Call inverse = [&](IVideoTransform* o) { return o->DrawInvEllipse(c, x1, y1, x2, y2, color, alpha); };
      const Call region = [&](IVideoTransform* o) { return o->DrawInvRectangle(c, x1, y1, x2, y2, color, alpha); };
      // Bounds: the line's box grown by half its width, the ellipse's by its pen.
      const double reach = std::max(1.0, static_cast<double>(static_cast<float>(width))) / 2 + 1.5;
      for (const auto& [call, grow] : {std::pair{&line, reach}, std::pair{&ellipse, 2.0}}) {
        const Picture after = After(p, *call);
        EXPECT_PICTURE_EQ(After(p, *call), after);
        for (int32_t y = 0; y < p.height; ++y)
          for (int32_t x = 0; x < p.width; ++x) {
            const bool outside = x < std::min(x1, x2) - grow || x > std::max(x1, x2) + grow ||
                                 y < std::min(y1, y2) - grow || y > std::max(y1, y2) + grow;
            if (outside) { ASSERT_TRUE(SameColour(Displayed(after, x, y), Displayed(p, x, y))) << x << "," << y; }
            ASSERT_EQ(Displayed(after, x, y)[3], 0);
          }
      }
      for (const Call* call : {&inverse, &region}) {
        const Picture after = After(p, *call);
        EXPECT_PICTURE_EQ(After(p, *call), after);
        for (size_t i = 3; i < after.bytes.size(); i += 4) ASSERT_EQ(after.bytes[i], 0);
      }
    }
  }
}

TEST(DrawingBridge, BlendsSourceOver) {
  const Picture p(6, 6, 100);
  const Picture after = After(p, [](IVideoTransform* o) { return o->DrawInvRectangle(1, 0, 0, 0, 0, 0xFF, 128); });
  const uint8_t* px = Displayed(after, 2, 2);
  EXPECT_NEAR(px[2], 100 + (255 - 100) * 128 / 255.0, 1);
  EXPECT_NEAR(px[0], 100 * 127 / 255.0, 1);
}

TEST(DrawingBridge, PicturesWiderThanOneTileDrawSeamlessly) {
  const int32_t width = kMaxTileSide + 300;
  const Picture p(width, 3, 0);
  const Picture after =
      After(p, [&](IVideoTransform* o) { return o->DrawLine(1, -5, 1, width + 5, 1, 0xFFFFFF, 255, 1); });
  for (int32_t x = 0; x < width; ++x) {
    ASSERT_EQ(Displayed(after, x, 1)[0], 255) << x;
    ASSERT_EQ(Displayed(after, x, 0)[0], 0) << x;
    ASSERT_EQ(Displayed(after, x, 2)[0], 0) << x;
  }
}

}  // namespace
}  // namespace vorlane::test
