// The vector forms of the transform kernels against their plain form, byte for
// byte, on random pictures of odd sizes with odd arguments; the plain form
// runs here as well, whatever the processor has, and is itself checked against
// the reference transcription.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/numeric.h"
#include "reference.h"
#include "transforms/row_gather.h"
#include "transforms/transforms.h"
#include "vector_units.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sizes around the vector widths (8 and 16 pixels, the two ends of a row
// meeting in the middle) and a few odd larger ones.
constexpr struct { int32_t width, height; } kFormSizes[] = {
    {2, 2}, {3, 7}, {7, 3}, {8, 2}, {9, 5}, {15, 4}, {16, 3}, {17, 6}, {31, 2}, {32, 3}, {33, 9},
    {47, 11}, {48, 5}, {63, 13}, {100, 37}, {257, 19}};

TEST(TransformFlipVector, InPlaceMatchesPlainAndReference) {
  const double completeness[] = {0, 1, 0.8, 0.2, 0.5, 0.61, 0.999, 0.0001, kNaN};
  uint32_t seed = 900;
  for (const auto& size : kFormSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    for (double p : completeness)
      for (bool vertical : {false, true}) {
        SCOPED_TRACE("flip " + std::to_string(p) + (vertical ? " vertical" : "") + " on " +
                     std::to_string(size.width) + "x" + std::to_string(size.height));
        Picture plain = input;
        const bool done = FlipPictureInPlace(ImageView{plain.bytes.data(), plain.width, plain.height, false}, p,
                                             vertical, VectorUnit::Plain);
        // The in-place forms cover every horizontal flip and the vertical
        // ones at Completeness 0 and 1 (and any other whose row map happens
        // to be the identity or the reversal).
        if (!vertical || p == 0 || p == 1) {
          EXPECT_TRUE(done);
        }
        if (!done) continue;
        EXPECT_PICTURE_EQ(plain, reference::Flip(input, false, p, vertical ? VARIANT_TRUE : VARIANT_FALSE));
        for (VectorUnit form : VectorUnitsHere()) {
          Picture got = input;
          ASSERT_TRUE(FlipPictureInPlace(ImageView{got.bytes.data(), got.width, got.height, false}, p, vertical, form));
          EXPECT_PICTURE_EQ(got, plain) << Name(form);
        }
      }
  }
  // With the mask the copy is needed: nothing is written.
  Picture masked = RandomPictureWithMask(9, 5, 3, 0.3);
  const Picture before = masked;
  EXPECT_FALSE(FlipPictureInPlace(ImageView{masked.bytes.data(), 9, 5, true}, 1, false, VectorUnit::Plain));
  EXPECT_PICTURE_EQ(masked, before);
}

TEST(TransformResampleVector, MatchesPlainAndReference) {
  const struct { double p; int32_t times; } cases[] = {{1, 2}, {1, 3}, {0.73, 7}, {1, 1000}, {0.5, 4}, {1, 1}, {kNaN, 3}};
  uint32_t seed = 950;
  for (const auto& size : kFormSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    for (const auto& c : cases) {
      SCOPED_TRACE("resample " + std::to_string(c.p) + " " + std::to_string(c.times) + " on " +
                   std::to_string(size.width) + "x" + std::to_string(size.height));
      const int32_t m = size.width < size.height ? size.width : size.height;
      const int32_t t = c.times < 1 ? 1 : (c.times > m ? m : c.times);
      const double scale = (t - 1) * ClampCompleteness(c.p) + 1;
      const Picture want = reference::Resample(input, c.p, c.times);
      for (VectorUnit form : VectorUnitsHere()) {
        Picture got = input;
        ResamplePicture(ImageView{got.bytes.data(), got.width, got.height, false}, input.bytes.data(), scale, form);
        EXPECT_PICTURE_EQ(got, want) << Name(form);
        Picture inPlace = input;
        std::vector<uint8_t> spare(input.bytes.size(), 0x5A);
        ResamplePictureInPlace(ImageView{inPlace.bytes.data(), inPlace.width, inPlace.height, false}, spare.data(),
                               scale, form);
        EXPECT_PICTURE_EQ(inPlace, want) << Name(form) << " in place";
      }
    }
  }
}

