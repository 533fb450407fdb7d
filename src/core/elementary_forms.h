// What the forms of the elementary functions share: the tables, the accurate
// path, and each form's array entry points.
#pragma once

#include <cstddef>

#include "core/vector_unit.h"

namespace vorlane::math {

struct ElementaryTables {
  // sin(k pi/64) for k = 0..127 as an unevaluated sum; cos(k pi/64) is entry
  // k + 32.  Entries 0 and 64 are exactly 0.
  alignas(64) double sinHi[128];
  alignas(64) double sinLo[128];
  double invPiOver64;   // 64/pi rounded
  double piOver64[3];   // pi/64 as 26 bits, then two doubles
  double piOver2[2];    // pi/2 as an unevaluated sum
  double pi[2];         // pi
  double sixth[2];      // 1/6
};

// Built once, from the arbitrary-precision library, the first time it is
// asked for.
const ElementaryTables& Tables();

// The accurate path: every special value and every argument, correctly
// rounded.
double AccurateHypot(double x, double y);
double AccurateAcos(double x);
double AccurateSin(double x);
double AccurateCos(double x);
double AccuratePow(double x, double y);

// The array forms, one namespace per vector form.
#define VORLANE_ELEMENTARY_FORM_ENTRIES                                            \
  void HypotArray(const double* x, const double* y, double* out, size_t n);        \
  void AcosArray(const double* in, double* out, size_t n);                         \
  void SinArray(const double* in, double* out, size_t n);                          \
  void CosArray(const double* in, double* out, size_t n);                          \
  void SinCosArray(const double* in, double* sinOut, double* cosOut, size_t n);

namespace plain {
VORLANE_ELEMENTARY_FORM_ENTRIES
}
namespace avx2 {
VORLANE_ELEMENTARY_FORM_ENTRIES
}
namespace avx512 {
VORLANE_ELEMENTARY_FORM_ENTRIES
}
#undef VORLANE_ELEMENTARY_FORM_ENTRIES

}  // namespace vorlane::math
