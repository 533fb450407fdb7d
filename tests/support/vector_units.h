// The vector levels a test runs: every one this processor has, the plain
// form first, so that the plain form, AVX2 and AVX-512 without VBMI are all
// tested on a machine that has more (the object's VectorLimit, or the level a
// kernel is handed, lowered to each in turn).
#pragma once

#include <vector>

#include "core/vector_unit.h"

namespace vorlane::test {

inline constexpr VectorUnit kEveryVectorUnit[] = {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512,
                                                  VectorUnit::Avx512Vbmi};

inline std::vector<VectorUnit> VectorUnitsHere() {
  std::vector<VectorUnit> units;
  for (VectorUnit u : kEveryVectorUnit)
    if (u <= ProcessorVectorUnit()) units.push_back(u);
  return units;
}

inline const char* Name(VectorUnit unit) {
  switch (unit) {
    case VectorUnit::Plain: return "plain";
    case VectorUnit::Avx2: return "AVX2";
    case VectorUnit::Avx512: return "AVX-512";
    case VectorUnit::Avx512Vbmi: return "AVX-512 VBMI";
  }
  return "?";
}

}  // namespace vorlane::test
