// The elementary functions against correctly rounded values from the
// arbitrary-precision library: random arguments over each whole domain, the
// arguments hardest to round, special values, and every vector form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <mpfr.h>

#include "core/elementary.h"
#include "core/vector_unit.h"
#include "reference_elementary.h"

namespace vorlane::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::min();
// The smallest positive subnormal, 2^-1074. It stands beside kMin, the smallest normal double,
// because gradual underflow lies between the two.
constexpr double kTrue = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// Copies the representation with memcpy, since reading a double through a uint64_t pointer would
// break the aliasing rules.
uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
double FromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Same bits, or both NaN.
::testing::AssertionResult Same(double expected, double actual) {
  // Comparing bits rather than using == makes +0 and -0 differ, so a lost sign of zero fails a
  // test. A NaN has many bit patterns, hence the second clause, which accepts any payload and
  // sign.
  if (Bits(expected) == Bits(actual) || (std::isnan(expected) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  char text[128];
  // The %a format prints the exact binary value, so two results one ulp apart look different and
  // can be pasted back as literals.
  std::snprintf(text, sizeof text, "expected %a, got %a", expected, actual);
  return ::testing::AssertionFailure() << text;
}

const VectorUnit kForms[] = {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512};

// Any unit other than Plain and Avx2 is called avx512, so a new entry in kForms needs its own
// branch here.
std::string FormName(VectorUnit u) {
  return u == VectorUnit::Plain ? "plain" : u == VectorUnit::Avx2 ? "avx2" : "avx512";
}

// Random doubles: uniform on [lo, hi), or with a uniform exponent in
// [e0, e1] and a random mantissa and sign.
struct Draw {
  // The seed is fixed and each test makes its own Draw, so a test sees the same stream whichever
  // other tests run. Adding or removing a draw shifts all the later arguments of that test.
  std::mt19937_64 rng{20270104};
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  double LogUniform(int e0, int e1, bool signs = true) {
    // Both ends are included, and the mantissa reaches almost 2, so magnitudes run from 2^e0 to
    // just under 2^(e1+1), for example up to 2^25 for e1 = 24.
    const int e = std::uniform_int_distribution<int>(e0, e1)(rng);
    // Dropping 12 of the 64 random bits leaves 52, exactly the fraction of a double, so m is in
    // [1, 2) and exact.
    const double m = 1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52);
    // Below exponent -1022 the result is subnormal and ldexp rounds it: at -1074 a mantissa of
    // 1.75 becomes 2 * 2^-1074.
    const double v = std::ldexp(m, e);
    // With signs off the short circuit also skips the draw for the sign, so the flag changes how
    // far the generator advances.
    return signs && (rng() & 1) ? -v : v;
  }
  // Any 64-bit pattern, so infinities, NaNs and subnormals can come up too; about 1 pattern in
  // 2048 has the all-ones exponent of an infinity or NaN.
  double Bits() { return FromBits(rng()); }
};

// Every array form, on the arguments as given (any length, so the partial
// vector at the end is covered), against the reference values; in place too.
void CheckForms1(const char* name, const std::vector<double>& xs, const std::vector<double>& expected,
                 void (*array)(const double*, double*, size_t, VectorUnit)) {
  for (VectorUnit form : kForms) {
    // A form is run only if LowerVectorUnit gives it back when paired with this processor's unit.
    // Other forms are passed over silently, so a passing run on one machine says nothing about the
    // forms it skipped.
    if (LowerVectorUnit(form, ProcessorVectorUnit()) != form) continue;
    std::vector<double> out(xs.size());
    array(xs.data(), out.data(), xs.size(), form);
    // The copy is both input and output of the second call, which catches an implementation that
    // stores results before it has loaded the arguments they overwrite. xs itself must stay intact
    // for the messages below.
    std::vector<double> inPlace = xs;
    array(inPlace.data(), inPlace.data(), inPlace.size(), form);
    int failures = 0;
    // Stops after ten failing arguments, so a broken form does not print tens of thousands of
    // lines.
    for (size_t i = 0; i < xs.size() && failures < 10; ++i) {
      const auto same = Same(expected[i], out[i]);
      const auto sameInPlace = Same(expected[i], inPlace[i]);
      if (!same || !sameInPlace) ++failures;
      EXPECT_TRUE(same) << name << " " << FormName(form) << " of " << std::hexfloat << xs[i];
      EXPECT_TRUE(sameInPlace) << name << " in place " << FormName(form) << " of " << std::hexfloat << xs[i];
    }
  }
}

// Ties one function's scalar form, array form and reference together as plain pointers, so that
// Check1 can run the same comparison for each function.
struct Function1 {
  const char* name;
  double (*one)(double);
  void (*array)(const double*, double*, size_t, VectorUnit);
  double (*reference)(double);
};

// Computes the references once, compares the scalar form with them, then hands the same references
// to CheckForms1. The array forms are therefore held to the correctly rounded value and not merely
// to the scalar result.
void Check1(const Function1& f, const std::vector<double>& xs) {
  std::vector<double> expected(xs.size());
  int failures = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    expected[i] = f.reference(xs[i]);
    const auto same = Same(expected[i], f.one(xs[i]));
    // Reports only the first ten failures but goes on with the loop instead of leaving it, because
    // CheckForms1 needs expected filled in for every argument.
    if (!same && ++failures > 10) continue;
    EXPECT_TRUE(same) << f.name << " of " << std::hexfloat << xs[i];
  }
  CheckForms1(f.name, xs, expected, f.array);
}

