// One kernel, compiled for each vector form and chosen at run time.
//
// A kernel is written once, as plain loops in functions marked
// VORLANE_KERNEL (always inlined).  RunVectorForm compiles the lambda that
// calls it three times, for the baseline processor, for AVX2 and for
// AVX-512, and runs the form the object asks for; the compiler vectorises
// each copy for its instruction set.  The three copies perform the same
// integer and IEEE operations in the same order, so they give the same bytes,
// which the tests check by running every form against the plain one.
#pragma once

#include "core/vector_unit.h"

#define VORLANE_KERNEL inline __attribute__((always_inline))
// For the lambda handed to RunVectorForm: inlined into each compiled form.
#define VORLANE_FORM_BODY __attribute__((always_inline))

namespace vorlane::effects {

template <class Body>
__attribute__((noinline)) void RunPlainForm(Body& body) {
  body();
}
template <class Body>
VORLANE_TARGET_AVX2 __attribute__((noinline)) void RunAvx2Form(Body& body) {
  body();
}
template <class Body>
VORLANE_TARGET_AVX512 __attribute__((noinline)) void RunAvx512Form(Body& body) {
  body();
}

// Runs `body` compiled for `unit`.
template <class Body>
void RunVectorForm(VectorUnit unit, Body&& body) {
  switch (unit) {
    case VectorUnit::Avx512:
      RunAvx512Form(body);
      return;
    case VectorUnit::Avx2:
      RunAvx2Form(body);
      return;
    case VectorUnit::Plain:
      break;
  }
  RunPlainForm(body);
}

}  // namespace vorlane::effects
