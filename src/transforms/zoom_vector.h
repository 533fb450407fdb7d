// The vector forms of the zoom (zoom_vector.cpp), given the bilinear axes of
// every column and row; each gives the plain form's bytes.
#pragma once

#include <vector>

#include "core/image.h"
#include "transforms/samplers.h"

namespace vorlane {

void ZoomPictureAvx512(const ImageView& image, const uint8_t* scratch, const std::vector<BilinearAxis>& columns,
                       const std::vector<BilinearAxis>& rows);
void ZoomPictureAvx2(const ImageView& image, const uint8_t* scratch, const std::vector<BilinearAxis>& columns,
                     const std::vector<BilinearAxis>& rows);

}  // namespace vorlane
