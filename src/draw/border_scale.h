// The scaling pass of DrawBorder: the whole picture, sampled bilinearly,
// into the rectangle inside the band.
#pragma once

#include <cstdint>

#include "core/image.h"
#include "core/vector_unit.h"

namespace vorlane {

// Inclusive bounds: columns left..right, memory rows bottom..top.
struct InnerRect {
  int32_t left, right, bottom, top;
};

// Scales the whole of `scratch` (a picture of image's size) into `inner` of
// `image`, which lies inside the picture and has right > left and top >
// bottom: the pixel at (left + i, bottom + j) samples the copy bilinearly
// (SampleBilinear, fill 0) at (Width × i / (right − left), Height × j / (top −
// bottom)), each reduced to just below the picture's size.  MaskBytes stay as
// they are.  The AVX-512 form needs VBMI as well and runs the plain form
// without it.
void ScaleIntoInner(const ImageView& image, const uint8_t* scratch, const InnerRect& inner, VectorUnit form);

}  // namespace vorlane
