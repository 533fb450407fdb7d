// The AVX2 form of the elementary functions: four lanes, exact products
// from fused multiply-add (the form is chosen only where it is present).
#include <cstdint>

#include "core/elementary_forms.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>

// Supplies the four-lane arithmetic that the shared kernels are compiled against. V, M and the
// small functions must come before elementary_kernels.h, which is included inside the namespace
// and picks up these names, as it does the one-double versions in the plain form. FormFor sends
// array calls here only when the processor reports fma, which ProductError needs. Without x86
// vectors the same entry points forward to the plain form.
VORLANE_BEGIN_FORM(VORLANE_AVX2_FEATURES ",fma")

namespace vorlane::math::avx2 {

struct V {
  __m256d v;
  V() = default;
  V(__m256d x) : v(x) {}
  V(double d) : v(_mm256_set1_pd(d)) {}
};
// Each lane is all ones or all zeros. The wrapper keeps a mask from converting silently to V,
// which holds the same register type.
struct M {
  __m256d m;
};
constexpr size_t kWidth = 4;

inline V operator+(V a, V b) { return _mm256_add_pd(a.v, b.v); }
inline V operator-(V a, V b) { return _mm256_sub_pd(a.v, b.v); }
inline V operator*(V a, V b) { return _mm256_mul_pd(a.v, b.v); }
inline V operator/(V a, V b) { return _mm256_div_pd(a.v, b.v); }
inline V Abs(V x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x.v); }
inline V Sqrt(V x) { return _mm256_sqrt_pd(x.v); }
// Ordered comparison: a NaN on either side makes the lane false.
inline M Lt(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline M Le(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
inline M Eq(V a, V b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
inline M And(M a, M b) { return {_mm256_and_pd(a.m, b.m)}; }
inline M Or(M a, M b) { return {_mm256_or_pd(a.m, b.m)}; }
// blendv takes its second operand where the mask is set, hence b before a.
inline V Select(M m, V a, V b) { return _mm256_blendv_pd(b.v, a.v, m.m); }
inline unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m.m)); }
inline V Load(const double* p) { return _mm256_loadu_pd(p); }
inline void Store(double* p, V x) { _mm256_storeu_pd(p, x.v); }

inline V ProductError(V a, V b, V p) { return _mm256_fmsub_pd(a.v, b.v, p.v); }

// The index is the low seven bits of the double's pattern plus offset, so it wraps within 128
// entries: low bits 100 with offset 32 read entry 4.
inline V Gather(const double* table, V shifted, unsigned offset) {
  const __m256i index = _mm256_and_si256(
      _mm256_add_epi64(_mm256_castpd_si256(shifted.v), _mm256_set1_epi64x(offset)), _mm256_set1_epi64x(127));
  return _mm256_i64gather_pd(table, index, 8);
}
inline V ExponentOf(V x) {
  return _mm256_castsi256_pd(
      _mm256_and_si256(_mm256_castpd_si256(x.v), _mm256_set1_epi64x(0x7FF0000000000000)));
}
inline V InverseExponentOf(V x) {
  return _mm256_castsi256_pd(_mm256_sub_epi64(
      _mm256_set1_epi64x(0x7FE0000000000000),
      _mm256_and_si256(_mm256_castpd_si256(x.v), _mm256_set1_epi64x(0x7FF0000000000000))));
}

#include "core/elementary_kernels.h"

}  // namespace vorlane::math::avx2

VORLANE_END_FORM

#else  // no x86 vectors: the plain form stands in

namespace vorlane::math::avx2 {
void HypotArray(const double* x, const double* y, double* out, size_t n) { plain::HypotArray(x, y, out, n); }
void AcosArray(const double* in, double* out, size_t n) { plain::AcosArray(in, out, n); }
void SinArray(const double* in, double* out, size_t n) { plain::SinArray(in, out, n); }
void CosArray(const double* in, double* out, size_t n) { plain::CosArray(in, out, n); }
void SinCosArray(const double* in, double* s, double* c, size_t n) { plain::SinCosArray(in, s, c, n); }
}  // namespace vorlane::math::avx2

#endif
