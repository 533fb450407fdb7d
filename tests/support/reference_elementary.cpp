#include "reference_elementary.h"

#include <mpfr.h>

namespace vorlane::test {
namespace {

// f on arguments held exactly, rounded to nearest at double precision over
// double's exponent range; the library gives the special values (NaN,
// infinities, signed zeros) of the C functions for these five.
template <class F>
double Rounded(F f) {
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t r;
  mpfr_init2(r, 53);
  const int inexact = f(r);
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(r);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return d;
}

double One(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
  return Rounded([&](mpfr_ptr r) {
    mpfr_t a;
    mpfr_init2(a, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    const int inexact = f(r, a, MPFR_RNDN);
    mpfr_clear(a);
    return inexact;
  });
}

double Two(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), double x, double y) {
  return Rounded([&](mpfr_ptr r) {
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

}  // namespace

double RefSin(double x) { return One(mpfr_sin, x); }
double RefCos(double x) { return One(mpfr_cos, x); }
double RefAcos(double x) { return One(mpfr_acos, x); }
double RefHypot(double x, double y) { return Two(mpfr_hypot, x, y); }
double RefPow(double x, double y) { return Two(mpfr_pow, x, y); }

}  // namespace vorlane::test
