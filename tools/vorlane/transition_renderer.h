// The shared transition renderer (transition.h) for the tool's commands:
// failures become the tool's errors.
#pragma once

#include <cstdint>

#include "picture.h"
#include "transition.h"

namespace vorlane::cli {

class TransitionRenderer {
 public:
  TransitionRenderer() : r_(VorlaneTransitionCreate()) {
    if (r_ == nullptr) Failure("cannot make a VideoTransform object for the transition");
  }
  ~TransitionRenderer() { VorlaneTransitionDestroy(r_); }
  TransitionRenderer(const TransitionRenderer&) = delete;
  TransitionRenderer& operator=(const TransitionRenderer&) = delete;

  // `out` from `a` and `b`, all three in the row order `rows`.
  void Render(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t width, int32_t height, int32_t rows,
              double p, int32_t type, int32_t divisions) {
    const int32_t status = VorlaneTransitionRender(r_, a, b, out, width, height, rows, p, type, divisions);
    if (status == VORLANE_TRANSITION_NO_MEMORY) Failure("out of memory for the transition");
    if (status < 0) Failure("the component could not draw the transition");
  }
  // The same for pictures of the tool (bottom-up, one size).
  void Render(const Image& a, const Image& b, Image& out, double p, int32_t type, int32_t divisions) {
    Render(a.bytes(), b.bytes(), out.bytes(), a.width(), a.height(), VORLANE_ROWS_BOTTOM_UP, p, type, divisions);
  }

 private:
  VorlaneTransition* r_;
};

}  // namespace vorlane::cli