void SinArray(const double* in, double* out, size_t n, VectorUnit u) { math::Sin(in, out, n, u); }
void CosArray(const double* in, double* out, size_t n, VectorUnit u) { math::Cos(in, out, n, u); }
void AcosArray(const double* in, double* out, size_t n, VectorUnit u) { math::Acos(in, out, n, u); }
// The sine and the cosine halves of SinCos.
void SinOfSinCos(const double* in, double* out, size_t n, VectorUnit u) {
  // Takes the cosines, which this half does not look at. In the in-place run in and out are the
  // same array, so the sines land on the arguments while the cosines go elsewhere; SinCos has to
  // derive both from an argument before storing over it.
  std::vector<double> c(n);
  math::SinCos(in, out, c.data(), n, u);
}
void CosOfSinCos(const double* in, double* out, size_t n, VectorUnit u) {
  std::vector<double> s(n);
  math::SinCos(in, s.data(), out, n, u);
}

double Sin1(double x) { return math::Sin(x); }
double Cos1(double x) { return math::Cos(x); }
double Acos1(double x) { return math::Acos(x); }

const Function1 kSin{"Sin", Sin1, SinArray, RefSin};
const Function1 kCos{"Cos", Cos1, CosArray, RefCos};
// SinCos is exercised here only through its array form, so the scalar slot repeats Sin1.
const Function1 kSinOfSinCos{"SinCos (sine)", Sin1, SinOfSinCos, RefSin};
const Function1 kCosOfSinCos{"SinCos (cosine)", Cos1, CosOfSinCos, RefCos};
const Function1 kAcos{"Acos", Acos1, AcosArray, RefAcos};

std::vector<double> SinCosArguments() {
  Draw d;
  std::vector<double> xs;
  // A little more than one full period on each side of zero, as 2 pi is about 6.28.
  for (int i = 0; i < 60000; ++i) xs.push_back(d.Uniform(-7.0, 7.0));
  for (int i = 0; i < 20000; ++i) xs.push_back(d.LogUniform(-40, 24));
  // Exponents over the whole range of a double, from subnormals to huge arguments, where
  // neighbouring doubles are many periods apart.
  for (int i = 0; i < 2000; ++i) xs.push_back(d.LogUniform(-1074, 1023));
  // Next to multiples of pi/2 and of pi/64, where the reduction cancels.
  const double quarter = 1.5707963267948966;
  // Each k gives the rounded product k * pi/2 and the next three doubles above it. At k = 0 these
  // are zero and the three smallest subnormals.
  for (int k = -300; k <= 300; ++k) {
    double x = k * quarter;
    for (int j = 0; j < 4; ++j) {
      xs.push_back(x);
      x = std::nextafter(x, kInf);
    }
    // Dividing by 32 is exact, so this is the double for pi/2 scaled to pi/64, then multiplied by
    // k; the values reach about 14.7 either way.
    xs.push_back(k * (quarter / 32));
  }
  // Brings the total to 86006 arguments, which leaves 2 over for vectors of four doubles and 6
  // over for vectors of eight, so both partial-vector paths run.
  for (int i = 0; i < 1001; ++i) xs.push_back(d.Bits());
  return xs;
}

