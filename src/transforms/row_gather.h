// Rows assembled from pixels picked out of another row by a table of column
// indices: the inner loop of the flips that move whole columns and of the
// resample.
#pragma once

#include <cstdint>

#include "core/vector_unit.h"

namespace vorlane {

// Pixel x of `out` (n pixels) takes blue, green and red of source pixel
// from[x] (below sourceLength), black where from[x] is negative; its MaskByte
// is kept when `keepMaskBytes`, 0 otherwise.  `out` and `source` must not
// overlap.
void GatherRowColours(uint8_t* out, const uint8_t* source, int32_t sourceLength, const int32_t* from, int32_t n,
                      bool keepMaskBytes, VectorUnit vectors);

}  // namespace vorlane
