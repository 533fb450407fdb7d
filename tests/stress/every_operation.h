// Every operation of the interface table with arguments that make it change
// the picture, for tests that run them all many times, on many threads or on
// many objects.
#pragma once

#include <string>
#include <vector>

#include "vorlane/members.h"
#include "vorlane/font.h"
#include "vorlane_test.h"

namespace vorlane::test {

// The members that operate on the picture (their first parameter is
// Completeness), in table order: every family, text and pictures drawn
// into it included.
std::vector<const automation::Member*> Operations();

// The font every text operation gets: DejaVu Sans, 14 points, bold.
ComPtr<IFontDisp> StressFont();

// Calls `member` on `object` with fixed arguments: Completeness 0.7, a value
// inside each argument's range (the first code of a Type), true, a text, the
// font, and a small picture for DrawImage and DrawImagePtr.  `share` moves the
// numbers: each real is low + share x (high - low) of its range, each integer
// 0.1 less of its range.
// `code` picks the code of a `Type` argument: the code-th valid code,
// counting every code of every range (CodeCount of them).
HRESULT CallOperation(IVideoTransform* object, const automation::Member& member, IFontDisp* font,
                      double share = 0.7, size_t code = 0);
// How many valid codes the member's `Type` argument has; 1 without one.
size_t CodeCount(const automation::Member& member);

}  // namespace vorlane::test
