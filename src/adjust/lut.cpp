// ApplyTables: the form the caller names, or the best one below it that the
// processor has.
#include "adjust/lut.h"

#include "core/bands.h"

namespace vorlane::adjust {

namespace {

// The AVX2 form does whole steps; the pixels after the last one go through
// the plain form as one row of their own.
void ApplyTablesAvx2ThenPlain(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                              const uint8_t* tableBlue) {
  const size_t done = ApplyTablesAvx2(image, tableRed, tableGreen, tableBlue);
  const size_t rest = image.PixelCount() - done;
  if (rest == 0) return;
  const ImageView tail{image.pixels + done * kBytesPerPixel, static_cast<int32_t>(rest), 1, image.useMask};
  ApplyLut3(tail, tableRed, tableGreen, tableBlue);
}

void ApplyTablesPlain(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                      const uint8_t* tableBlue) {
  ApplyLut3(image, tableRed, tableGreen, tableBlue);
}

using TablesForm = void (*)(const ImageView&, const uint8_t*, const uint8_t*, const uint8_t*);
constexpr VectorForms<TablesForm> kTablesForms{ApplyTablesPlain, ApplyTablesAvx2ThenPlain, nullptr,
                                               ApplyTablesAvx512};

}  // namespace

bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue, VectorUnit unit) {
  if (tableRed == nullptr || tableGreen == nullptr || tableBlue == nullptr) return false;
  const TablesForm form = kTablesForms.For(unit);
  // Each pixel is looked up by itself: any split into rows gives the same bytes.
  ForEachBand(image.pool, image.height, [&](int64_t first, int64_t last) {
    form(image.Rows(first, last), tableRed, tableGreen, tableBlue);
  });
  return true;
}

bool ApplyTable(const ImageView& image, const uint8_t* table, VectorUnit unit) {
  return ApplyTables(image, table, table, table, unit);
}

}  // namespace vorlane::adjust
