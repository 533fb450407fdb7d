// Whether the vector forms of the colour adjustments can run here.
#pragma once

namespace vorlane::adjust {

// True when the processor has AVX2, which every vector form needs; the plain
// forms serve elsewhere.
bool HasVectorKernels();

}  // namespace vorlane::adjust
