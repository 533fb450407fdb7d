// The vector forms of the transform kernels.
//
// A kernel with vector forms takes the form to run as its last argument; the
// interface methods pass the best one the processor has, and the tests run
// every form the processor has against the plain one, byte for byte.  Each
// form's functions are compiled for its instruction set alone (a target
// attribute), so the module still loads on a processor without them.
#pragma once

#include <cstdint>

namespace vorlane {

enum class TransformVectors : uint8_t {
  Plain = 0,   // the baseline instruction set only
  Avx2 = 1,    // AVX2
  Avx512 = 2,  // AVX-512 F, BW and VL
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLANE_TRANSFORMS_X86 1
#define VORLANE_TRANSFORMS_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define VORLANE_TRANSFORMS_AVX512 __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl")))
// The best form this processor can run.
inline TransformVectors ProcessorTransformVectors() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2"))
    return TransformVectors::Avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) return TransformVectors::Avx2;
  return TransformVectors::Plain;
}
#else
#define VORLANE_TRANSFORMS_X86 0
inline TransformVectors ProcessorTransformVectors() { return TransformVectors::Plain; }
#endif

}  // namespace vorlane
