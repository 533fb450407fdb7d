// The `Type` codes of the member table against the kernels: every listed code
// selects a variant that changes the picture, differently from a code the
// member does not know, and the codes just outside each run of codes act as
// an unknown code does (most leave the picture as it is; a credit roll of an
// unknown code stands still at the top-left corner).
#include <functional>
#include <set>
#include <string>

#include "text_support.h"
#include "vorlane/members.h"

namespace vorlane::test {
namespace {

using CodedCall = std::function<HRESULT(IVideoTransform*, LONG code)>;

// A code no member lists.
constexpr LONG kUnknownCode = 0;

void CheckCodes(std::string_view member, const CodedCall& call, HRESULT unknownStatus = S_OK) {
  const auto codes = automation::CodesOf(member);
  ASSERT_FALSE(codes.empty());
  const Picture input = RandomPicture(64, 48, 29);
  const auto run = [&](LONG code, HRESULT expected) {
    return Run(input, [&](IVideoTransform* t) { return call(t, code); }, expected);
  };
  const Picture unknown = run(kUnknownCode, unknownStatus);
  std::set<LONG> listed;
  for (const automation::CodeRange& r : codes)
    for (LONG code = r.first; code <= r.last; ++code) {
      SCOPED_TRACE(code);
      listed.insert(code);
      const Picture got = run(code, S_OK);
      EXPECT_NE(FirstDifference(got, input), "");
      EXPECT_NE(FirstDifference(got, unknown), "");
    }
  for (const automation::CodeRange& r : codes)
    for (const LONG neighbour : {LONG{r.first} - 1, LONG{r.last} + 1}) {
      if (listed.count(neighbour)) continue;
      SCOPED_TRACE(neighbour);
      EXPECT_PICTURE_EQ(run(neighbour, unknownStatus), unknown);
    }
}

TEST(DrawMovObjectCodes, EveryListedCodeDrawsAndTheNeighboursDoNot) {
  CheckCodes("DrawMovObject", [](IVideoTransform* t, LONG code) { return t->DrawMovObject(0.5, code, 2, 0x202020, 255); });
}

TEST(DrawBorderCodes, EveryListedCodeDrawsAndTheNeighboursDoNot) {
  CheckCodes("DrawBorder", [](IVideoTransform* t, LONG code) { return t->DrawBorder(1, 0x3080FF, 8, code); });
}

TEST(TransformMirrorCodes, EveryListedCodeMirrorsAndTheNeighboursDoNot) {
  CheckCodes("TransformMirror", [](IVideoTransform* t, LONG code) { return t->TransformMirror(1, 50, code); });
}

TEST(DrawCreditsCodes, EveryListedCodeMovesAndTheNeighboursStandStill) {
  const ComPtr<IFontDisp> font = MakeFont(u"DejaVu Sans", 12);
  const Text text(u"Vorlane\nroll");
  CheckCodes("DrawCredits", [&](IVideoTransform* t, LONG code) {
    return t->DrawCredits(0.3, text.get(), font.get(), 0xFFFFFF, 255, code);
  });
}

}  // namespace
}  // namespace vorlane::test
