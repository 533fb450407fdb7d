// The vector instructions a kernel may use, chosen at run time.
//
// Each kernel with a vector form has a plain form that is its reference; the
// vector forms give the same bytes.  An operation asks the object which form
// to run (ImageState::VectorUnitToUse): the best the processor offers, no
// better than the object's VectorLimit, which a test lowers to run the plain
// form (or AVX2) on a machine that has more.
#pragma once

#include <cstdint>

namespace vorlane {

enum class VectorUnit : uint8_t {
  Plain = 0,   // no vector instructions beyond the baseline
  Avx2 = 1,    // AVX2
  Avx512 = 2,  // AVX-512 F, BW and VL
};

// The best form this processor can run.
VectorUnit ProcessorVectorUnit();

// The lower of the two.
inline VectorUnit LowerVectorUnit(VectorUnit a, VectorUnit b) { return a < b ? a : b; }

// Target attributes for the functions of each vector form.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLANE_HAS_X86_VECTORS 1
#define VORLANE_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
// GCC's tuning for the loops it vectorises itself in AVX-512 functions, to
// be written into their target strings.  Clang takes no tuning option in a
// target attribute (it would drop the whole attribute): it gets the same
// instructions and its own choice of vector width.
#if defined(__clang__)
#define VORLANE_AVX512_TUNING ""
#else
#define VORLANE_AVX512_TUNING ",prefer-vector-width=512"
#endif
#define VORLANE_TARGET_AVX512 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl" VORLANE_AVX512_TUNING)))
#else
#define VORLANE_HAS_X86_VECTORS 0
#define VORLANE_TARGET_AVX2
#define VORLANE_TARGET_AVX512
#endif

}  // namespace vorlane
