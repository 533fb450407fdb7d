// Histogram adjustments: the cut levels on pictures built to show them, and
// both methods against their reference transcriptions on random pictures.
#include <random>

#include "compare.h"
#include "reference.h"

namespace vorlane::test {
namespace {

Picture Uniform(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  Picture p(w, h);
  for (size_t i = 0; i < p.bytes.size(); i += 4) {
    p.bytes[i] = b;
    p.bytes[i + 1] = g;
    p.bytes[i + 2] = r;
  }
  return p;
}

const Call kAutocontrast = [](IVideoTransform* o) { return o->AdjustAutocontrast(1); };
const Call kAutolevels = [](IVideoTransform* o) { return o->AdjustAutolevels(1); };

TEST(Histograms, UniformPictureBecomesBlack) {
  for (const Call& call : {kAutocontrast, kAutolevels}) {
    for (int v : {0, 1, 77, 200, 253, 254}) {
      const uint8_t b = static_cast<uint8_t>(v);
      const Picture out = vorlane::test::Run(Uniform(4, 2, b, b, b), call);
      EXPECT_PICTURE_EQ(out, Uniform(4, 2, 0, 0, 0)) << v;
    }
    // All 255: lo = 0, hi = 254, and 255 stays 255.
    EXPECT_PICTURE_EQ(vorlane::test::Run(Uniform(4, 2, 255, 255, 255), call), Uniform(4, 2, 255, 255, 255));
  }
}

TEST(AdjustAutocontrast, HalfBlackHalfWhiteKeepsItsColours) {
  Picture input(10, 10);
  for (size_t i = 0; i < input.bytes.size() / 2; i += 4) input.bytes[i] = input.bytes[i + 1] = input.bytes[i + 2] = 255;
  EXPECT_PICTURE_EQ(vorlane::test::Run(input, kAutocontrast), input);
}

// Tiny pictures have K = 0 in AdjustAutolevels (lo = 1, hi = 255): value v
// maps to trunc((v - 1) * 255 / 254) clamped at 0.
TEST(AdjustAutolevels, OnTinyPicturesHasNoCut) {
  for (const auto& [w, h] : {std::pair{2, 2}, std::pair{2, 3}, std::pair{3, 2}}) {
    const Picture input = RandomPicture(w, h, 40 + w * h);
    const Picture out = vorlane::test::Run(input, kAutolevels);
    for (size_t i = 0; i < input.bytes.size(); ++i) {
      if (i % 4 == 3) continue;
      const int v = input.bytes[i];
      const int want = v == 0 ? 0 : Trunc(static_cast<double>(v - 1) * 255 / 254);
      EXPECT_EQ(out.bytes[i], want) << w << "x" << h << " byte " << i;
    }
  }
}

TEST(AdjustAutolevels, CorrectsEachChannelByItsOwnCuts) {
  // Red uniformly 200; blue and green run over 0..255.
  Picture input(16, 16);
  for (int n = 0; n < 256; ++n) {
    input.bytes[n * 4] = static_cast<uint8_t>(n);
    input.bytes[n * 4 + 1] = static_cast<uint8_t>(255 - n);
    input.bytes[n * 4 + 2] = 200;
  }
  const Picture out = vorlane::test::Run(input, kAutolevels);
  // K = MulDiv(1024 / 3, 5, 100) = 17: blue and green lo = 17, hi = 238.
  for (int n = 0; n < 256; ++n) {
    EXPECT_EQ(out.bytes[n * 4 + 2], 0) << n;
    const auto stretch = [](int v) { return int(ClampToByte(static_cast<double>(v - 17) * 255 / 221)); };
    EXPECT_EQ(out.bytes[n * 4], stretch(n)) << n;
    EXPECT_EQ(out.bytes[n * 4 + 1], stretch(255 - n)) << n;
  }
}

// Protected pixels count toward the cut levels but keep their colour.
TEST(Histograms, ProtectedPixelsCountButKeepTheirColour) {
  Picture input = Uniform(4, 4, 10, 10, 10);
  for (int n = 0; n < 8; ++n) {
    uint8_t* px = input.bytes.data() + n * 4;
    px[0] = px[1] = px[2] = 250;
    px[3] = n % 2 ? 1 : 255;
  }
  for (const Call& call : {kAutocontrast, kAutolevels}) {
    const Picture masked = vorlane::test::Run(input, call, S_OK, true);
    const Picture open = vorlane::test::Run(input, call, S_OK, false);
    for (int n = 0; n < 16; ++n) {
      const uint8_t* got = masked.bytes.data() + n * 4;
      if (n < 8) {
        EXPECT_TRUE(std::equal(got, got + 4, input.bytes.data() + n * 4)) << n;
      } else {
        EXPECT_TRUE(std::equal(got, got + 4, open.bytes.data() + n * 4)) << n;
      }
    }
  }
}

TEST(Histograms, IdentityAtZero) {
  const Picture input = RandomPicture(13, 7, 8);
  for (double c : {0.0, -4.0}) {
    EXPECT_PICTURE_EQ(vorlane::test::Run(input, [&](IVideoTransform* o) { return o->AdjustAutocontrast(c); }), input);
    EXPECT_PICTURE_EQ(vorlane::test::Run(input, [&](IVideoTransform* o) { return o->AdjustAutolevels(c); }), input);
  }
}

// Pictures whose values crowd into narrow bands, so that the cut levels land
// anywhere, besides uniform random ones.
Picture Banded(int32_t w, int32_t h, uint32_t seed) {
  Picture p = RandomPictureWithMask(w, h, seed, 0.3);
  std::mt19937 rng(seed);
  const int base = static_cast<int>(rng() % 200), width = 1 + static_cast<int>(rng() % 40);
  for (size_t i = 0; i < p.bytes.size(); ++i)
    if (i % 4 != 3) p.bytes[i] = static_cast<uint8_t>(base + static_cast<int>(p.bytes[i]) % width);
  return p;
}

TEST(Histograms, MatchReferenceOnRandomPictures) {
  for (double c : CompletenessValues()) {
    ExpectMatchesReference(Describe("Autocontrast", {c}), [&](IVideoTransform* o) { return o->AdjustAutocontrast(c); },
                           [&](Picture& p, bool m) { reference::Autocontrast(p, m, c); }, true);
    ExpectMatchesReference(Describe("Autolevels", {c}), [&](IVideoTransform* o) { return o->AdjustAutolevels(c); },
                           [&](Picture& p, bool m) { reference::Autolevels(p, m, c); }, true);
  }
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (bool useMask : {false, true}) {
      const Picture input = Banded(3 + seed % 7, 2 + seed % 5, seed);
      for (double c : {1.0, 0.6}) {
        Picture want = input;
        reference::Autocontrast(want, useMask, c);
        EXPECT_PICTURE_EQ(vorlane::test::Run(input, [&](IVideoTransform* o) { return o->AdjustAutocontrast(c); }, S_OK, useMask), want)
            << seed;
        want = input;
        reference::Autolevels(want, useMask, c);
        EXPECT_PICTURE_EQ(vorlane::test::Run(input, [&](IVideoTransform* o) { return o->AdjustAutolevels(c); }, S_OK, useMask), want)
            << seed;
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::test
