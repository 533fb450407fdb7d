// The numeric rules, the lookup-table routines and the operation skeleton.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/numeric.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumericRules, ClampToByte) {
  const struct { double in; int out; } cases[] = {
      {-0.4, 0}, {254.99, 254}, {254.999, 254}, {255.0, 255}, {255.5, 255}, {255.7, 255},
      {kNaN, 0}, {-1e300, 0}, {1e300, 255}, {0.99, 0}, {128.5, 128}};
  for (const auto& c : cases) EXPECT_EQ(ClampToByte(c.in), c.out) << c.in;
}

TEST(NumericRules, ClampCompletenessKeepsNaN) {
  EXPECT_EQ(ClampCompleteness(-3), 0.0);
  EXPECT_EQ(ClampCompleteness(0.25), 0.25);
  EXPECT_EQ(ClampCompleteness(7), 1.0);
  EXPECT_TRUE(std::isnan(ClampCompleteness(kNaN)));
}

TEST(NumericRules, TruncTowardZeroSaturating) {
  const struct { double in; int32_t out; } cases[] = {
      {2.9, 2}, {-2.9, -2}, {kNaN, 0}, {1e300, std::numeric_limits<int32_t>::max()},
      {-1e300, std::numeric_limits<int32_t>::min()}, {2147483647.9, 2147483647},
      {-2147483648.9, std::numeric_limits<int32_t>::min()}, {-0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Trunc(c.in), c.out) << c.in;
  EXPECT_EQ(Trunc64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Trunc64(-3e9), -3000000000LL);
}

TEST(NumericRules, MulDivRoundsHalvesAwayFromZero) {
  const struct { int32_t a, b, c, out; } cases[] = {
      {10, 5, 100, 1}, {9, 5, 100, 0}, {255, 1, 2, 128}, {255, 3, 6, 128}, {255, 2, 3, 170},
      {-255, 1, 2, -128}, {255, -1, 2, -128}, {-255, -1, 2, 128}, {7, 1, 0, -1},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 2, 1, -1}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

TEST(LookupTables, ApplyLutSkipsProtectedPixelsAndNeverWritesMaskByte) {
  Picture picture = RandomPictureWithMask(9, 4, 21, 0.5);
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
  for (bool useMask : {false, true}) {
    Picture out = picture;
    ASSERT_TRUE(ApplyLut(ImageView{out.bytes.data(), out.width, out.height, useMask}, invert));
    for (size_t i = 0; i < out.bytes.size(); i += 4) {
      const bool keep = useMask && picture.bytes[i + 3] != 0;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out.bytes[i + c], keep ? picture.bytes[i + c] : 255 - picture.bytes[i + c]);
      EXPECT_EQ(out.bytes[i + 3], picture.bytes[i + 3]);
    }
  }
}

TEST(LookupTables, ApplyLut3SendsFirstTableToRedAndIdentityKeepsAll) {
  Picture picture = RandomPicture(5, 5, 22);
  uint8_t zero[256] = {}, full[256], identity[256];
  for (int i = 0; i < 256; ++i) { full[i] = 255; identity[i] = static_cast<uint8_t>(i); }
  Picture out = picture;
  ImageView view{out.bytes.data(), out.width, out.height, false};
  ASSERT_TRUE(ApplyLut3(view, full, zero, identity));
  for (size_t i = 0; i < out.bytes.size(); i += 4) {
    EXPECT_EQ(out.bytes[i + kRed], 255);
    EXPECT_EQ(out.bytes[i + kGreen], 0);
    EXPECT_EQ(out.bytes[i + kBlue], picture.bytes[i + kBlue]);
  }
  out = picture;
  view.pixels = out.bytes.data();
  ASSERT_TRUE(ApplyLut(view, identity));
  EXPECT_PICTURE_EQ(out, picture);
  EXPECT_FALSE(ApplyLut(view, nullptr));
  EXPECT_FALSE(ApplyLut3(view, identity, nullptr, identity));
  EXPECT_PICTURE_EQ(out, picture);
}

TEST(OperationSkeleton, NoPictureMeansSFalseBeforeAnythingRuns) {
  ComPtr<IVideoTransform> object = NewTransform();
  bool ran = false;
  auto compute = [&](const ImageView&) { ran = true; return S_OK; };
  EXPECT_EQ(Impl(object.get()).Operate(compute), S_FALSE);
  Load(object.get(), RandomPicture(2, 2, 23));
  EXPECT_EQ(Impl(object.get()).Operate(compute), S_OK);
  EXPECT_TRUE(ran);
}

TEST(OperationSkeleton, ScratchCopyLivesForOneOperation) {
  ComPtr<IVideoTransform> object = NewTransform();
  const Picture picture = RandomPicture(3, 2, 24);
  Load(object.get(), picture);
  ImageState& state = Impl(object.get()).State();
  const HRESULT hr = Impl(object.get()).Operate([&](const ImageView& view) {
    ScratchCopyScope scratch(state);
    EXPECT_TRUE(static_cast<bool>(scratch));
    EXPECT_EQ(std::memcmp(scratch.data(), view.pixels, view.ByteSize()), 0);
    EXPECT_NE(scratch.data(), view.pixels);
    return S_OK;
  });
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(state.ScratchCopy, nullptr);
}

TEST(OperationSkeleton, OutOfMemoryInsideBecomesAStatus) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), RandomPicture(2, 2, 25));
  const HRESULT hr = Impl(object.get()).Operate([](const ImageView&) -> HRESULT { throw std::bad_alloc(); });
  EXPECT_EQ(hr, E_OUTOFMEMORY);
}

}  // namespace
}  // namespace vorlane::test
