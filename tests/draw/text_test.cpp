// DrawTextA and DrawCredits: where the ink lands, how the font reaches it,
// and the edge cases of texts and coordinates.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "draw/credits.h"
#include "draw/text_layout.h"
#include "text_support.h"

namespace vorlane::test {
namespace {

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

using Call = std::function<HRESULT(IVideoTransform*)>;
Picture After(const Picture& p, const Call& call, HRESULT expected = S_OK) { return Run(p, call, expected); }

Picture WithoutMask(Picture p) {
  for (size_t i = 3; i < p.bytes.size(); i += 4) p.bytes[i] = 0;
  return p;
}

// The measurement box DrawCredits uses for a text in a font (null: default).
TextBox Measure(const std::u16string& s, IFontDisp* font) {
  ComPtr<IVideoTransform> object = NewTransform();
  LOGFONTA logfont;
  HDC screen = GetDC(nullptr);
  EXPECT_TRUE(CreateTextFont(font, screen, &logfont));
  ReleaseDC(nullptr, screen);
  const Text text(s);
  const TextBlock block(static_cast<GraphicsSession*>(Impl(object.get()).State().GraphicsToken), logfont, text.get());
  return block.Box();
}

// An automation object that is not a font: it answers only IUnknown and IDispatch.
class NotAFont final : public IFontDisp {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IFontDisp) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

TEST(DrawTextA, InkLiesInTheMeasuredBoxAtTheGivenPoint) {
  const Picture p(160, 80, 0);
  const ComPtr<IFontDisp> font = MakeFont(u"DejaVu Sans", 18);
  const Text text(u"Hello");
  const TextBox box = Measure(u"Hello", font.get());
  EXPECT_GT(box.width, 30);
  EXPECT_GT(box.height, 18);
  for (const auto& [left, top] : {std::pair{10, 20}, std::pair{-7, 3}, std::pair{100, 50}}) {
    SCOPED_TRACE(::testing::Message() << left << "," << top);
    const Picture after = After(p, [&, l = left, t = top](IVideoTransform* o) {
      return o->DrawTextA(1, l, t, text.get(), font.get(), 0xFFFFFF, 255);
    });
    const Ink ink = InkBox(p, after);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, std::max(0, left + static_cast<int>(box.x) - 1));
    EXPECT_LE(ink.left, std::max(0, left + 4));
    EXPECT_GE(ink.top, std::max(0, top));
    EXPECT_LE(ink.top, top + box.height * 0.4);
    EXPECT_LE(ink.right, std::min(159, left + static_cast<int>(box.x + box.width) + 1));
    EXPECT_LE(ink.bottom, std::min(79, top + static_cast<int>(box.height) + 1));
    for (size_t i = 3; i < after.bytes.size(); i += 4) ASSERT_EQ(after.bytes[i], 0);
  }
}

TEST(DrawTextA, FadesInAndClearsTheMask) {
  const Picture p = RandomPictureWithMask(60, 30, 2, 0.5);
  const Text text(u"Fade");
  EXPECT_PICTURE_EQ(After(p, [&](IVideoTransform* o) { return o->DrawTextA(0, 2, 2, text.get(), nullptr, 0xFF, 255); }),
                    WithoutMask(p));
  EXPECT_PICTURE_EQ(After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 2, 2, text.get(), nullptr, 0xFF, 256); }),
                    WithoutMask(p));
  EXPECT_NE(After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 2, 2, text.get(), nullptr, 0xFF, 255); }),
            WithoutMask(p));
  // A null or empty text draws nothing.
  EXPECT_PICTURE_EQ(After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 2, 2, nullptr, nullptr, 0xFF, 255); }),
                    WithoutMask(p));
  const Text empty(u"");
  EXPECT_PICTURE_EQ(After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 2, 2, empty.get(), nullptr, 0xFF, 255); }),
                    WithoutMask(p));
}