TEST(TransformVectorForms, GatherRowAtEveryLength) {
  std::mt19937 rng(4);
  const Picture source = RandomPictureWithMask(70, 1, 5, 0.5);
  for (int32_t n = 0; n <= 70 * 5; ++n) {
    // Random sources (some negative: black), and sources that move slowly
    // along the row, from anywhere up to its end, now and then black.
    std::vector<int32_t> from(static_cast<size_t>(n / 5));
    const int32_t pattern = n % 5, start = static_cast<int32_t>(rng() % 70);
    for (size_t x = 0; x < from.size(); ++x) {
      const int32_t slow = start + static_cast<int32_t>(x) * pattern / 2;
      from[x] = pattern == 0 ? static_cast<int32_t>(rng() % 80) - 10 : (rng() % 9 == 0 ? -1 : (slow > 69 ? 69 : slow));
    }
    const int32_t count = static_cast<int32_t>(from.size());
    const Picture before = RandomPictureWithMask(count < 1 ? 1 : count, 1, 6 + n, 0.5);
    for (bool keep : {false, true}) {
      Picture plain = before;
      GatherRowColours(plain.bytes.data(), source.bytes.data(), 70, from.data(), count, keep, VectorUnit::Plain);
      for (int32_t x = 0; x < count; ++x)
        for (int c = 0; c < 4; ++c) {
          const uint8_t want = c == 3 ? (keep ? before.At(x, 0)[3] : 0) : (from[size_t(x)] < 0 ? 0 : source.At(from[size_t(x)], 0)[c]);
          ASSERT_EQ(plain.At(x, 0)[c], want) << n << " " << x;
        }
      for (VectorUnit form : VectorUnitsHere()) {
        Picture got = before;
        GatherRowColours(got.bytes.data(), source.bytes.data(), 70, from.data(), count, keep, form);
        EXPECT_PICTURE_EQ(got, plain) << Name(form) << " " << count << " pattern " << pattern;
      }
    }
  }
}

// Pictures where bilinear sums land on or next to whole numbers: flat areas
// (every window's four values equal), two-valued bands, ramps, gentle
// gradients (most windows equal in some channel, as in a photograph scaled
// up) and a test pattern (colour bars over a black strip and a grey ramp);
// kind 3 is noise.
constexpr int kPictureKinds = 6;
Picture Flat(int32_t w, int32_t h, int kind, uint32_t seed) {
  Picture p = RandomPictureWithMask(w, h, seed, 0.3);
  std::mt19937 rng(seed);
  const uint8_t level = static_cast<uint8_t>(rng());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = p.At(x, y)[c];
        switch (kind) {
          case 0: v = c == 0 ? 255 : (c == 1 ? 0 : level); break;
          case 1: v = ((x / 5 + y / 3) % 2) ? 255 : 1; break;
          case 2: v = static_cast<uint8_t>(x + y); break;
          case 4: v = static_cast<uint8_t>(level / 2 + (x * (3 + c) + y * (5 - c)) / 16); break;
          case 5: {
            static constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                                    {255, 0, 255}, {0, 0, 255}, {255, 0, 0}, {16, 16, 16}};
            if (y < h / 4) v = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            else if (y < h / 3) v = 0;
            else v = static_cast<uint8_t>(kBars[x * 8 / w][c] * 3 / 4);
            break;
          }
          default: break;  // random
        }
      }
  return p;
}

// Scales that put positions on whole numbers (fractions exactly 0), just off
// them, and the shrinks that need one, two or more vectors of source pixels.
constexpr double kZoomScales[] = {1.864, 0.6, 2, 3, 0.5, 0.25, 1.0 / 3, 0.999, 1.0000001, 541, 0.001, 1.5, 7.25};

