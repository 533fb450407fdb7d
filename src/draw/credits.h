// Where DrawCredits puts its text and with which alpha.
#pragma once

#include <cstdint>

#include "draw/text_layout.h"

namespace vorlane {

struct CreditsMotion {
  float x = 0;  // top-left corner of the text's layout box, displayed coordinates
  float y = 0;
  uint32_t alpha = 0;  // 0..255
};

// The position and alpha for Type at clamped Completeness c, from the text's
// measurement box and the picture's size.  Type = 1000 x direction (5 right to
// left, 6 bottom to top) + 100 x timing (1..5) + placement (0..2); any other
// value stands at (0, 0) with alpha Alpha.
CreditsMotion ComputeCreditsMotion(LONG type, double c, LONG alpha, const TextBox& box, int32_t width,
                                   int32_t height);

}  // namespace vorlane