TEST(DrawTextA, AFontWithoutTheFontInterfaceDrawsNothingAndIsSFalse) {
  const Picture p = RandomPictureWithMask(60, 30, 3, 0.5);
  NotAFont notAFont;
  const Text text(u"Nope");
  EXPECT_PICTURE_EQ(
      After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 2, 2, text.get(), &notAFont, 0xFF, 255); }, S_FALSE),
      WithoutMask(p));
  EXPECT_PICTURE_EQ(
      After(p, [&](IVideoTransform* o) { return o->DrawCredits(1, text.get(), &notAFont, 0xFF, 255, 1234); }, S_FALSE),
      WithoutMask(p));
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(object->DrawTextA(1, 0, 0, text.get(), nullptr, 0xFF, 255), S_FALSE);
  EXPECT_EQ(object->DrawCredits(1, text.get(), nullptr, 0xFF, 255, 5100), S_FALSE);
}

TEST(DrawTextA, TheFontObjectsSettingsReachTheText) {
  const Picture p(300, 120, 0);
  const Text text(u"Wide words");
  auto ink = [&](IFontDisp* font) {
    return InkBox(p, After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 5, 5, text.get(), font, 0xFFFFFF, 255); }));
  };
  const Ink regular = ink(MakeFont(u"DejaVu Sans", 14).get());
  const Ink bold = ink(MakeFont(u"DejaVu Sans", 14, FW_BOLD).get());
  const Ink large = ink(MakeFont(u"DejaVu Sans", 28).get());
  const Ink italic = ink(MakeFont(u"DejaVu Sans", 14, FW_NORMAL, true).get());
  const Ink underlined = ink(MakeFont(u"DejaVu Sans", 14, FW_NORMAL, false, true).get());
  EXPECT_GT(bold.width(), regular.width());
  EXPECT_GT(large.height(), regular.height() * 1.7);
  EXPECT_GT(large.width(), regular.width() * 1.7);
  EXPECT_NE(italic.left, -1);
  EXPECT_GT(underlined.bottom, regular.bottom);
  // A face that is not installed falls back to one that is.
  EXPECT_FALSE(ink(MakeFont(u"No Such Face Anywhere", 14).get()).empty());
  // The default font (no font object) draws too.
  EXPECT_FALSE(ink(nullptr).empty());
}

TEST(DrawTextA, LinesBreakOnlyAtTheTextsLineBreaks) {
  const TextBox one = Measure(u"Line", nullptr);
  const TextBox two = Measure(u"Line\nLine", nullptr);
  const TextBox crlf = Measure(u"Line\r\nLine", nullptr);
  const TextBox longer = Measure(u"Line\nA much longer line", nullptr);
  EXPECT_FLOAT_EQ(two.height, 2 * one.height);
  EXPECT_FLOAT_EQ(crlf.height, two.height);
  EXPECT_FLOAT_EQ(two.width, one.width);
  EXPECT_GT(longer.width, 3 * one.width);
  const TextBox empty = Measure(u"", nullptr);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
  // Unpaired surrogates and null characters are harmless.
  const std::u16string odd{u'A', 0xD800, u'B', 0, 0xDC00, u'C'};
  EXPECT_GT(Measure(odd, nullptr).width, 0);
}

