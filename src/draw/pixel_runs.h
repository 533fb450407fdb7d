// Runs of pixels as the drawing operations write them: the MaskByte clear
// that ends every library-drawn call, colour copies that keep the target's
// MaskByte, and per-channel table lookups (tints and blends).
//
// Each routine has a plain form, which is the reference, and vector forms for
// processors that offer them; all forms give the same bytes.  The caller
// passes the form the object runs (ImageState::VectorUnitToUse); the table
// lookup's AVX-512 form needs VBMI as well and runs the plain form without it.
#pragma once

#include <cstdint>

#include "core/vector_unit.h"

namespace vorlane {

// Sets the fourth byte of every pixel to 0: for every offset o = 0, 4, 8, ...
// with o + 3 < byteSize, the byte at o + 3.  A MaskByte that is already 0 is
// not written.
void ClearMaskBytes(uint8_t* pixels, int64_t byteSize, VectorUnit form);

// Blue, green and red of `count` pixels from `source` into `target`; the
// target keeps its MaskBytes.  The two runs do not overlap.
void CopyColourRun(uint8_t* target, const uint8_t* source, int64_t count, VectorUnit form);

// Blue, green and red of `count` pixels set to colour's bytes 0, 1 and 2;
// the target keeps its MaskBytes.
void FillColourRun(uint8_t* target, uint32_t colour, int64_t count, VectorUnit form);

// One 256-entry table per colour channel, in pixel order: blue, green, red.
struct ChannelTables {
  uint8_t table[3][256];

  // The blend toward a colour at opacity a: entry s of channel k is the low
  // eight bits of trunc(s × (1 − a) + channel × a), the channel from Color
  // (red bits 0-7, green 8-15, blue 16-23).
  static ChannelTables Blend(double a, int32_t color);
};

// One pixel of LookUpRun's plain form, for callers with runs of a few
// pixels: channel k of `target` becomes tables.table[k][channel k of
// `source`], the MaskByte stays.
inline void LookUpPixel(uint8_t* target, const uint8_t* source, const ChannelTables& tables) {
  target[0] = tables.table[0][source[0]];
  target[1] = tables.table[1][source[1]];
  target[2] = tables.table[2][source[2]];
}

// One pixel of CopyColourRun's plain form.
inline void CopyColourPixel(uint8_t* target, const uint8_t* source) {
  target[0] = source[0];
  target[1] = source[1];
  target[2] = source[2];
}

// Channel k of each of `count` target pixels becomes tables.table[k][channel
// k of the source pixel]; the target keeps its MaskBytes.  Source and target
// are the same run or do not overlap.
void LookUpRun(uint8_t* target, const uint8_t* source, int64_t count, const ChannelTables& tables,
               VectorUnit form);

}  // namespace vorlane
