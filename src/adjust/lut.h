// Applying 256-entry tables to blue, green and red: ApplyLut and ApplyLut3
// in a vector form chosen by the caller's VectorUnit (the processor's best
// within the object's limit), which gives the same bytes and is compared with
// them in the tests:
// - AVX-512 with VBMI: a table is four 64-byte registers, and two two-source
//   byte permutes and one blend look up 64 bytes at once;
// - AVX2: a byte lookup built from 16-byte shuffles;
// - plain: ApplyLut3 itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/image.h"
#include "core/vector_unit.h"

namespace vorlane::adjust {

// As ApplyLut3 (red, green, blue) in the form `unit` names, or the best form
// below it that the processor has: false (nothing changed) for a null table.
bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue, VectorUnit unit);
// As ApplyLut, in the same way.
bool ApplyTable(const ImageView& image, const uint8_t* table, VectorUnit unit);

// The vector kernels behind ApplyTables, for the processors that have them.
// The AVX2 one handles whole steps of 32 pixels and returns how many pixels
// it did; the AVX-512 one needs VBMI (the Avx512Vbmi level) and does them all.
size_t ApplyTablesAvx2(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                       const uint8_t* tableBlue);
void ApplyTablesAvx512(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                       const uint8_t* tableBlue);

}  // namespace vorlane::adjust