TEST(DrawTextA, HugeCoordinatesFontsAndTextsAreSafe) {
  const Picture p = RandomPicture(50, 40, 4);
  const Text text(u"Far");
  for (const auto& [left, top] : {std::pair{kMax, 0}, std::pair{kMin, 0}, std::pair{0, kMax}, std::pair{0, kMin},
                                  std::pair{1 << 23, 5}, std::pair{5, -(1 << 24)}}) {
    EXPECT_PICTURE_EQ(After(p, [&, l = left, t = top](IVideoTransform* o) {
                        return o->DrawTextA(1, l, t, text.get(), nullptr, 0xFF, 255);
                      }),
                      WithoutMask(p));
  }
  // An enormous font is drawn at the largest size; an empty size at the default.
  const ComPtr<IFontDisp> huge = MakeFont(u"DejaVu Sans", 9e12);
  After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, -100, -100, text.get(), huge.get(), 0xFF, 255); });
  const ComPtr<IFontDisp> zero = MakeFont(u"DejaVu Sans", 0);
  EXPECT_NE(After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 0, 0, text.get(), zero.get(), 0xFF, 255); }),
            WithoutMask(p));
  // Ten thousand lines, drawn and rolled as credits.
  std::u16string many;
  for (int i = 0; i < 10000; ++i) many += u"line\n";
  const Text lines(many);
  const auto start = std::chrono::steady_clock::now();
  const Picture drawn =
      After(p, [&](IVideoTransform* o) { return o->DrawTextA(1, 0, -1000, lines.get(), nullptr, 0xFF, 255); });
  EXPECT_NE(drawn, WithoutMask(p));
  After(p, [&](IVideoTransform* o) { return o->DrawCredits(0.5, lines.get(), nullptr, 0xFF, 255, 6101); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(DrawCredits, ProgressAndAlphaFollowTheTimingTable) {
  const TextBox box{2, 0, 40, 10};
  const int32_t W = 200, H = 100;
  auto at = [&](LONG type, double c, LONG alpha = 255) { return ComputeCreditsMotion(type, c, alpha, box, W, H); };
  // Horizontal: x runs from W + 1 to -(bX + bW) - 1.
  EXPECT_FLOAT_EQ(at(5100, 0).x, 201);
  EXPECT_FLOAT_EQ(at(5100, 1).x, -43);
  EXPECT_FLOAT_EQ(at(5101, 0.5).x, (200 - 2 - 40) / 2.0f);
  EXPECT_FLOAT_EQ(at(5101, 0.5).y, 45);
  EXPECT_FLOAT_EQ(at(5100, 0.5).y, 89);
  EXPECT_FLOAT_EQ(at(5102, 0.5).y, 1);
  // Vertical: y runs from H + 1 to -(bY + bH) - 1.
  EXPECT_FLOAT_EQ(at(6100, 0).y, 101);
  EXPECT_FLOAT_EQ(at(6100, 1).y, -11);
  EXPECT_FLOAT_EQ(at(6100, 0.5).x, 1);
  EXPECT_FLOAT_EQ(at(6101, 0.5).x, 199 * 0.5f - 20);
  EXPECT_FLOAT_EQ(at(6102, 0.5).x, 199 - 40 - 1);
  // Timing 2 pauses in the middle; 3 ends there.
  EXPECT_FLOAT_EQ(at(6201, 0.3).y, at(6201, 0.5).y);
  EXPECT_FLOAT_EQ(at(6201, 0.7).y, at(6201, 0.5).y);
  EXPECT_FLOAT_EQ(at(6201, 0.1).y, at(6101, 0.2).y);
  EXPECT_FLOAT_EQ(at(6201, 0.875).y, at(6101, 0.75).y);
  EXPECT_FLOAT_EQ(at(5300, 1).x, at(5100, 0.5).x);
  // Timing 4 fades out after 0.75, timing 5 fades in before 0.25.
  EXPECT_FLOAT_EQ(at(5400, 0.875, 200).x, at(5100, 0.5).x);
  EXPECT_EQ(at(5400, 0.875, 200).alpha, 100u);
  EXPECT_EQ(at(5400, 0.5, 200).alpha, 200u);
  EXPECT_FLOAT_EQ(at(5400, 0.3).x, at(5100, 0.3).x);
  EXPECT_FLOAT_EQ(at(5500, 0.125).x, at(5100, 0.5).x);
  EXPECT_EQ(at(5500, 0.125).alpha, 127u);
  EXPECT_FLOAT_EQ(at(5500, 0.8).x, at(5100, 0.8).x);
  EXPECT_EQ(at(5500, 0.8).alpha, 255u);
  // Alpha is not scaled by Completeness, and only its low 8 bits count.
  EXPECT_EQ(at(5100, 0.1, 300).alpha, 44u);
  // Any other Type stands at the top-left corner.
  for (LONG type : {1234, 0, -5100, 5000, 5103, 5600, 5110, 7100, 4100, kMin, kMax}) {
    EXPECT_FLOAT_EQ(at(type, 0.6).x, 0) << type;
    EXPECT_FLOAT_EQ(at(type, 0.6).y, 0) << type;
    EXPECT_EQ(at(type, 0.6, 77).alpha, 77u) << type;
  }
  // Every one of the thirty types moves.
  for (LONG direction : {5, 6})
    for (LONG timing = 1; timing <= 5; ++timing)
      for (LONG placement = 0; placement <= 2; ++placement) {
        const LONG type = direction * 1000 + timing * 100 + placement;
        EXPECT_NE(at(type, 0.05).x + at(type, 0.05).y, at(type, 0.95).x + at(type, 0.95).y) << type;
      }
}

TEST(DrawCredits, InkFollowsThePosition) {
  const Picture p(200, 100, 0);
  const Text text(u"Credits\nRoll");
  const TextBox box = Measure(u"Credits\nRoll", nullptr);
  auto ink = [&](LONG type, double c) {
    return InkBox(p, After(p, [&](IVideoTransform* o) { return o->DrawCredits(c, text.get(), nullptr, 0xFFFFFF, 255, type); }));
  };
  EXPECT_TRUE(ink(5100, 0).empty());  // just right of the picture
  EXPECT_TRUE(ink(5100, 1).empty());  // just left of it
  EXPECT_TRUE(ink(6100, 0).empty());  // just below
  const Ink centred = ink(5101, 0.5);
  ASSERT_FALSE(centred.empty());
  const double x = (200 - box.x - box.width) / 2, y = 100 * 0.5 - box.height * 0.5;
  EXPECT_NEAR(centred.left, x + box.x, 3);
  EXPECT_NEAR(centred.right, x + box.x + box.width, 3);
  EXPECT_GE(centred.top, y);
  EXPECT_LE(centred.bottom, y + box.height + 1);
  const Ink corner = ink(1234, 0.7);
  ASSERT_FALSE(corner.empty());
  EXPECT_LE(corner.left, 3);
  EXPECT_LE(corner.top, box.height * 0.4);
  const Ink top = ink(6202, 0.5);  // right placement, paused in the middle
  EXPECT_NEAR(top.right, 199 - 1, 3);
  const Ink fading = ink(5400, 1);  // alpha 0 at the end
  EXPECT_TRUE(fading.empty());
}

// Glyphs that reach beyond their advance (a "j" to the left, an italic "f"
// to the right, stacked accents above) still lie in the measured box and
// never start before the origin, so credits at their start and end stand
// wholly outside the picture.
TEST(DrawCredits, OverhangingGlyphsStayOutsideAtTheStartAndEnd) {
  const Picture p(150, 90, 0);
  const std::u16string s = u"jaf\nW\u1EC4f";
  const Text text(s);
  const ComPtr<IFontDisp> italic = MakeFont(u"DejaVu Serif", 44, FW_BOLD, true);
  for (LONG type : {5100, 5101, 5102, 6100, 6101, 6102})
    for (double c : {0.0, 1.0}) {
      EXPECT_TRUE(InkBox(p, After(p, [&](IVideoTransform* o) {
                            return o->DrawCredits(c, text.get(), italic.get(), 0xFFFFFF, 255, type);
                          })).empty())
          << type << " at " << c;
    }
  const TextBox box = Measure(s, italic.get());
  EXPECT_GE(box.x, 0);
  EXPECT_GE(box.y, 0);
  const Picture wide(300, 200, 0);
  const Ink ink = InkBox(wide, After(wide, [&](IVideoTransform* o) {
                           return o->DrawTextA(1, 20, 30, text.get(), italic.get(), 0xFFFFFF, 255);
                         }));
  EXPECT_GE(ink.left, 20 + static_cast<int>(std::floor(box.x)));
  EXPECT_GE(ink.top, 30 + static_cast<int>(std::floor(box.y)));
  EXPECT_LT(ink.right, 20 + std::ceil(box.x + box.width));
  EXPECT_LT(ink.bottom, 30 + std::ceil(box.y + box.height));
}

// Two objects drawing text at the same time on two threads give the same
// pictures as one after the other.
TEST(DrawTextA, ObjectsOnTwoThreadsShareNoTextState) {
  const Picture p(120, 60, 0);
  const Text text(u"Thread\nsafe");
  auto draw = [&](int i) {
    const ComPtr<IFontDisp> font = MakeFont(i % 2 ? u"DejaVu Serif" : u"DejaVu Sans", 10 + i % 7);
    return After(p, [&](IVideoTransform* o) {
      return o->DrawCredits(0.1 * (i % 10), text.get(), font.get(), 0xFFFFFF, 200, 5101 + (i % 2) * 1000);
    });
  };
  std::vector<Picture> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(draw(i));
  std::vector<Picture> results[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&, t] {
      for (int i = 0; i < 20; ++i) results[t].push_back(draw(i));
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 20; ++i) EXPECT_PICTURE_EQ(results[t][i], expected[i]);
}

}  // namespace
}  // namespace vorlane::test