TEST(TransformZoomVector, MatchesPlain) {
  uint32_t seed = 1200;
  for (const auto& size : kFormSizes)
    for (int kind = 0; kind < kPictureKinds; ++kind) {
      const Picture input = Flat(size.width, size.height, kind, seed++);
      for (double scale : kZoomScales) {
        Picture plain = input;
        ZoomPicture(ImageView{plain.bytes.data(), plain.width, plain.height, false}, input.bytes.data(), scale,
                    VectorUnit::Plain);
        for (VectorUnit form : VectorUnitsHere()) {
          Picture got = input;
          ZoomPicture(ImageView{got.bytes.data(), got.width, got.height, false}, input.bytes.data(), scale, form);
          EXPECT_PICTURE_EQ(got, plain) << Name(form) << " zoom " << scale << " kind " << kind << " on "
                                        << size.width << "x" << size.height;
          // From a copy of only the rows it reads: the rest of the block holds
          // whatever was there.
          Picture part = input;
          std::vector<uint8_t> copy(input.bytes.size(), 0x5A);
          ZoomPictureFromPart(ImageView{part.bytes.data(), part.width, part.height, false}, copy.data(), scale, form);
          EXPECT_PICTURE_EQ(part, plain) << Name(form) << " zoom from part " << scale << " kind " << kind;
        }
      }
    }
}

TEST(TransformZoomVector, MatchesPlainAtRandomScales) {
  // Many random windows and fractions: every value whose single-precision
  // estimate is trusted is checked against the double sum.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> logScale(-3, 3);
  for (int i = 0; i < 300; ++i) {
    const int32_t w = 16 + static_cast<int32_t>(rng() % 90), h = 2 + static_cast<int32_t>(rng() % 30);
    const Picture input = Flat(w, h, static_cast<int>(rng() % kPictureKinds), rng());
    const double scale = std::exp(logScale(rng));
    Picture plain = input;
    ZoomPicture(ImageView{plain.bytes.data(), w, h, false}, input.bytes.data(), scale, VectorUnit::Plain);
    for (VectorUnit form : VectorUnitsHere()) {
      Picture got = input;
      ZoomPicture(ImageView{got.bytes.data(), w, h, false}, input.bytes.data(), scale, form);
      ASSERT_EQ(FirstDifference(got, plain), std::string()) << Name(form) << " zoom " << scale << " on " << w << "x" << h;
    }
  }
}

TEST(TransformRotateVector, MatchesPlainAndPolar) {
  std::mt19937 rng(91);
  std::uniform_real_distribution<double> any(-360, 360);
  uint32_t seed = 1400;
  for (const auto& size : kFormSizes)
    for (int kind = 0; kind < kPictureKinds; ++kind) {
      const Picture input = Flat(size.width, size.height, kind, seed++);
      for (double angle : {22.5, 90.0, -90.0, 180.0, 45.0, 0.01, 360.0, any(rng), any(rng)}) {
        const double theta = angle * kDegreesToRadians;
        Picture polar = input;
        RotatePicturePolar(ImageView{polar.bytes.data(), polar.width, polar.height, false}, input.bytes.data(), theta);
        for (VectorUnit form : VectorUnitsHere()) {
          Picture got = input;
          RotatePicture(ImageView{got.bytes.data(), got.width, got.height, false}, input.bytes.data(), theta, form);
          EXPECT_PICTURE_EQ(got, polar) << Name(form) << " rotate " << angle << " kind " << kind << " on "
                                        << size.width << "x" << size.height;
        }
      }
    }
}

