// The elementary functions: the tables, the accurate path through the
// arbitrary-precision library, the plain form of the fast evaluations and
// the choice of form.
#include "core/elementary.h"

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/elementary_forms.h"

namespace vorlane::math {

namespace {

// Runs f at double precision, with double's exponent range (subnormals
// included), rounding to nearest; the exponent range of the calling thread
// is restored afterwards, and the library's per-thread caches (its constants,
// its pool of small numbers) are freed, so that a worker thread that ends
// leaves nothing behind.
template <class F>
double Accurately(F f) {
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t r;
  mpfr_init2(r, 53);
  int inexact = f(r);
  inexact = mpfr_subnormalize(r, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(r);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return d;
}

double Accurately1(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  return Accurately([&](mpfr_ptr r) {
    mpfr_t a;
    mpfr_init2(a, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    const int inexact = f(r, a, MPFR_RNDN);
    mpfr_clear(a);
    return inexact;
  });
}

double Accurately2(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), double x, double y) {
  return Accurately([&](mpfr_ptr r) {
    mpfr_t a, b;
    mpfr_init2(a, 53);
    mpfr_init2(b, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    const int inexact = f(r, a, b, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(b);
    return inexact;
  });
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A value rounded to `bits` bits, and what is left of it in `rest`.
double TakeRounded(mpfr_t rest, mpfr_prec_t bits) {
  mpfr_t part;
  mpfr_init2(part, bits);
  mpfr_set(part, rest, MPFR_RNDN);
  const double d = mpfr_get_d(part, MPFR_RNDN);
  mpfr_sub_d(rest, rest, d, MPFR_RNDN);
  mpfr_clear(part);
  return d;
}

ElementaryTables BuildTables() {
  ElementaryTables t{};
  const mpfr_prec_t precision = 320;
  mpfr_t v, pi;
  mpfr_init2(v, precision);
  mpfr_init2(pi, precision);
  mpfr_const_pi(pi, MPFR_RNDN);
  for (int k = 0; k < 128; ++k) {
    mpfr_mul_si(v, pi, k, MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_sin(v, v, MPFR_RNDN);
    if (k % 64 == 0) mpfr_set_zero(v, 1);
    t.sinHi[k] = TakeRounded(v, 53);
    t.sinLo[k] = TakeRounded(v, 53);
  }
  mpfr_ui_div(v, 64, pi, MPFR_RNDN);
  t.invPiOver64 = mpfr_get_d(v, MPFR_RNDN);
  mpfr_div_ui(v, pi, 64, MPFR_RNDN);
  t.piOver64[0] = TakeRounded(v, 26);
  t.piOver64[1] = TakeRounded(v, 53);
  t.piOver64[2] = TakeRounded(v, 53);
  mpfr_div_ui(v, pi, 2, MPFR_RNDN);
  t.piOver2[0] = TakeRounded(v, 53);
  t.piOver2[1] = TakeRounded(v, 53);
  mpfr_set(v, pi, MPFR_RNDN);
  t.pi[0] = TakeRounded(v, 53);
  t.pi[1] = TakeRounded(v, 53);
  mpfr_set_ui(v, 1, MPFR_RNDN);
  mpfr_div_ui(v, v, 6, MPFR_RNDN);
  t.sixth[0] = TakeRounded(v, 53);
  t.sixth[1] = TakeRounded(v, 53);
  mpfr_clear(v);
  mpfr_clear(pi);
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return t;
}

bool IsInteger(double y) { return std::isfinite(y) && std::floor(y) == y; }
bool IsOddInteger(double y) { return IsInteger(y) && std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0; }

}  // namespace

const ElementaryTables& Tables() {
  static const ElementaryTables tables = BuildTables();
  return tables;
}

double AccurateHypot(double x, double y) {
  if (std::isinf(x) || std::isinf(y)) return kInf;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (x == 0 && y == 0) return 0.0;
  return Accurately2(mpfr_hypot, x, y);
}

double AccurateAcos(double x) {
  if (std::isnan(x)) return x + x;
  if (!(std::fabs(x) <= 1.0)) return kNaN;
  return Accurately1(mpfr_acos, x);
}

double AccurateSin(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) < 0x1p-27) return x;  // sin x = x - x^3/6... rounds to x
  return Accurately1(mpfr_sin, x);
}

double AccurateCos(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) < 0x1p-27) return 1.0;
  return Accurately1(mpfr_cos, x);
}

// The special cases of the C library's pow, then the exact power.
double AccuratePow(double x, double y) {
  if (y == 0) return 1.0;
  if (x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (std::isinf(y)) {
    const double ax = std::fabs(x);
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0) ? kInf : 0.0;
  }
  if (x == 0 || std::isinf(x)) {
    // 0^y and inf^y: the magnitude is 0 or infinity, negative only for a
    // negative base and an odd integer power.
    const bool huge = (x == 0) == (y < 0);
    const double magnitude = huge ? kInf : 0.0;
    return std::signbit(x) && IsOddInteger(y) ? -magnitude : magnitude;
  }
  if (x < 0 && !IsInteger(y)) return kNaN;
  return Accurately2(mpfr_pow, x, y);
}

// ---------------------------------------------------------------------------
// The plain form: one double at a time.

namespace plain {

using V = double;
using M = bool;
constexpr size_t kWidth = 1;

inline V Abs(V x) { return std::fabs(x); }
inline V Sqrt(V x) { return std::sqrt(x); }
inline M Lt(V a, V b) { return a < b; }
inline M Le(V a, V b) { return a <= b; }
inline M Eq(V a, V b) { return a == b; }
inline M And(M a, M b) { return a && b; }
inline M Or(M a, M b) { return a || b; }
inline V Select(M m, V a, V b) { return m ? a : b; }
inline unsigned Bits(M m) { return m ? 1u : 0u; }
inline V Load(const double* p) { return *p; }
inline void Store(double* p, V x) { *p = x; }

// Dekker's exact product: each factor split into halves of 26 bits.
inline V ProductError(V a, V b, V p) {
  const V ca = a * 134217729.0, cb = b * 134217729.0;
  const V ah = ca - (ca - a), bh = cb - (cb - b);
  const V al = a - ah, bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

inline uint64_t BitsOf(V x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
inline V FromBits(uint64_t b) {
  V x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
inline V Gather(const double* table, V shifted, unsigned offset) { return table[(BitsOf(shifted) + offset) & 127]; }
inline V ExponentOf(V x) { return FromBits(BitsOf(x) & 0x7FF0000000000000u); }
inline V InverseExponentOf(V x) { return FromBits(0x7FE0000000000000u - (BitsOf(x) & 0x7FF0000000000000u)); }

#include "core/elementary_kernels.h"

}  // namespace plain

// ---------------------------------------------------------------------------
// The one-value forms and the choice of form for the arrays.

double Hypot(double x, double y) {
  bool ok;
  const double r = plain::HypotFast(x, y, &ok);
  return ok ? r : AccurateHypot(x, y);
}

double Acos(double x) {
  bool ok;
  const double r = plain::AcosFast(x, Tables(), &ok);
  return ok ? r : AccurateAcos(x);
}

double Sin(double x) {
  bool ok;
  const double r = plain::SinFast(x, Tables(), &ok);
  return ok ? r : AccurateSin(x);
}

double Cos(double x) {
  bool ok;
  const double r = plain::CosFast(x, Tables(), &ok);
  return ok ? r : AccurateCos(x);
}

double Pow(double x, double y) { return AccuratePow(x, y); }

namespace {

// The form to run: the best the processor offers within `limit`; the vector
// forms take their exact products from fused multiply-add.
VectorUnit FormFor(VectorUnit limit) {
  static const VectorUnit best = [] {
#if VORLANE_HAS_X86_VECTORS
    if (__builtin_cpu_supports("fma")) return ProcessorVectorUnit();
#endif
    return VectorUnit::Plain;
  }();
  return LowerVectorUnit(best, limit);
}

}  // namespace

#define VORLANE_DISPATCH(call)          \
  switch (FormFor(limit)) {             \
    case VectorUnit::Avx512:            \
      return avx512::call;              \
    case VectorUnit::Avx2:              \
      return avx2::call;                \
    case VectorUnit::Plain:             \
      break;                            \
  }                                     \
  return plain::call

void Hypot(const double* x, const double* y, double* out, size_t n, VectorUnit limit) {
  VORLANE_DISPATCH(HypotArray(x, y, out, n));
}
void Acos(const double* in, double* out, size_t n, VectorUnit limit) { VORLANE_DISPATCH(AcosArray(in, out, n)); }
void Sin(const double* in, double* out, size_t n, VectorUnit limit) { VORLANE_DISPATCH(SinArray(in, out, n)); }
void Cos(const double* in, double* out, size_t n, VectorUnit limit) { VORLANE_DISPATCH(CosArray(in, out, n)); }
void SinCos(const double* in, double* sinOut, double* cosOut, size_t n, VectorUnit limit) {
  VORLANE_DISPATCH(SinCosArray(in, sinOut, cosOut, n));
}
#undef VORLANE_DISPATCH

}  // namespace vorlane::math
