// The vector forms a test runs: every one this processor has, the plain form
// first, so that the plain form is tested on a machine that has more.
#pragma once

#include <vector>

#include "core/vector_unit.h"

namespace vorlane::test {

inline std::vector<VectorUnit> VectorUnitsHere() {
  std::vector<VectorUnit> units;
  for (VectorUnit u : {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512})
    if (u <= ProcessorVectorUnit()) units.push_back(u);
  return units;
}

inline const char* Name(VectorUnit unit) {
  switch (unit) {
    case VectorUnit::Plain: return "plain";
    case VectorUnit::Avx2: return "AVX2";
    default: return "AVX-512";
  }
}

}  // namespace vorlane::test
