// ApplyTables: the form the caller names, or the best one below it that the
// processor has.
#include "adjust/lut.h"

#include "core/bands.h"

namespace vorlane::adjust {

namespace {

void ApplyTablesToRows(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                       const uint8_t* tableBlue, VectorUnit unit) {
  if (unit == VectorUnit::Avx512 && HasByteTablePermutes()) {
    ApplyTablesAvx512(image, tableRed, tableGreen, tableBlue);
    return;
  }
  if (unit == VectorUnit::Plain) {
    ApplyLut3(image, tableRed, tableGreen, tableBlue);
    return;
  }
  const size_t done = ApplyTablesAvx2(image, tableRed, tableGreen, tableBlue);
  const size_t rest = image.PixelCount() - done;
  if (rest == 0) return;
  // The remaining pixels as one row of their own.
  const ImageView tail{image.pixels + done * kBytesPerPixel, static_cast<int32_t>(rest), 1, image.useMask};
  ApplyLut3(tail, tableRed, tableGreen, tableBlue);
}

}  // namespace

bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue, VectorUnit unit) {
  if (tableRed == nullptr || tableGreen == nullptr || tableBlue == nullptr) return false;
  unit = LowerVectorUnit(unit, ProcessorVectorUnit());
  // Each pixel is looked up by itself: any split into rows gives the same bytes.
  ForEachBand(image.pool, image.height, [&](int64_t first, int64_t last) {
    ApplyTablesToRows(image.Rows(first, last), tableRed, tableGreen, tableBlue, unit);
  });
  return true;
}

bool ApplyTable(const ImageView& image, const uint8_t* table, VectorUnit unit) {
  return ApplyTables(image, table, table, table, unit);
}

}  // namespace vorlane::adjust
