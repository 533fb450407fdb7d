// The fast evaluations behind the elementary functions, written once for
// every form.  Each form's source defines, in its own namespace, a value type
// V (one double or a vector of them), a mask type M and these operations:
//
//   V + - * / on V, V(double) broadcasting a constant
//   Abs, Neg (sign flip), Sqrt (correctly rounded), Max
//   Lt, Le, Eq (false on NaN), And, Or, AndNot(a, b) = a and not b
//   Select(m, a, b): a where m holds, b elsewhere
//   ProductError(a, b, p): a * b - p exactly, for p = a * b rounded
//   Gather(table, t, offset): table[(low bits of t's pattern + offset) & 127]
//   ExponentOf(x): 2^e for x = m * 2^e, 1 <= m < 2 (x normal)
//   InverseExponentOf(x): 2^-e (x normal, e > -1023)
//
// and then includes this file.  Every form performs the same operations in
// the same order on every lane, and every operation is correctly rounded or
// exact, so the forms give the same bits; the exact product is exact whether
// it is formed by a fused multiply-add or by splitting, so a processor
// without fused multiply-add gives the same bits too.
//
// Each evaluation returns a value as an unevaluated sum hi + lo together with
// a bound on its distance from the exact result, and then the rounding test:
// when hi + (lo - e) and hi + (lo + e) round to the same double, so does
// every value between them (rounding is monotonic), the exact result among
// them.  Lanes that fail the test, and lanes outside the range an evaluation
// covers, are marked for the accurate path.  The bounds hold with a margin of
// at least a factor of 2, which also covers the rounding of lo - e and lo + e.
//
// No include guard: each form includes this file once, in its own namespace.

struct DD {
  V h, l;
};

