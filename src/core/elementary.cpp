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

// ---------------------------------------------------------------------------
// The tables of the power.  log x = e ln 2 + log(1/inv_i) + log1p(m inv_i - 1)
// for x = 2^e m, m in [sqrt(1/2), sqrt(2)), i = round((m - 1) 128) in
// [-37, 53] and inv_i = 1/(1 + i/128) rounded (inv_0 = 1, log 0 exactly);
// exp z = 2^(k/128) exp(s) for z = k ln 2/128 + s.

struct PowTables {
  double inv[91];                   // index i + 37
  double logHi[91], logLo[91];      // log(1/inv_i)
  double expHi[128], expLo[128];    // 2^(j/128)
  double ln2[3];                    // ln 2 as 42 bits, then two doubles
  double ln2Over128[3];             // ln 2/128 as 36 bits, then two doubles
  double inverseLn2Over128;         // 128/ln 2 rounded
  double logCoefficient[14][2];     // (-1)^(k+1)/k, k = 1..13
  double expCoefficient[12][2];     // 1/k!, k = 0..11
};

constexpr int kLogIndexOffset = 37;

PowTables BuildPowTables() {
  PowTables t{};
  const mpfr_prec_t precision = 320;
  mpfr_t v, w;
  mpfr_init2(v, precision);
  mpfr_init2(w, precision);
  for (int i = -kLogIndexOffset; i <= 53; ++i) {
    const double inv = 1.0 / (1.0 + i / 128.0);
    t.inv[i + kLogIndexOffset] = inv;
    mpfr_set_d(v, inv, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_neg(v, v, MPFR_RNDN);
    t.logHi[i + kLogIndexOffset] = TakeRounded(v, 53);
    t.logLo[i + kLogIndexOffset] = TakeRounded(v, 53);
  }
  for (int j = 0; j < 128; ++j) {
    mpfr_set_si(v, j, MPFR_RNDN);
    mpfr_div_ui(v, v, 128, MPFR_RNDN);
    mpfr_ui_pow(v, 2, v, MPFR_RNDN);
    t.expHi[j] = TakeRounded(v, 53);
    t.expLo[j] = TakeRounded(v, 53);
  }
  mpfr_const_log2(w, MPFR_RNDN);
  mpfr_set(v, w, MPFR_RNDN);
  t.ln2[0] = TakeRounded(v, 42);
  t.ln2[1] = TakeRounded(v, 53);
  t.ln2[2] = TakeRounded(v, 53);
  mpfr_div_ui(v, w, 128, MPFR_RNDN);
  t.ln2Over128[0] = TakeRounded(v, 36);
  t.ln2Over128[1] = TakeRounded(v, 53);
  t.ln2Over128[2] = TakeRounded(v, 53);
  mpfr_ui_div(v, 128, w, MPFR_RNDN);
  t.inverseLn2Over128 = mpfr_get_d(v, MPFR_RNDN);
  for (int k = 1; k <= 13; ++k) {
    mpfr_set_si(v, k % 2 ? 1 : -1, MPFR_RNDN);
    mpfr_div_ui(v, v, k, MPFR_RNDN);
    t.logCoefficient[k][0] = TakeRounded(v, 53);
    t.logCoefficient[k][1] = TakeRounded(v, 53);
  }
  mpfr_set_ui(w, 1, MPFR_RNDN);
  for (int k = 0; k <= 11; ++k) {
    if (k > 0) mpfr_div_ui(w, w, k, MPFR_RNDN);
    mpfr_set(v, w, MPFR_RNDN);
    t.expCoefficient[k][0] = TakeRounded(v, 53);
    t.expCoefficient[k][1] = TakeRounded(v, 53);
  }
  mpfr_clear(v);
  mpfr_clear(w);
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return t;
}

const PowTables& ThePowTables() {
  static const PowTables tables = BuildPowTables();
  return tables;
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

inline DD AddDD(DD a, DD b) {
  DD s = TwoSum(a.h, b.h);
  s.l = s.l + (a.l + b.l);
  return FastTwoSum(s.h, s.l);
}

// |x|^y for x finite and not 0, y finite and not 0, where the result is
// normal.  The logarithm comes out with relative error below 2^-95 (in
// double-double, the series of log1p to r^13 for |r| <= 2^-7.4, its terms
// from r^6 on in double),
// so y log |x| = z has error below |z| 2^-94 + 2^-104; exp z to 2^-98
// relative.  Doubled and doubled again for the margin.
double PowFast(double x, double y, bool* ok) {
  const PowTables& t = ThePowTables();
  *ok = false;
  double m = std::fabs(x);
  int e = 0;
  if (m < 0x1p-1022) {
    m *= 0x1p52;
    e = -52;
  }
  const uint64_t bits = BitsOf(m);
  e += static_cast<int>(bits >> 52) - 1023;
  m = FromBits((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    e += 1;
  }
  // Trunc of a value in [-37.5, 53.1] plus a half: the nearest index.
  const int i = static_cast<int>(std::floor((m - 1.0) * 128.0 + 0.5));
  const double inv = t.inv[i + kLogIndexOffset];
  const DD p = TwoProd(m, inv);
  const DD r = FastTwoSum(p.h - 1.0, p.l);  // p.h - 1 is exact

  // The terms from r^6 on are below 2^-44 of r: double precision is enough.
  double tail = t.logCoefficient[13][0];
  for (int k = 12; k >= 6; --k) tail = tail * r.h + t.logCoefficient[k][0];
  DD series{tail, 0.0};
  for (int k = 5; k >= 1; --k) series = AddDD(MulDD(series, r), DD{t.logCoefficient[k][0], t.logCoefficient[k][1]});
  series = MulDD(series, r);

  const double ed = e;
  DD log = TwoSum(ed * t.ln2[0], t.logHi[i + kLogIndexOffset]);
  log = AddDD(log, TwoProd(ed, t.ln2[1]));
  log.l = log.l + (ed * t.ln2[2] + t.logLo[i + kLogIndexOffset]);
  log = AddDD(log, series);

  const DD z = MulDD(log, DD{y, 0.0});
  if (!(std::fabs(z.h) <= 700.0)) return 0.0;

  const double shifted = z.h * t.inverseLn2Over128 + 0x1.8p52;
  const double kd = shifted - 0x1.8p52;
  const int64_t k = static_cast<int64_t>(kd);
  DD sv = TwoDiff(z.h, kd * t.ln2Over128[0]);
  const DD q = TwoProd(kd, t.ln2Over128[1]);
  sv = AddDD(sv, DD{-q.h, -q.l});
  sv.l = sv.l + (z.l - kd * t.ln2Over128[2]);
  sv = FastTwoSum(sv.h, sv.l);

  // The terms from s^5 on are below 2^-49 of 1: double precision.
  double expTail = t.expCoefficient[11][0];
  for (int j = 10; j >= 5; --j) expTail = expTail * sv.h + t.expCoefficient[j][0];
  DD ex{expTail, 0.0};
  for (int j = 4; j >= 0; --j) ex = AddDD(MulDD(ex, sv), DD{t.expCoefficient[j][0], t.expCoefficient[j][1]});
  const int j = static_cast<int>(k & 127);
  const DD mant = MulDD(ex, DD{t.expHi[j], t.expLo[j]});
  const double bound = mant.h * (std::fabs(z.h) * 0x1p-90 + 0x1p-94);
  bool certain;
  const double rounded = RoundedIfCertain(mant, bound, &certain);
  if (!certain) return 0.0;
  *ok = true;
  // 2^(k >> 7) is normal for |z| <= 700: the scaling is exact.
  return rounded * FromBits(static_cast<uint64_t>((k >> 7) + 1023) << 52);
}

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

double Pow(double x, double y) {
  // The special cases go the accurate way; a negative base has a power only
  // for integer y, negative for odd y.
  if (std::isfinite(x) && x != 0 && x != 1.0 && std::isfinite(y) && y != 0 && (x > 0 || IsInteger(y))) {
    bool ok;
    const double r = plain::PowFast(x, y, &ok);
    if (ok) return x < 0 && IsOddInteger(y) ? -r : r;
  }
  return AccuratePow(x, y);
}

namespace {

// The form to run: the best the processor offers within `limit`; the vector
// forms take their exact products from fused multiply-add.
VectorUnit FormFor(VectorUnit limit) {
  return DetectedProcessorFeatures().fma ? FormToRun(limit, kCompiledForms) : VectorUnit::Plain;
}

}  // namespace

#define VORLANE_DISPATCH(call)          \
  switch (FormFor(limit)) {             \
    case VectorUnit::Avx512Vbmi:        \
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
