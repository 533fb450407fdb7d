// ApplyTables: the form the caller names, or the best one below it that the
// processor has.
#include "adjust/lut.h"

namespace vorlane::adjust {

namespace {

// The AVX2 form does whole steps; the pixels after the last one go through
// the plain form as one row of their own.
bool ApplyTablesAvx2ThenPlain(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                              const uint8_t* tableBlue) {
  const size_t done = ApplyTablesAvx2(image, tableRed, tableGreen, tableBlue);
  const size_t rest = image.PixelCount() - done;
  if (rest == 0) return true;
  const ImageView tail{image.pixels + done * kBytesPerPixel, static_cast<int32_t>(rest), 1, image.useMask};
  return ApplyLut3(tail, tableRed, tableGreen, tableBlue);
}

bool ApplyTablesVbmi(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                     const uint8_t* tableBlue) {
  ApplyTablesAvx512(image, tableRed, tableGreen, tableBlue);
  return true;
}

using TablesForm = bool (*)(const ImageView&, const uint8_t*, const uint8_t*, const uint8_t*);
constexpr VectorForms<TablesForm> kTablesForms{ApplyLut3, ApplyTablesAvx2ThenPlain, nullptr, ApplyTablesVbmi};

}  // namespace

bool ApplyTables(const ImageView& image, const uint8_t* tableRed, const uint8_t* tableGreen,
                 const uint8_t* tableBlue, VectorUnit unit) {
  if (tableRed == nullptr || tableGreen == nullptr || tableBlue == nullptr) return false;
  return kTablesForms.For(unit)(image, tableRed, tableGreen, tableBlue);
}

bool ApplyTable(const ImageView& image, const uint8_t* table, VectorUnit unit) {
  return ApplyTables(image, table, table, table, unit);
}

}  // namespace vorlane::adjust
