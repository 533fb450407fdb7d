// The scaling pass of DrawBorder: the whole picture, sampled bilinearly,
// into the rectangle inside the band.
#pragma once

#include <cstdint>

#include "core/image.h"
#include "draw/pixel_runs.h"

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
// they are.
void ScaleIntoInner(const ImageView& image, const uint8_t* scratch, const InnerRect& inner, VectorForm form);

}  // namespace vorlane