TEST(TransformRotateVector, InBandsMatchesThePolarFormOnEveryKindOfPicture) {
  // Random odd sizes and angles (small turns, where nearly every position
  // lies next to a pixel, as well as any), the rows split into random bands,
  // the mask set on some pixels and honoured or not (rotate ignores it):
  // every form gives the polar form's bytes.
  std::mt19937 rng(92);
  std::uniform_real_distribution<double> any(-360, 360), small(-3, 3);
  for (int i = 0; i < 240; ++i) {
    const int32_t w = 2 + static_cast<int32_t>(rng() % 70), h = 2 + static_cast<int32_t>(rng() % 50);
    const int kind = i % kPictureKinds;
    const Picture input = Flat(w, h, kind, rng());
    const double angle = i % 3 == 0 ? small(rng) : any(rng);
    const double theta = angle * kDegreesToRadians;
    Picture polar = input;
    RotatePicturePolar(ImageView{polar.bytes.data(), w, h, false}, input.bytes.data(), theta);
    const double k = RotationFitFactor(w, h, theta);
    const int32_t split = static_cast<int32_t>(rng() % static_cast<uint32_t>(h + 1));
    for (VectorUnit form : VectorUnitsHere()) {
      Picture got = input;
      const ImageView view{got.bytes.data(), w, h, i % 2 == 0};
      RotateRows(view, input.bytes.data(), theta, k, split, h, form);
      RotateRows(view, input.bytes.data(), theta, k, 0, split, form);
      ASSERT_EQ(FirstDifference(got, polar), std::string())
          << Name(form) << " rotate " << angle << " kind " << kind << " on " << w << "x" << h << " split at "
          << split;
    }
  }
}

TEST(TransformMirrorVector, MatchesPlainAndReference) {
  uint32_t seed = 1600;
  for (const auto& size : kFormSizes)
    for (int kind = 0; kind < 4; ++kind) {
      const Picture input = Flat(size.width, size.height, kind, seed++);
      for (bool useMask : {false, true})
        for (double level : {100.0, 50.0, 12.5, 77.0, 3.0})
          for (int32_t type : {8100, 8101, 8102, 8103}) {
            const Picture want = reference::Mirror(input, useMask, 1, level, type);
            for (VectorUnit form : VectorUnitsHere()) {
              Picture got = input;
              const ImageView view{got.bytes.data(), got.width, got.height, useMask};
              std::vector<uint8_t> workspace(MirrorColumnsWorkspace(got.width, got.height), 0x5A);
              if (type < 8102) MirrorRows(view, input.bytes.data(), 1, type, level, form);
              else MirrorColumns(view, input.bytes.data(), 1, type, level, form, workspace.data());
              EXPECT_PICTURE_EQ(got, want) << Name(form) << " mirror " << type << " " << level << " kind "
                                           << kind << (useMask ? " mask" : "") << " on " << size.width << "x"
                                           << size.height;
            }
          }
    }
}

TEST(TransformVectorForms, PerspectiveAndSkewMatchTheReference) {
  const double angles[] = {45, -45, 90, -90, 30, -77, 0.01, -2, kNaN};
  uint32_t seed = 1800;
  for (const auto& size : kFormSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    std::vector<uint8_t> copy(input.bytes.size()), turned(input.bytes.size());
    for (double angle : angles)
      for (bool vertical : {false, true})
        for (bool skew : {false, true}) {
          // A NaN angle stands for a NaN Completeness.
          const double p = angle == angle ? 1.0 : kNaN, a = angle == angle ? angle : 45.0;
          const int16_t v = vertical ? VARIANT_TRUE : VARIANT_FALSE;
          const Picture want = skew ? reference::Skew(input, p, v, a) : reference::Perspective(input, p, v, a);
          for (VectorUnit form : VectorUnitsHere()) {
            Picture got = input;
            const ImageView view{got.bytes.data(), got.width, got.height, false};
            if (skew) SkewPicture(view, vertical, angle, copy.data(), turned.data(), form);
            else PerspectivePicture(view, vertical, angle, copy.data(), turned.data(), form);
            EXPECT_PICTURE_EQ(got, want) << Name(form) << (skew ? " skew " : " perspective ") << angle
                                         << (vertical ? " vertical" : "") << " on " << size.width << "x"
                                         << size.height;
          }
        }
  }
}