// a + b exactly, any magnitudes.
inline DD TwoSum(V a, V b) {
  const V s = a + b;
  const V bb = s - a;
  const V e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// a - b exactly, any magnitudes.
inline DD TwoDiff(V a, V b) {
  const V s = a - b;
  const V bb = s - a;
  const V e = (a - (s - bb)) - (b + bb);
  return {s, e};
}

// a + b exactly when |a| >= |b| (or a is 0).
inline DD FastTwoSum(V a, V b) {
  const V s = a + b;
  const V e = b - (s - a);
  return {s, e};
}

// a * b exactly (no overflow or underflow in the product's parts).
inline DD TwoProd(V a, V b) {
  const V p = a * b;
  return {p, ProductError(a, b, p)};
}

// The product of two unevaluated sums, relative error below 2^-104.
inline DD MulDD(DD a, DD b) {
  DD p = TwoProd(a.h, b.h);
  p.l = p.l + (a.h * b.l + a.l * b.h);
  return FastTwoSum(p.h, p.l);
}

// The rounding test.  `ok` holds where the rounding of hi + lo is the
// rounding of every value within e of it.
inline V RoundedIfCertain(DD y, V e, M* ok) {
  const V lo = y.h + (y.l - e);
  const V hi = y.h + (y.l + e);
  *ok = Eq(lo, hi);
  return lo;
}

// ---------------------------------------------------------------------------
// Sine and cosine
//
// x = k * pi/64 + r with |r| <= pi/128 (plus a hair for the rounding of k),
// and with S = sin(k pi/64), C = cos(k pi/64) from the table,
//   sin x = S + (S * (cos r - 1) + C * sin r)
//   cos x = C + (C * (cos r - 1) - S * sin r).
// The reduction uses pi/64 as three parts: C1 of 26 bits (k * C1 is exact for
// |k| < 2^27, which |x| <= 2^22 ensures), C2 and C3; r comes out as an
// unevaluated sum with error below |r| 2^-103 + |k| 2^-133.

struct SinCosParts {
  DD s, c;    // sin x and cos x
  V es, ec;   // bounds on their errors
};

// For |x| <= 2^22; the caller sends other values to the accurate path.
inline SinCosParts SinCosDD(V x, const ElementaryTables& t) {
  const V shifted = x * V(t.invPiOver64) + V(0x1.8p52);
  const V k = shifted - V(0x1.8p52);
  const DD a = TwoDiff(x, k * V(t.piOver64[0]));
  const DD p2 = TwoProd(k, V(t.piOver64[1]));
  const DD b = TwoDiff(a.h, p2.h);
  const V rest = ((a.l - p2.l) + b.l) - k * V(t.piOver64[2]);
  const DD r = TwoSum(b.h, rest);
  const V er = Abs(r.h) * V(0x1p-102) + Abs(k) * V(0x1p-132);

  // r^2, and w = r^2 to double precision (relative error 2^-53).
  DD r2 = TwoProd(r.h, r.h);
  r2.l = r2.l + (r.h + r.h) * r.l;
  const V w = r2.h + r2.l;

  // sin r = r - r^3/6 + r^5 (1/120 - r^2/5040 + r^4/362880 - r^6/39916800),
  // the tail below |r| 2^-79 in error for |r| <= 0.0246.
  const DD r3 = MulDD(r2, r);
  const DD r3over6 = MulDD(r3, DD{V(t.sixth[0]), V(t.sixth[1])});
  const V sinTail = (r.h * (w * w)) * (((V(-1.0 / 39916800) * w + V(1.0 / 362880)) * w + V(-1.0 / 5040)) * w +
                                        V(1.0 / 120));
  DD s = TwoDiff(r.h, r3over6.h);
  s.l = s.l + ((r.l - r3over6.l) + sinTail);
  s = FastTwoSum(s.h, s.l);

  // cos r - 1 = -r^2/2 + r^4 (1/24 - r^2/720 + r^4/40320 - r^6/3628800),
  // the tail below 2^-76.5 in error.
  const V cosTail = (w * w) * (((V(-1.0 / 3628800) * w + V(1.0 / 40320)) * w + V(-1.0 / 720)) * w + V(1.0 / 24));
  const DD c = FastTwoSum(r2.h * V(-0.5), r2.l * V(-0.5) + cosTail);

  const V sinK = Gather(t.sinHi, shifted, 0), sinKLo = Gather(t.sinLo, shifted, 0);
  const V cosK = Gather(t.sinHi, shifted, 32), cosKLo = Gather(t.sinLo, shifted, 32);

  SinCosParts out;
  {
    const DD a1 = MulDD(DD{cosK, cosKLo}, s);
    const DD b1 = MulDD(DD{sinK, sinKLo}, c);
    const DD u = TwoSum(a1.h, b1.h);
    DD y = TwoSum(sinK, u.h);
    y.l = y.l + (((u.l + sinKLo) + a1.l) + b1.l);
    out.s = FastTwoSum(y.h, y.l);
  }
  {
    const DD a1 = MulDD(DD{sinK, sinKLo}, s);
    const DD b1 = MulDD(DD{cosK, cosKLo}, c);
    const DD u = TwoDiff(b1.h, a1.h);
    DD y = TwoSum(cosK, u.h);
    y.l = y.l + (((u.l + cosKLo) - a1.l) + b1.l);
    out.c = FastTwoSum(y.h, y.l);
  }
  // The error of sin x: |C| (er + |r| 2^-78) from sin r, |S| 2^-76.5 from
  // cos r - 1 (nothing where S is 0, as for x near a multiple of pi, so that
  // the bound stays relative to the small result there), 2^-102 |result|
  // from the products and sums.  Doubled for the margin.
  const V common = er * V(2.25) + Abs(r.h) * V(0x1p-77);
  out.es = Select(Eq(sinK, V(0.0)), V(0.0), V(0x1.6a09e667f3bcdp-76)) + common +
           Abs(out.s.h) * V(0x1p-100);
  out.ec = Select(Eq(cosK, V(0.0)), V(0.0), V(0x1.6a09e667f3bcdp-76)) + common + Abs(out.c.h) * V(0x1p-100);
  return out;
}

// Lanes the sine and cosine evaluation covers: |x| <= 2^22.  Below 2^-27,
// sin x rounds to x and cos x to 1.
inline M SinCosInRange(V x) { return Le(Abs(x), V(0x1p22)); }
inline M SinCosTiny(V x) { return Lt(Abs(x), V(0x1p-27)); }

inline V SinFast(V x, const ElementaryTables& t, M* ok) {
  const SinCosParts p = SinCosDD(x, t);
  const V y = RoundedIfCertain(p.s, p.es, ok);
  const M tiny = SinCosTiny(x);
  *ok = Or(And(*ok, SinCosInRange(x)), tiny);
  return Select(tiny, x, y);
}

inline V CosFast(V x, const ElementaryTables& t, M* ok) {
  const SinCosParts p = SinCosDD(x, t);
  const V y = RoundedIfCertain(p.c, p.ec, ok);
  const M tiny = SinCosTiny(x);
  *ok = Or(And(*ok, SinCosInRange(x)), tiny);
  return Select(tiny, V(1.0), y);
}

inline void SinCosFast(V x, const ElementaryTables& t, V* s, V* c, M* sinOk, M* cosOk) {
  const SinCosParts p = SinCosDD(x, t);
  const V ys = RoundedIfCertain(p.s, p.es, sinOk);
  const V yc = RoundedIfCertain(p.c, p.ec, cosOk);
  const M tiny = SinCosTiny(x);
  const M range = SinCosInRange(x);
  *sinOk = Or(And(*sinOk, range), tiny);
  *cosOk = Or(And(*cosOk, range), tiny);
  *s = Select(tiny, x, ys);
  *c = Select(tiny, V(1.0), yc);
}

// ---------------------------------------------------------------------------
// Arccosine
//
// With u = asin t:
//   |x| <= 1/2:  acos x = pi/2 - asin x
//   x > 1/2:     acos x = 2 asin sqrt((1 - x)/2)
//   x < -1/2:    acos x = pi - 2 asin sqrt((1 + x)/2)
// (1 - |x|)/2 is exact for |x| >= 1/2, and |t| <= 1/2 in every case.  asin t
// starts from a polynomial good to 2^-50 relative and takes one Newton step
// on sin u = t with the sine above and cos u = sqrt(1 - t^2) in double
// precision: the step's own error is below |u| 2^-96, the sine's error
// divided by cos u (>= 0.866) adds 1.155 es.

struct Bounded {
  DD y;  // the value
  V e;   // a bound on its error
};

// For |x| <= 1.
inline Bounded AcosDD(V x, const ElementaryTables& t) {
  const V ax = Abs(x);
  const M middle = Le(ax, V(0.5));
  const M negative = Lt(x, V(0.0));

  const V z = (V(1.0) - ax) * V(0.5);
  const V root = Sqrt(z);
  const DD sq = TwoProd(root, root);
  const V rootLo = ((z - sq.h) - sq.l) / (root + root);
  const V th = Select(middle, x, root);
  const V tl = Select(middle, V(0.0), rootLo);

  // asin t = t + t w F(w), w = t^2 <= 1/4.
  const V w = th * th;
  V f = V(0.027984095241588475);
  f = f * w + V(-0.00696259784775532);
  f = f * w + V(0.015519534995479074);
  f = f * w + V(0.010267846139339589);
  f = f * w + V(0.014144797983262753);
  f = f * w + V(0.01733677054749461);
  f = f * w + V(0.022373038158633403);
  f = f * w + V(0.03038191641231931);
  f = f * w + V(0.044642857599508805);
  f = f * w + V(0.074999999997107);
  f = f * w + V(0.16666666666666968);
  const V u0 = th + th * (w * f);

  // cos u0 = sqrt(1 - t^2) to 2^-49 relative is plenty for the step, which
  // is itself below |u| 2^-49.
  const SinCosParts p = SinCosDD(u0, t);
  const DD d = TwoDiff(th, p.s.h);
  const V delta = (d.h + (d.l + (tl - p.s.l))) / Sqrt(V(1.0) - w);
  const DD u = FastTwoSum(u0, delta);
  const V eu = p.es * V(1.25) + Abs(u0) * V(0x1p-96);

  // acos x = A + B u.
  const V ah = Select(middle, V(t.piOver2[0]), Select(negative, V(t.pi[0]), V(0.0)));
  const V al = Select(middle, V(t.piOver2[1]), Select(negative, V(t.pi[1]), V(0.0)));
  const V bscale = Select(middle, V(-1.0), Select(negative, V(-2.0), V(2.0)));
  DD y = TwoSum(ah, u.h * bscale);
  y.l = y.l + (al + u.l * bscale);
  y = FastTwoSum(y.h, y.l);
  return {y, eu * V(4.0) + Abs(y.h) * V(0x1p-100)};
}

inline V AcosFast(V x, const ElementaryTables& t, M* ok) {
  const Bounded a = AcosDD(x, t);
  const V v = RoundedIfCertain(a.y, a.e, ok);
  *ok = And(*ok, Le(Abs(x), V(1.0)));
  return v;
}

// ---------------------------------------------------------------------------
// Square root of a sum of squares
//
// Both arguments are scaled by the power of 2 that brings the larger into
// [1, 2) (exact), the sum of squares is formed to 2^-105 and its square root
// corrected once (relative error below 2^-103); the result is scaled back
// after rounding, which is exact, or overflows exactly when the rounded
// result would.  A smaller argument below 2^-60 of the larger changes the
// result by less than a quarter of an ulp: the result is the larger.

inline V HypotFast(V x, V y, M* ok) {
  const V ax = Abs(x), ay = Abs(y);
  const M swap = Lt(ax, ay);
  const V big = Select(swap, ay, ax);
  const V small = Select(swap, ax, ay);
  const M inRange = And(Le(big, V(0x1.fffffffffffffp1022)), Le(V(0x1p-1021), big));
  const M negligible = Lt(small, big * V(0x1p-60));

  const V scale = InverseExponentOf(big);
  const V bx = big * scale, by = small * scale;
  const DD a = TwoProd(bx, bx);
  const DD b = TwoProd(by, by);
  DD s = FastTwoSum(a.h, b.h);
  s.l = s.l + (a.l + b.l);
  const V h = Sqrt(s.h);
  const DD hh = TwoProd(h, h);
  const V l = (((s.h - hh.h) - hh.l) + s.l) / (h + h);
  const V r = RoundedIfCertain(DD{h, l}, h * V(0x1p-100), ok);
  const V result = r * ExponentOf(big);

  const M zero = And(Eq(big, V(0.0)), Eq(small, V(0.0)));  // not with a NaN
  *ok = Or(And(Or(*ok, negligible), inRange), zero);
  return Select(zero, V(0.0), Select(negligible, big, result));
}

// ---------------------------------------------------------------------------
// The array forms: whole vectors through the fast evaluation, the lanes it
// marks (and the partial vector at the end) through the accurate path.  The
// inputs of a vector are read before its results are written, so `in` may
// be `out`.

struct SinOp {
  static V Fast(V x, const ElementaryTables& t, M* ok) { return SinFast(x, t, ok); }
  static double Accurate(double x) { return AccurateSin(x); }
};
struct CosOp {
  static V Fast(V x, const ElementaryTables& t, M* ok) { return CosFast(x, t, ok); }
  static double Accurate(double x) { return AccurateCos(x); }
};
struct AcosOp {
  static V Fast(V x, const ElementaryTables& t, M* ok) { return AcosFast(x, t, ok); }
  static double Accurate(double x) { return AccurateAcos(x); }
};

constexpr unsigned kAllLanes = (1u << kWidth) - 1;

template <class Op>
inline void OneVector(V x, double* out, size_t count, const ElementaryTables& t) {
  M ok;
  const V y = Op::Fast(x, t, &ok);
  const unsigned bits = Bits(ok);
  if (bits == kAllLanes && count == kWidth) {
    Store(out, y);
    return;
  }
  double xs[kWidth], ys[kWidth];
  Store(xs, x);
  Store(ys, y);
  for (size_t j = 0; j < count; ++j) out[j] = (bits >> j & 1) ? ys[j] : Op::Accurate(xs[j]);
}

template <class Op>
inline void ApplyArray(const double* in, double* out, size_t n) {
  const ElementaryTables& t = Tables();
  size_t i = 0;
  for (; i + kWidth <= n; i += kWidth) OneVector<Op>(Load(in + i), out + i, kWidth, t);
  if (i < n) {
    double xs[kWidth] = {};
    for (size_t j = 0; i + j < n; ++j) xs[j] = in[i + j];
    OneVector<Op>(Load(xs), out + i, n - i, t);
  }
}

inline void SinCosVector(V x, double* sinOut, double* cosOut, size_t count, const ElementaryTables& t) {
  V s, c;
  M sinOk, cosOk;
  SinCosFast(x, t, &s, &c, &sinOk, &cosOk);
  const unsigned sinBits = Bits(sinOk), cosBits = Bits(cosOk);
  if ((sinBits & cosBits) == kAllLanes && count == kWidth) {
    Store(sinOut, s);
    Store(cosOut, c);
    return;
  }
  double xs[kWidth], ss[kWidth], cs[kWidth];
  Store(xs, x);
  Store(ss, s);
  Store(cs, c);
  for (size_t j = 0; j < count; ++j) {
    sinOut[j] = (sinBits >> j & 1) ? ss[j] : AccurateSin(xs[j]);
    cosOut[j] = (cosBits >> j & 1) ? cs[j] : AccurateCos(xs[j]);
  }
}

inline void HypotVector(V x, V y, double* out, size_t count) {
  M ok;
  const V r = HypotFast(x, y, &ok);
  const unsigned bits = Bits(ok);
  if (bits == kAllLanes && count == kWidth) {
    Store(out, r);
    return;
  }
  double xs[kWidth], ys[kWidth], rs[kWidth];
  Store(xs, x);
  Store(ys, y);
  Store(rs, r);
  for (size_t j = 0; j < count; ++j) out[j] = (bits >> j & 1) ? rs[j] : AccurateHypot(xs[j], ys[j]);
}

void SinArray(const double* in, double* out, size_t n) { ApplyArray<SinOp>(in, out, n); }
void CosArray(const double* in, double* out, size_t n) { ApplyArray<CosOp>(in, out, n); }
void AcosArray(const double* in, double* out, size_t n) { ApplyArray<AcosOp>(in, out, n); }

void SinCosArray(const double* in, double* sinOut, double* cosOut, size_t n) {
  const ElementaryTables& t = Tables();
  size_t i = 0;
  for (; i + kWidth <= n; i += kWidth) SinCosVector(Load(in + i), sinOut + i, cosOut + i, kWidth, t);
  if (i < n) {
    double xs[kWidth] = {};
    for (size_t j = 0; i + j < n; ++j) xs[j] = in[i + j];
    SinCosVector(Load(xs), sinOut + i, cosOut + i, n - i, t);
  }
}

void HypotArray(const double* x, const double* y, double* out, size_t n) {
  size_t i = 0;
  for (; i + kWidth <= n; i += kWidth) HypotVector(Load(x + i), Load(y + i), out + i, kWidth);
  if (i < n) {
    double xs[kWidth] = {}, ys[kWidth] = {};
    for (size_t j = 0; i + j < n; ++j) {
      xs[j] = x[i + j];
      ys[j] = y[i + j];
    }
    HypotVector(Load(xs), Load(ys), out + i, n - i);
  }
}
