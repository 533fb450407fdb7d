// Vector forms of the colour-space kernels (placeholder: plain forms).
#include "adjust/colour_space.h"

namespace vorlane::adjust {

bool HasVectorKernels() { return false; }
void GrayscalePixelsVector(const ImageView& image, double p, bool desaturate) { GrayscalePixelsPlain(image, p, desaturate); }
void ColorizePixelsVector(const ImageView& image, double p, const ColorizeTables& tables) { ColorizePixelsPlain(image, p, tables); }
void HuePixelsVector(const ImageView& image, double p, double angle) { HuePixelsPlain(image, p, angle); }
void SaturationPixelsVector(const ImageView& image, double k) { SaturationPixelsPlain(image, k); }

}  // namespace vorlane::adjust
