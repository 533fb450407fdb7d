// Applying 256-entry tables to blue, green and red: ApplyLut and ApplyLut3
// with a vector form for processors with AVX2 (a byte lookup built from
// 16-byte shuffles), which gives the same bytes and is compared with them in
// the tests.
#pragma once

#include <cstdint>

#include "core/image.h"

namespace vorlane::adjust {

// As ApplyLut, in the vector form where the processor has AVX2 and through
// ApplyLut itself elsewhere: false (nothing changed) for a null table.
bool ApplyTable(const ImageView& image, const uint8_t* table);
// As ApplyLut3 (red, green, blue), in the same way.
bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue);

}  // namespace vorlane::adjust
