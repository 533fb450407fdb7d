#include "core/vector_unit.h"

namespace vorlane {

ProcessorFeatures DetectProcessorFeatures() {
  ProcessorFeatures f;
#if VORLANE_HAS_X86_VECTORS
  __builtin_cpu_init();
  f.avx2 = __builtin_cpu_supports("avx2");
  f.bmi2 = __builtin_cpu_supports("bmi2");
  f.fma = __builtin_cpu_supports("fma");
  f.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
  f.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
#endif
  // Each level needs the whole of the one below it.
  if (f.avx2 && f.bmi2) {
    f.unit = VectorUnit::Avx2;
    if (f.avx512) {
      f.unit = VectorUnit::Avx512;
      if (f.avx512vbmi) f.unit = VectorUnit::Avx512Vbmi;
    }
  }
  return f;
}

}  // namespace vorlane
