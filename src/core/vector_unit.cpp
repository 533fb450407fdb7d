#include "core/vector_unit.h"

namespace vorlane {

VectorUnit ProcessorVectorUnit() {
#if VORLANE_HAS_X86_VECTORS
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
      __builtin_cpu_supports("bmi2"))
    return VectorUnit::Avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"))
    return VectorUnit::Avx2;
#endif
  return VectorUnit::Plain;
}

}  // namespace vorlane