TEST(Elementary, SineAndCosineAgainstTheExactValues) {
  const std::vector<double> xs = SinCosArguments();
  Check1(kSin, xs);
  Check1(kCos, xs);
  Check1(kSinOfSinCos, xs);
  Check1(kCosOfSinCos, xs);
}

TEST(Elementary, ArccosineAgainstTheExactValues) {
  Draw d;
  std::vector<double> xs;
  for (int i = 0; i < 60000; ++i) xs.push_back(d.Uniform(-1.0, 1.0));
  for (int i = 0; i < 10000; ++i) {
    // The gap runs from 2^-53, which makes 1 - gap the double just below 1, to almost 1. Uniform
    // arguments seldom come this close to the ends, where the arccosine approaches 0 or pi and its
    // slope grows without bound.
    const double gap = d.LogUniform(-53, -1, false);
    xs.push_back(1.0 - gap);
    xs.push_back(-1.0 + gap);
    // Small arguments of both signs, down to subnormals, where the result is close to pi/2.
    xs.push_back(d.LogUniform(-1074, -1));
  }
  for (double edge : {0.5, -0.5, 1.0, -1.0}) {
    double x = edge;
    for (int j = 0; j < 6; ++j) {
      xs.push_back(x);
      xs.push_back(std::nextafter(edge, -x * 4));
      x = std::nextafter(x, 0.0);
    }
  }
  // About half of all bit patterns have a magnitude of 1 or more, so this mixes out-of-domain
  // arguments, which must give NaN, into the same vectors as valid ones.
  for (int i = 0; i < 1001; ++i) xs.push_back(d.Bits());
  Check1(kAcos, xs);
}

// The two-argument counterpart of Check1 and CheckForms1. Arguments are paired by index, so ys
// must be at least as long as xs.
void CheckHypot(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<double> expected(xs.size());
  int failures = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    expected[i] = RefHypot(xs[i], ys[i]);
    const auto same = Same(expected[i], math::Hypot(xs[i], ys[i]));
    if (!same && ++failures > 10) continue;
    EXPECT_TRUE(same) << "Hypot of " << std::hexfloat << xs[i] << ", " << ys[i];
  }
  for (VectorUnit form : kForms) {
    if (LowerVectorUnit(form, ProcessorVectorUnit()) != form) continue;
    std::vector<double> out(xs.size());
    math::Hypot(xs.data(), ys.data(), out.data(), xs.size(), form);
    std::vector<double> inPlace = xs;
    // Only the first argument array is overwritten; ys is shared by both calls and by every form.
    math::Hypot(inPlace.data(), ys.data(), inPlace.data(), xs.size(), form);
    // Each form gets its own allowance of ten. Without the reset, ten scalar failures would keep
    // the loop below from running at all.
    failures = 0;
    for (size_t i = 0; i < xs.size() && failures < 10; ++i) {
      if (!Same(expected[i], out[i]) || !Same(expected[i], inPlace[i])) ++failures;
      EXPECT_TRUE(Same(expected[i], out[i])) << FormName(form) << std::hexfloat << " " << xs[i] << ", " << ys[i];
      EXPECT_TRUE(Same(expected[i], inPlace[i])) << FormName(form) << " in place";
    }
  }
}

TEST(Elementary, HypotAgainstTheExactValues) {
  Draw d;
  std::vector<double> xs, ys;
  for (int i = 0; i < 40000; ++i) {
    xs.push_back(d.Uniform(-2000.0, 2000.0));
    ys.push_back(d.Uniform(-2000.0, 2000.0));
  }
  for (int i = 0; i < 20000; ++i) {
    const double x = d.LogUniform(-1074, 1023);
    xs.push_back(x);
    // The ratio of y to x has a magnitude from 2^-70 to just under 2, so the pairs range from
    // equal weight to a y far too small to change the rounded result.
    ys.push_back(x * d.LogUniform(-70, 0));
  }
  // Independent exponents put the two arguments far apart in most pairs, and the raw patterns add
  // infinities and NaNs on either side.
  for (int i = 0; i < 4000; ++i) {
    xs.push_back(d.LogUniform(-1074, 1023));
    ys.push_back(d.LogUniform(-1074, 1023));
    xs.push_back(d.Bits());
    ys.push_back(d.Bits());
  }
  // Pixel offsets from a centre, as rotation makes them.
  for (int i = 0; i < 4000; ++i) {
    xs.push_back(std::floor(d.Uniform(-960, 960)) + 0.5);
    ys.push_back(std::floor(d.Uniform(-540, 540)));
  }
  CheckHypot(xs, ys);
}

