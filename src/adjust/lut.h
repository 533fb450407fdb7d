// Applying one 256-entry table to blue, green and red: ApplyLut with a vector
// form for processors with AVX2 (a byte lookup built from 16-byte shuffles),
// which gives the same bytes and is compared with ApplyLut in the tests.
#pragma once

#include <cstdint>

#include "core/image.h"

namespace vorlane::adjust {

// As ApplyLut, in the vector form where the processor has AVX2 and through
// ApplyLut itself elsewhere: false (nothing changed) for a null table.
bool ApplyTable(const ImageView& image, const uint8_t* table);

}  // namespace vorlane::adjust
