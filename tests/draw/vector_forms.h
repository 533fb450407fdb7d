// The vector forms the drawing tests run: every form this processor offers,
// the plain form first, so that it is checked on a machine that has more.
#pragma once

#include <vector>

#include "core/vector_unit.h"

namespace vorlane::test {

inline std::vector<VectorUnit> FormsOnThisProcessor() {
  std::vector<VectorUnit> forms;
  for (VectorUnit form : {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512})
    if (form <= ProcessorVectorUnit()) forms.push_back(form);
  return forms;
}

inline const char* FormName(VectorUnit form) {
  switch (form) {
    case VectorUnit::Plain: return "plain";
    case VectorUnit::Avx2: return "AVX2";
    case VectorUnit::Avx512: return "AVX-512";
  }
  return "?";
}

}  // namespace vorlane::test