TEST(Elementary, PowAgainstTheExactValues) {
  Draw d;
  int failures = 0;
  auto check = [&](double x, double y) {
    const auto same = Same(RefPow(x, y), math::Pow(x, y));
    if (!same && ++failures > 10) return;
    EXPECT_TRUE(same) << "Pow of " << std::hexfloat << x << ", " << y;
  };
  // The tone curves' powers: 255^s, i^g.
  for (int i = 0; i < 3000; ++i) check(255.0, d.Uniform(-1.0, 1.0));
  // Whole bases from 0 to 255, zero included, with positive exponents from 2^-9 to just under 2^9.
  for (int i = 0; i < 3000; ++i) check(std::floor(d.Uniform(0, 256)), d.LogUniform(-9, 8, false));
  for (int i = 0; i < 6000; ++i) {
    const double x = d.LogUniform(-1074, 1023, false);
    // Picks y so that y * log2(x) stays within about 700 and most results are finite and nonzero:
    // x = 2^100 gives y within about 7 of zero, hence powers between 2^-700 and 2^700. The 0.001
    // keeps the divisor from being zero at x = 1.
    const double y = d.Uniform(-700, 700) / std::fabs(std::log2(x) + 0.001);
    check(x, y);
  }
  // Bases of both signs with whole exponents from -40 to 39, since a negative base has a real
  // power only for a whole exponent; its parity decides the sign.
  for (int i = 0; i < 3000; ++i) check(d.LogUniform(-30, 30), std::floor(d.Uniform(-40, 40)));
  for (int i = 0; i < 2000; ++i) check(d.Bits(), d.Bits());
}