// Through the interface: each form the processor has, set as the object's
// limit, against the reference, on one object per size so that its working
// buffers are reused from call to call.
struct InterfaceCase {
  std::string label;
  std::function<HRESULT(IVideoTransform*)> call;
  std::function<Picture(const Picture&, bool)> reference;
};

std::vector<InterfaceCase> InterfaceCases() {
  std::vector<InterfaceCase> cases;
  for (double p : {1.0, 0.8, 0.37})
    for (VARIANT_BOOL v : {VARIANT_FALSE, VARIANT_TRUE})
      cases.push_back({"flip " + std::to_string(p) + " " + std::to_string(v),
                       [=](IVideoTransform* o) { return o->TransformFlip(p, v); },
                       [=](const Picture& in, bool m) { return reference::Flip(in, m, p, v); }});
  for (auto [p, a] : {std::pair{1.0, 22.5}, {0.7, -300.0}, {kNaN, 30.0}})
    cases.push_back({"rotate " + std::to_string(p) + " " + std::to_string(a),
                     [=](IVideoTransform* o) { return o->TransformRotate(p, a); },
                     [=](const Picture& in, bool) { return reference::Rotate(in, p, a); }});
  for (auto [level, type] : {std::pair{100.0, 8100}, {100.0, 8103}, {60.0, 8101}, {35.0, 8102}})
    cases.push_back({"mirror " + std::to_string(level) + " " + std::to_string(type),
                     [=](IVideoTransform* o) { return o->TransformMirror(1, level, type); },
                     [=](const Picture& in, bool m) { return reference::Mirror(in, m, 1, level, type); }});
  for (auto [a, v] : {std::pair{45.0, VARIANT_TRUE}, {-30.0, VARIANT_FALSE}, {90.0, VARIANT_TRUE}}) {
    cases.push_back({"perspective " + std::to_string(a) + " " + std::to_string(v),
                     [=](IVideoTransform* o) { return o->TransformPerspective(1, v, a); },
                     [=](const Picture& in, bool) { return reference::Perspective(in, 1, v, a); }});
    cases.push_back({"skew " + std::to_string(a) + " " + std::to_string(v),
                     [=](IVideoTransform* o) { return o->TransformSkew(1, v, a); },
                     [=](const Picture& in, bool) { return reference::Skew(in, 1, v, a); }});
  }
  for (auto [p, z] : {std::pair{1.0, 4}, {1.0, -40}, {0.7, 100}, {kNaN, -20}, {0.3, 13}})
    cases.push_back({"zoom " + std::to_string(p) + " " + std::to_string(z),
                     [=](IVideoTransform* o) { return o->TransformZoom(p, z); },
                     [=](const Picture& in, bool) { return reference::Zoom(in, p, z); }});
  for (auto [p, t] : {std::pair{1.0, 1000}, {0.6, 5}})
    cases.push_back({"resample " + std::to_string(p) + " " + std::to_string(t),
                     [=](IVideoTransform* o) { return o->TransformResample(p, t); },
                     [=](const Picture& in, bool) { return reference::Resample(in, p, t); }});
  return cases;
}

TEST(TransformVectorForms, EveryFormThroughTheInterfaceMatchesTheReference) {
  const std::vector<InterfaceCase> cases = InterfaceCases();
  uint32_t seed = 990;
  for (const auto& size : kFormSizes) {
    const Picture input = RandomPictureWithMask(size.width, size.height, seed++, 0.3);
    ComPtr<IVideoTransform> object = NewTransform();
    for (const InterfaceCase& c : cases)
      for (bool useMask : {false, true}) {
        const Picture want = c.reference(input, useMask);
        for (VectorUnit form : VectorUnitsHere()) {
          Load(object.get(), input);
          object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
          Impl(object.get()).State().VectorLimit = form;
          ASSERT_EQ(c.call(object.get()), S_OK);
          EXPECT_PICTURE_EQ(Fetch(object.get()), want)
              << c.label << (useMask ? " mask " : " ") << Name(form) << " on " << size.width << "x" << size.height;
        }
      }
  }
}

}  // namespace
}  // namespace vorlane::test
