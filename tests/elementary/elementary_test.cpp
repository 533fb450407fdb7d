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

#include "core/elementary.h"
#include "core/vector_unit.h"
#include "reference_elementary.h"

namespace vorlane::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kTrue = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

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
  if (Bits(expected) == Bits(actual) || (std::isnan(expected) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  char text[128];
  std::snprintf(text, sizeof text, "expected %a, got %a", expected, actual);
  return ::testing::AssertionFailure() << text;
}

const VectorUnit kForms[] = {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512};

std::string FormName(VectorUnit u) {
  return u == VectorUnit::Plain ? "plain" : u == VectorUnit::Avx2 ? "avx2" : "avx512";
}

// Random doubles: uniform on [lo, hi), or with a uniform exponent in
// [e0, e1] and a random mantissa and sign.
struct Draw {
  std::mt19937_64 rng{20270104};
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  double LogUniform(int e0, int e1, bool signs = true) {
    const int e = std::uniform_int_distribution<int>(e0, e1)(rng);
    const double m = 1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52);
    const double v = std::ldexp(m, e);
    return signs && (rng() & 1) ? -v : v;
  }
  double Bits() { return FromBits(rng()); }
};

// Every array form, on the arguments as given (any length, so the partial
// vector at the end is covered), against the reference values; in place too.
void CheckForms1(const char* name, const std::vector<double>& xs, const std::vector<double>& expected,
                 void (*array)(const double*, double*, size_t, VectorUnit)) {
  for (VectorUnit form : kForms) {
    if (LowerVectorUnit(form, ProcessorVectorUnit()) != form) continue;
    std::vector<double> out(xs.size());
    array(xs.data(), out.data(), xs.size(), form);
    std::vector<double> inPlace = xs;
    array(inPlace.data(), inPlace.data(), inPlace.size(), form);
    int failures = 0;
    for (size_t i = 0; i < xs.size() && failures < 10; ++i) {
      const auto same = Same(expected[i], out[i]);
      const auto sameInPlace = Same(expected[i], inPlace[i]);
      if (!same || !sameInPlace) ++failures;
      EXPECT_TRUE(same) << name << " " << FormName(form) << " of " << std::hexfloat << xs[i];
      EXPECT_TRUE(sameInPlace) << name << " in place " << FormName(form) << " of " << std::hexfloat << xs[i];
    }
  }
}

struct Function1 {
  const char* name;
  double (*one)(double);
  void (*array)(const double*, double*, size_t, VectorUnit);
  double (*reference)(double);
};

void Check1(const Function1& f, const std::vector<double>& xs) {
  std::vector<double> expected(xs.size());
  int failures = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    expected[i] = f.reference(xs[i]);
    const auto same = Same(expected[i], f.one(xs[i]));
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
const Function1 kSinOfSinCos{"SinCos (sine)", Sin1, SinOfSinCos, RefSin};
const Function1 kCosOfSinCos{"SinCos (cosine)", Cos1, CosOfSinCos, RefCos};
const Function1 kAcos{"Acos", Acos1, AcosArray, RefAcos};

std::vector<double> SinCosArguments() {
  Draw d;
  std::vector<double> xs;
  for (int i = 0; i < 60000; ++i) xs.push_back(d.Uniform(-7.0, 7.0));
  for (int i = 0; i < 20000; ++i) xs.push_back(d.LogUniform(-40, 24));
  for (int i = 0; i < 2000; ++i) xs.push_back(d.LogUniform(-1074, 1023));
  // Next to multiples of pi/2 and of pi/64, where the reduction cancels.
  const double quarter = 1.5707963267948966;
  for (int k = -300; k <= 300; ++k) {
    double x = k * quarter;
    for (int j = 0; j < 4; ++j) {
      xs.push_back(x);
      x = std::nextafter(x, kInf);
    }
    xs.push_back(k * (quarter / 32));
  }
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
    const double gap = d.LogUniform(-53, -1, false);
    xs.push_back(1.0 - gap);
    xs.push_back(-1.0 + gap);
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
  for (int i = 0; i < 1001; ++i) xs.push_back(d.Bits());
  Check1(kAcos, xs);
}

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
    math::Hypot(inPlace.data(), ys.data(), inPlace.data(), xs.size(), form);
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
    ys.push_back(x * d.LogUniform(-70, 0));
  }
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
  for (int i = 0; i < 3000; ++i) check(std::floor(d.Uniform(0, 256)), d.LogUniform(-9, 8, false));
  for (int i = 0; i < 6000; ++i) {
    const double x = d.LogUniform(-1074, 1023, false);
    const double y = d.Uniform(-700, 700) / std::fabs(std::log2(x) + 0.001);
    check(x, y);
  }
  for (int i = 0; i < 3000; ++i) check(d.LogUniform(-30, 30), std::floor(d.Uniform(-40, 40)));
  for (int i = 0; i < 2000; ++i) check(d.Bits(), d.Bits());
}

// Special values: the C library's conventions.
TEST(Elementary, SpecialValues) {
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
  // The reference agrees on the conventions it is used for.
  EXPECT_TRUE(Same(kInf, RefHypot(kInf, kNaN)));
  EXPECT_TRUE(Same(-kInf, RefPow(-0.0, -3.0)));
}

}  // namespace
}  // namespace vorlane::test