// Arguments whose exact result lies very near a rounding boundary (the
// middle between two doubles), where a fast evaluation must refuse to decide
// and the accurate path decides.  First the nearest of some 40 million random
// arguments per function (found by a search in arbitrary precision, within
// 2^-22 to 2^-30 of an ulp of a boundary), then families built so that the
// exact result lies within 2^-45 of an ulp of one.
TEST(Elementary, ArgumentsNearestARoundingBoundary) {
  const std::vector<double> sines = {
      -0x1.4b781f8aa962ep+1, -0x1.81f92e0747f5ap+10, 0x1.19caa8ec2e992p-11, -0x1.aef6949bfc001p+4,
      0x1.d65e66dbd833ap+4,  0x1.3fad9b54a307dp+9,   0x1.87c4658d0f111p+7,  -0x1.4b3a6a8dc89f5p+8,
      0x1.69e0a9d03093fp-1,  -0x1.204cdc4962c39p+4,  0x1.2bad7332ad6a1p+3,  -0x1.6f0248f8c5a9bp-1};
  const std::vector<double> cosines = {
      -0x1.42bcb85bc82ddp+5, -0x1.03a3f2827bbeap+8, -0x1.0cc564a9319efp+4, 0x1.aabaf822744ep-8,
      -0x1.a264e17fed8eep+6, 0x1.041f70b01a7cdp-3,  0x1.004958b4cfdfap-3,  -0x1.4bd160bce7dp+1,
      -0x1.cdf0696f63fedp-7, 0x1.7467406f9f7f6p+8,  0x1.464d41591dfa8p+10, 0x1.cce55f447a16ep-10};
  const std::vector<double> arccosines = {
      0x1.b670f4d8d312ep-25, -0x1.c01473ee9a29ap-2, -0x1.3379be0e59d9ap-26, -0x1.535d99365b02dp-4,
      -0x1.1cd4c6eef456bp-1, 0x1.edc59f00b05fcp-2, 0x1.31e848b1a625dp-26,  -0x1.228c08d9cb3a5p-23,
      0x1.f83b4e7c929a9p-14, -0x1.27a1a3a29bacep-19, -0x1.534502435bc4p-7, 0x1.d01674544d6bep-15,
      0x1.fffffffff91cp-1};
  // hx and hy are read as pairs by index, so they must stay the same length. They are not const
  // because the built family is appended to them further down.
  std::vector<double> hx = {0x1.226ebfa794e5fp+15, 0x1.d6300c347f21cp+12, 0x1.4046ca37f4644p+11,
                            0x1.340f0b562b30ap+4,  0x1.8c990e19f26b3p+8,  0x1.98b344b2862dbp+16};
  std::vector<double> hy = {0x1.bb6c2eeed4226p+19, 0x1.3d4a7546ebc1cp+5, 0x1.ad4dfc77f26c2p+14,
                            0x1.9b7fe435c6881p+8,  0x1.2fdb7c9bfe78p+15, 0x1.05f742987df43p+7};
  // Base and exponent. The bases are whole numbers from 15 to 255, for example 0x1.5ep+7 is 175.
  const double powers[][2] = {{0x1.5ep+7, 0x1.a928377ea7f4p-3},  {0x1.fep+7, -0x1.2bb3b379264e5p+1},
                              {0x1.cp+4, 0x1.e4d76f8afd9cp+0},   {0x1.ap+6, -0x1.97e11072e1381p+0},
                              {0x1.ep+3, 0x1.72016f73bcc8p+1},   {0x1.a8p+6, 0x1.1373ed589c17cp-1},
                              {0x1.c6p+7, -0x1.41c47a6cc0eep+1}, {0x1.fep+7, 0x1.572ef8b2530aep+1}};

  // Steps of one ulp either side of a centre.
  auto around = [](double centre, std::vector<double>* out) {
    // The two walks are independent, so each call appends 81 values: the centre, 40 above and 40
    // below. The centre is itself only a rounded estimate, and the walk covers the doubles around
    // the true boundary.
    double up = centre, down = centre;
    out->push_back(centre);
    for (int j = 0; j < 40; ++j) {
      out->push_back(up = std::nextafter(up, kInf));
      out->push_back(down = std::nextafter(down, -kInf));
    }
  };
  std::vector<double> sinFamily = sines, cosFamily = cosines, acosFamily = arccosines;
  // sin x = x - x^3/6 - ... with x^3/6 near half an ulp of x: x near 3^(1/3) 2^-26.
  around(std::cbrt(3.0) * 0x1p-26, &sinFamily);
  around(-std::cbrt(3.0) * 0x1p-26, &sinFamily);
  // cos x = 1 - x^2/2 + ... near 1 - 2^-54: x near sqrt(2) 2^-27.
  around(std::sqrt(2.0) * 0x1p-27, &cosFamily);
  // acos x = pi/2 - x - ... for tiny x with pi/2 - x near the middle between
  // two doubles: x near pi/2 - that middle.
  {
    mpfr_t v;
    // Subtracting the nearest double from pi/2 cancels more than 50 leading bits; with 300 bits
    // there are still far more left than a double needs.
    mpfr_init2(v, 300);
    for (int side : {-1, 1}) {
      // Computed afresh on each pass, because the subtractions below use v up.
      mpfr_const_pi(v, MPFR_RNDN);
      mpfr_div_2ui(v, v, 1, MPFR_RNDN);
      const double halfPi = mpfr_get_d(v, MPFR_RNDN);
      mpfr_sub_d(v, v, halfPi + 0, MPFR_RNDN);
      // pi/2 lies in [1, 2), where doubles are 2^-52 apart, so halfPi + side * 2^-53 is the middle
      // on either side. What remains in v is pi/2 minus that middle, about 1.7e-16 for side -1 and
      // -5.0e-17 for side 1.
      mpfr_sub_d(v, v, side * 0x1p-53, MPFR_RNDN);
      around(mpfr_get_d(v, MPFR_RNDN), &acosFamily);
    }
    mpfr_clear(v);
  }
  // hypot(x, y) = x + y^2/(2x) - ... with y^2/(2x) near half an ulp of x.
  Draw d;
  for (int i = 0; i < 40; ++i) {
    // Exponents within 300 of zero keep x * ulp below clear of overflow and underflow, either of
    // which would spoil the choice of y.
    const double x = d.LogUniform(-300, 300, false);
    const double ulp = std::nextafter(x, kInf) - x;
    std::vector<double> ys;
    // y^2 = x * ulp makes y^2/(2x) half an ulp. For x = 1 the ulp is 2^-52, y is 2^-26 and the
    // term is 2^-53.
    around(std::sqrt(x * ulp), &ys);
    for (double y : ys) {
      hx.push_back(x);
      hy.push_back(y);
    }
  }
  Check1(kSin, sinFamily);
  Check1(kSinOfSinCos, sinFamily);
  Check1(kCos, cosFamily);
  Check1(kCosOfSinCos, cosFamily);
  Check1(kAcos, acosFamily);
  CheckHypot(hx, hy);
  for (const auto& p : powers) EXPECT_TRUE(Same(RefPow(p[0], p[1]), math::Pow(p[0], p[1]))) << std::hexfloat << p[0] << " " << p[1];
  // (1 + j 2^-52)^(1/2) = 1 + j 2^-53 - ..., (1 + j 2^-52)^(3/2) = 1 + 3j 2^-53 + ...:
  // just beside the middle between two doubles for odd j.
  for (int j = 1; j < 200; j += 2) {
    // For j = 1 the square root falls just below the middle 1 + 2^-53 and must round to 1, while
    // the power 1.5 falls just above 1 + 3 * 2^-53 and must round up to 1 + 2^-51.
    for (double y : {0.5, 1.5, -1.5}) {
      const double x = 1.0 + j * 0x1p-52;
      EXPECT_TRUE(Same(RefPow(x, y), math::Pow(x, y))) << "pow " << std::hexfloat << x << " " << y;
    }
  }
}

