// The AVX-512 form of the elementary functions: eight lanes, exact products
// from fused multiply-add (every AVX-512 processor has it).
#include <cstdint>

#include "core/elementary_forms.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined vector, which its own uninitialised-use check then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Supplies the eight-lane arithmetic that the shared kernels are compiled against. The definitions
// must precede elementary_kernels.h, whose text is included inside the namespace and resolves V,
// M, kWidth and the helpers to the ones here. Comparisons yield one bit per lane rather than a
// full-width vector, so masks combine as plain integers. Without x86 vectors the entry points
// forward to the plain form.
VORLANE_BEGIN_FORM(VORLANE_AVX512_FEATURES ",fma")

namespace vorlane::math::avx512 {

struct V {
  __m512d v;
  V() = default;
  V(__m512d x) : v(x) {}
  V(double d) : v(_mm512_set1_pd(d)) {}
};
using M = __mmask8;
constexpr size_t kWidth = 8;

inline V operator+(V a, V b) { return _mm512_add_pd(a.v, b.v); }
inline V operator-(V a, V b) { return _mm512_sub_pd(a.v, b.v); }
inline V operator*(V a, V b) { return _mm512_mul_pd(a.v, b.v); }
inline V operator/(V a, V b) { return _mm512_div_pd(a.v, b.v); }
inline V Abs(V x) { return _mm512_abs_pd(x.v); }
inline V Sqrt(V x) { return _mm512_sqrt_pd(x.v); }
inline M Lt(V a, V b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ); }
inline M Le(V a, V b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ); }
inline M Eq(V a, V b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ); }
// The operands promote to int, so the result is narrowed back to eight bits.
inline M And(M a, M b) { return static_cast<M>(a & b); }
inline M Or(M a, M b) { return static_cast<M>(a | b); }
// A set bit takes the last operand, so a goes last.
inline V Select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b.v, a.v); }
inline unsigned Bits(M m) { return m; }
inline V Load(const double* p) { return _mm512_loadu_pd(p); }
inline void Store(double* p, V x) { _mm512_storeu_pd(p, x.v); }

// One rounding for the whole of a * b - p: with p the rounded product, this is its exact error,
// barring underflow.
inline V ProductError(V a, V b, V p) { return _mm512_fmsub_pd(a.v, b.v, p.v); }

inline V Gather(const double* table, V shifted, unsigned offset) {
  const __m512i index = _mm512_and_si512(
      _mm512_add_epi64(_mm512_castpd_si512(shifted.v), _mm512_set1_epi64(offset)), _mm512_set1_epi64(127));
  return _mm512_i64gather_pd(index, table, 8);
}
inline V ExponentOf(V x) {
  return _mm512_castsi512_pd(
      _mm512_and_si512(_mm512_castpd_si512(x.v), _mm512_set1_epi64(0x7FF0000000000000)));
}
// Subtracting the exponent field from 2046 negates the power of two: 8.0 has field 1026, giving
// 1020, which is 0.125. Sign and mantissa are dropped; zero gives 2^1023.
inline V InverseExponentOf(V x) {
  return _mm512_castsi512_pd(_mm512_sub_epi64(
      _mm512_set1_epi64(0x7FE0000000000000),
      _mm512_and_si512(_mm512_castpd_si512(x.v), _mm512_set1_epi64(0x7FF0000000000000))));
}

#include "core/elementary_kernels.h"

}  // namespace vorlane::math::avx512

VORLANE_END_FORM

#else  // no x86 vectors: the plain form stands in

namespace vorlane::math::avx512 {
// The dispatch switch names these functions on every platform, so they must exist here too.
void HypotArray(const double* x, const double* y, double* out, size_t n) { plain::HypotArray(x, y, out, n); }
void AcosArray(const double* in, double* out, size_t n) { plain::AcosArray(in, out, n); }
void SinArray(const double* in, double* out, size_t n) { plain::SinArray(in, out, n); }
void CosArray(const double* in, double* out, size_t n) { plain::CosArray(in, out, n); }
void SinCosArray(const double* in, double* s, double* c, size_t n) { plain::SinCosArray(in, s, c, n); }
}  // namespace vorlane::math::avx512

#endif
