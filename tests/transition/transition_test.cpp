// The transition renderer against the rule written out pixel by pixel from
// the patterns' own rules (never through DrawMovObject): B where the pattern
// covers the pixel, A elsewhere, moved where the pattern slides the content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "movable_objects_reference.h"
#include "transition.h"

namespace vorlane::test {
namespace {

// Pixels are 4 bytes each and rows follow one another without padding, so in a 3 pixel wide frame
// pixel (1, 2) begins at byte (2 * 3 + 1) * 4 = 28. Nothing here says whether row 0 is the top or
// the bottom; that depends on who fills the frame. At checks no range, so callers test coordinates
// first.
struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t* At(int64_t x, int64_t y) const { return bytes.data() + (y * width + x) * 4; }
  uint8_t* At(int64_t x, int64_t y) { return bytes.data() + (y * width + x) * 4; }
};

// The fourth byte of a pixel is random like the others, so a render that puts a wrong value there
// fails the comparison too.
Frame RandomFrame(int32_t w, int32_t h, std::mt19937& rng) {
  Frame f{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (uint8_t& b : f.bytes) b = static_cast<uint8_t>(rng());
  return f;
}

// Reverses the order of the rows and keeps each row's bytes, so applying it twice gives the frame
// back. The same function therefore serves both ways between bottom-up and top-down.
Frame Flipped(const Frame& f) {
  Frame g = f;
  for (int32_t y = 0; y < f.height; ++y)
    std::copy(f.At(0, y), f.At(0, y) + f.width * 4, g.At(0, f.height - 1 - y));
  return g;
}

bool IsPattern(int32_t type) {
  for (int32_t t : AllMovableTypes())
    if (t == type) return true;
  return false;
}

// The transition from `a` to `b`, both bottom-up.
Frame Expected(const Frame& a, const Frame& b, double completeness, int32_t type, int32_t divisions) {
  const double p = RefClamp(completeness);
  // This test comes before the one for B, so an unknown code or a one-row picture gives A even at
  // completeness 1. Both limits are strict: 0.0005 gives plain A and 0.9995 plain B, while 0.001
  // and 0.999 still go through the pattern.
  if (!IsPattern(type) || a.width < 2 || a.height < 2 || p < 0.001) return a;
  if (p > 0.999) return b;
  const RefQuantities q = RefCellQuantities(p, RefCellSize(a.width, divisions), RefCellSize(a.height, divisions));
  // Starting from A means that a pixel the pattern leaves alone needs no write below.
  Frame out = a;
  for (int64_t y = 0; y < a.height; ++y)
    for (int64_t x = 0; x < a.width; ++x) {
      // The position inside the pixel's cell. Cells repeat from the corner at (0, 0), so with
      // cells 5 wide, x = 12 gives rx = 2.
      const int64_t rx = x % q.cw, ry = y % q.ch;
      uint8_t* to = out.At(x, y);
      if (!IsSlidingType(type)) {
        if (RefCovered(type, p, rx, ry, q.cw, q.ch, q.X1, q.Y1, q.Xh, q.Yh, q.Xr, q.Yr))
          std::copy(b.At(x, y), b.At(x, y) + 4, to);
        continue;
      }
      // The source pixel is read from `a`, never from `out`, because `out` may already hold moved
      // content at that place.
      const Source s = RefSliding(type, x, y, rx, ry, q.cw, q.ch, q.X1, q.Y1, q.Xh, q.Yh, q.Xr, q.Yr, q.Wh, q.Hh);
      if (s.sx < 0 || s.sx >= a.width || s.sy < 0 || s.sy >= a.height) continue;  // A stays
      if (s.tinted)
        std::copy(b.At(x, y), b.At(x, y) + 4, to);
      else
        std::copy(a.At(s.sx, s.sy), a.At(s.sx, s.sy) + 3, to);  // the MaskByte stays the pixel's own
    }
  return out;
}

// Ties the handle to the scope, so it is destroyed even when a failed ASSERT leaves the test
// early.
struct Renderer {
  VorlaneTransition* r = VorlaneTransitionCreate();
  ~Renderer() { VorlaneTransitionDestroy(r); }
};

// Where two frames first differ, for the failure message.
std::string FirstDifference(const Frame& got, const Frame& want) {
  // The index is split back into its parts: in a 3 pixel wide frame, byte 30 is byte 2 of pixel 7,
  // which is (1, 2). Both frames must have the same size.
  for (size_t i = 0; i < want.bytes.size(); ++i)
    if (got.bytes[i] != want.bytes[i])
      return "byte " + std::to_string(i % 4) + " of pixel (" + std::to_string(i / 4 % want.width) + ", " +
             std::to_string(i / 4 / want.width) + "): " + std::to_string(got.bytes[i]) + " instead of " +
             std::to_string(want.bytes[i]);
  return "none";
}

// One renderer serves every size and pattern, so anything left over from an earlier render would
// show up in a later one. The fixed seed makes a failing round come back on the next run.
TEST(Transition, EveryCodeMatchesTheRuleWrittenOut) {
  Renderer renderer;
  ASSERT_NE(renderer.r, nullptr);
  std::mt19937 rng(3030);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {7, 3}, {17, 9}, {33, 21}, {64, 3}, {41, 57}};
  const double fixed[] = {0, 0.0005, 0.001, 0.25, 0.5, 0.75, 0.999, 0.9995, 1, -2, 3, std::nan("")};
  // 0 and -4 are no usable counts of divisions, and 1000 is more than the pixels along any side in
  // `sizes`.
  const int32_t divisions[] = {1, 2, 3, 5, 0, -4, 1000};
  std::vector<int32_t> types = AllMovableTypes();
  // For a code that AllMovableTypes does not list, Expected gives A, and the render must still
  // report that it is done.
  for (int32_t t : {0, 1099, 1106, 2104, 3119, -1}) types.push_back(t);
  int round = 0;
  for (const auto& size : sizes)
    for (int32_t type : types)
      for (int k = 0; k < 4; ++k, ++round) {
        const Frame a = RandomFrame(size[0], size[1], rng), b = RandomFrame(size[0], size[1], rng);
        // The first two rounds of each pattern take a listed limit or out-of-range value, the
        // other two a random one between 0 and 1.
        const double p = k < 2 ? fixed[rng() % std::size(fixed)] : std::uniform_real_distribution<double>(0, 1)(rng);
        const int32_t d = divisions[rng() % std::size(divisions)];
        // Row order follows round modulo 2 and the target round modulo 3, so six rounds in a row
        // meet all six combinations.
        const bool topDown = round % 2 == 1;
        const Frame want = Expected(a, b, p, type, d);
        // The caller's frames in its own row order; `out` is sometimes A or B itself.
        Frame ca = topDown ? Flipped(a) : a, cb = topDown ? Flipped(b) : b, out = ca;
        // Remainder 0 writes over A, 1 over B and 2 into a separate buffer. Rendering in place
        // shows whether an input is overwritten before it has been read.
        uint8_t* target = round % 3 == 0 ? ca.bytes.data() : round % 3 == 1 ? cb.bytes.data() : out.bytes.data();
        const int32_t status =
            VorlaneTransitionRender(renderer.r, ca.bytes.data(), cb.bytes.data(), target, a.width, a.height,
                                    topDown ? VORLANE_ROWS_TOP_DOWN : VORLANE_ROWS_BOTTOM_UP, p, type, d);
        ASSERT_EQ(status, VORLANE_TRANSITION_DONE);
        // Must choose by the same remainders as `target`. A top-down result is then turned over,
        // because `want` is bottom-up in every round.
        Frame got = round % 3 == 0 ? ca : round % 3 == 1 ? cb : out;
        if (topDown) got = Flipped(got);
        ASSERT_TRUE(got.bytes == want.bytes)
            << a.width << "x" << a.height << " type " << type << " p " << p << " divisions " << d
            << (topDown ? " top-down" : " bottom-up") << ": first difference at " << FirstDifference(got, want);
      }
}

// Every pattern starts from A and ends on B: at 1 the whole picture is
// covered whatever the pattern.  A code that names no pattern covers nothing.
TEST(Transition, ZeroGivesAAndOneGivesB) {
  Renderer renderer;
  std::mt19937 rng(77);
  const Frame a = RandomFrame(45, 31, rng), b = RandomFrame(45, 31, rng);
  Frame out = a;
  for (int32_t type : AllMovableTypes())
    for (int32_t d : {1, 4}) {
      // After the first pass `out` holds B from the render before, so a call that wrote nothing
      // would fail here.
      VorlaneTransitionRender(renderer.r, a.bytes.data(), b.bytes.data(), out.bytes.data(), 45, 31,
                              VORLANE_ROWS_TOP_DOWN, 0, type, d);
      EXPECT_TRUE(out.bytes == a.bytes) << type;
      VorlaneTransitionRender(renderer.r, a.bytes.data(), b.bytes.data(), out.bytes.data(), 45, 31,
                              VORLANE_ROWS_TOP_DOWN, 1, type, d);
      EXPECT_TRUE(out.bytes == b.bytes) << type;
    }
  // `out` still holds B from the loop, so finding A shows that it was really written.
  VorlaneTransitionRender(renderer.r, a.bytes.data(), b.bytes.data(), out.bytes.data(), 45, 31,
                          VORLANE_ROWS_BOTTOM_UP, 1, 1208, 1);
  EXPECT_TRUE(out.bytes == a.bytes);
}

TEST(Transition, PatternCodes) {
  // Compares the codes the renderer accepts with the reference list, including the gaps between
  // the ranges.
  for (int32_t type = 0; type < 4000; ++type) EXPECT_EQ(VorlaneTransitionIsPattern(type), IsPattern(type)) << type;
  for (int32_t type : {-1, INT32_MIN, INT32_MAX}) EXPECT_EQ(VorlaneTransitionIsPattern(type), 0);
}

TEST(Transition, PicturesItCannotWorkOn) {
  Renderer renderer;
  // Twelve bytes are three pixels, enough for both the 3 x 1 and the 1 x 3 picture.
  uint8_t a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, b[12] = {}, out[12] = {};
  // One row or one column: no pattern is drawn, so A is shown.
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, out, 3, 1, VORLANE_ROWS_TOP_DOWN, 0.5, 1200, 1),
            VORLANE_TRANSITION_TOO_SMALL);
  EXPECT_TRUE(std::equal(a, a + 12, out));
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, out, 1, 3, VORLANE_ROWS_BOTTOM_UP, 1, 1200, 1),
            VORLANE_TRANSITION_TOO_SMALL);
  // A 2 x 1 picture would be too small by itself, so this status shows that the arguments are
  // checked before the size.
  EXPECT_EQ(VorlaneTransitionRender(nullptr, a, b, out, 2, 1, 0, 0.5, 1200, 1), VORLANE_TRANSITION_BAD_ARGUMENT);
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, nullptr, b, out, 2, 1, 0, 0.5, 1200, 1),
            VORLANE_TRANSITION_BAD_ARGUMENT);
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, nullptr, 2, 1, 0, 0.5, 1200, 1),
            VORLANE_TRANSITION_BAD_ARGUMENT);
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, out, -2, 1, 0, 0.5, 1200, 1), VORLANE_TRANSITION_BAD_ARGUMENT);
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, out, 3, 1, 7, 0.5, 1200, 1), VORLANE_TRANSITION_BAD_ARGUMENT);
  // Beyond the component's 2^31 - 1 bytes: refused before any memory is touched.
  EXPECT_EQ(VorlaneTransitionRender(renderer.r, a, b, out, 40000, 40000, 0, 0.5, 1200, 1),
            VORLANE_TRANSITION_BAD_ARGUMENT);
}

}  // namespace
}  // namespace vorlane::test