// Special values: the C library's conventions.
TEST(Elementary, SpecialValues) {
  // A magnitude below 1 for the infinite exponents, where the limits are the reverse of those for
  // the base -3.
  const double x = 0.75;
  const struct {
    double expected, actual;
    const char* what;
  } cases[] = {
      {0.0, math::Sin(0.0), "sin +0"},
      {-0.0, math::Sin(-0.0), "sin -0"},
      {kTrue, math::Sin(kTrue), "sin of the least subnormal"},
      {-kMin, math::Sin(-kMin), "sin -min"},
      {kNaN, math::Sin(kInf), "sin inf"},
      {kNaN, math::Sin(-kInf), "sin -inf"},
      {kNaN, math::Sin(kNaN), "sin NaN"},
      {1.0, math::Cos(-0.0), "cos -0"},
      {1.0, math::Cos(kTrue), "cos subnormal"},
      {kNaN, math::Cos(kInf), "cos inf"},
      {kNaN, math::Cos(kNaN), "cos NaN"},
      {0.0, math::Acos(1.0), "acos 1"},
      {RefAcos(-1.0), math::Acos(-1.0), "acos -1"},
      {RefAcos(0.0), math::Acos(-0.0), "acos -0"},
      {RefAcos(0.0), math::Acos(kTrue), "acos subnormal"},
      {kNaN, math::Acos(std::nextafter(1.0, 2.0)), "acos above 1"},
      {kNaN, math::Acos(-1.5), "acos below -1"},
      {kNaN, math::Acos(kInf), "acos inf"},
      {kNaN, math::Acos(kNaN), "acos NaN"},
      {kInf, math::Hypot(kInf, kNaN), "hypot inf, NaN"},
      {kInf, math::Hypot(kNaN, -kInf), "hypot NaN, -inf"},
      {kNaN, math::Hypot(kNaN, 1.0), "hypot NaN, 1"},
      {kNaN, math::Hypot(0.0, kNaN), "hypot 0, NaN"},
      {kNaN, math::Hypot(kNaN, -0.0), "hypot NaN, -0"},
      {0.0, math::Hypot(-0.0, -0.0), "hypot -0, -0"},
      {3.0, math::Hypot(-0.0, -3.0), "hypot -0, -3"},
      {5.0, math::Hypot(3.0, 4.0), "hypot 3, 4"},
      {kInf, math::Hypot(kMax, kMax), "hypot overflows"},
      {RefHypot(kMax, 1e300), math::Hypot(kMax, 1e300), "hypot near the top"},
      {RefHypot(kTrue, kTrue), math::Hypot(kTrue, kTrue), "hypot subnormals"},
      {1.0, math::Pow(kNaN, 0.0), "pow NaN, 0"},
      {1.0, math::Pow(1.0, kNaN), "pow 1, NaN"},
      {1.0, math::Pow(-1.0, kInf), "pow -1, inf"},
      {kNaN, math::Pow(kNaN, 1.0), "pow NaN, 1"},
      {kNaN, math::Pow(-2.0, 0.5), "pow negative, fraction"},
      {-8.0, math::Pow(-2.0, 3.0), "pow -2, 3"},
      {16.0, math::Pow(-2.0, 4.0), "pow -2, 4"},
      {-kInf, math::Pow(-0.0, -3.0), "pow -0, -3"},
      {kInf, math::Pow(-0.0, -2.0), "pow -0, -2"},
      {kInf, math::Pow(0.0, -0.5), "pow 0, -0.5"},
      {-0.0, math::Pow(-0.0, 3.0), "pow -0, 3"},
      {0.0, math::Pow(-0.0, 0.5), "pow -0, 0.5"},
      {kInf, math::Pow(x, -kInf), "pow 0.75, -inf"},
      {0.0, math::Pow(x, kInf), "pow 0.75, inf"},
      {0.0, math::Pow(-3.0, -kInf), "pow -3, -inf"},
      {kInf, math::Pow(-3.0, kInf), "pow -3, inf"},
      {-0.0, math::Pow(-kInf, -3.0), "pow -inf, -3"},
      {0.0, math::Pow(-kInf, -2.0), "pow -inf, -2"},
      {-kInf, math::Pow(-kInf, 3.0), "pow -inf, 3"},
      {kInf, math::Pow(-kInf, 0.5), "pow -inf, 0.5"},
      {0.0, math::Pow(kInf, -0.5), "pow inf, -0.5"},
      {kInf, math::Pow(kInf, 2.0), "pow inf, 2"},
      {kInf, math::Pow(10.0, 400.0), "pow overflows"},
      {0.0, math::Pow(10.0, -400.0), "pow underflows"},
      {RefPow(2.0, -1074.0), math::Pow(2.0, -1074.0), "pow to the least subnormal"},
      {3.0, math::Pow(9.0, 0.5), "pow exact"},
  };
  for (const auto& c : cases) EXPECT_TRUE(Same(c.expected, c.actual)) << c.what;

  // The same values, and the edges of each fast evaluation's range, through
  // every array form, alone and in every pair for the square root of a sum
  // of squares.
  std::vector<double> specials = {0.0, kTrue, kMin, 0x1p-1021, 0x1p-27, 0.5, 1.0, 0x1p22, 0x1p1022,
                                  kMax, kInf, kNaN};
  // n is taken before the loop because the body appends to the same vector; testing against size()
  // would never end. The 12 values become 48: each one, its negation, and its neighbours towards
  // zero and towards infinity. The neighbours of infinity include kMax, and NaN stays NaN.
  for (size_t i = 0, n = specials.size(); i < n; ++i) {
    specials.push_back(-specials[i]);
    specials.push_back(std::nextafter(specials[i], 0.0));
    specials.push_back(std::nextafter(specials[i], kInf));
  }
  // In the array forms special values share vectors with ordinary ones here, so handling one lane
  // must not disturb the others.
  Check1(kSin, specials);
  Check1(kCos, specials);
  Check1(kSinOfSinCos, specials);
  Check1(kCosOfSinCos, specials);
  Check1(kAcos, specials);
  std::vector<double> xs, ys;
  for (double x : specials) {
    // All ordered pairs, 48 * 48 = 2304, so each special value appears as first and as second
    // argument.
    for (double y : specials) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  CheckHypot(xs, ys);
  // The reference agrees on the conventions it is used for.
  EXPECT_TRUE(Same(kInf, RefHypot(kInf, kNaN)));
  // An odd negative power of -0 keeps the sign, and Same would reject +infinity.
  EXPECT_TRUE(Same(-kInf, RefPow(-0.0, -3.0)));
}

}  // namespace
}  // namespace vorlane::test
