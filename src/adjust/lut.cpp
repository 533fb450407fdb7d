// ApplyTables: the form the caller names, or the best one below it that the
// processor has.
#include "adjust/lut.h"

namespace vorlane::adjust {

bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue, VectorUnit unit) {
  if (tableRed == nullptr || tableGreen == nullptr || tableBlue == nullptr) return false;
  unit = LowerVectorUnit(unit, ProcessorVectorUnit());
  if (unit == VectorUnit::Avx512 && HasByteTablePermutes()) {
    ApplyTablesAvx512(image, tableRed, tableGreen, tableBlue);
    return true;
  }
  if (unit == VectorUnit::Plain) return ApplyLut3(image, tableRed, tableGreen, tableBlue);
  const size_t done = ApplyTablesAvx2(image, tableRed, tableGreen, tableBlue);
  const size_t rest = image.PixelCount() - done;
  if (rest == 0) return true;
  // The remaining pixels as one row of their own.
  const ImageView tail{image.pixels + done * kBytesPerPixel, static_cast<int32_t>(rest), 1, image.useMask};
  return ApplyLut3(tail, tableRed, tableGreen, tableBlue);
}

bool ApplyTable(const ImageView& image, const uint8_t* table, VectorUnit unit) {
  return ApplyTables(image, table, table, table, unit);
}

}  // namespace vorlane::adjust
