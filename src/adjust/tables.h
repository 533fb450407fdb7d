// Helpers shared by the table-driven colour adjustments.
#pragma once

#include <cstdint>

#include "core/numeric.h"
#include "vorlane/automation.h"

namespace vorlane::adjust {

// The blend of a curve value e with the identity at table index i:
// trunc(e * p + i * (1 - p)).  At p = 0 it is i, at p = 1 it is trunc(e).
inline uint8_t BlendWithIdentity(double e, int i, double p) {
  return LowByte(Trunc(e * p + static_cast<double>(i) * (1.0 - p)));
}

// A real argument limited to [low, high]; NaN passes unchanged.
inline double ClampReal(double v, double low, double high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// An integer argument limited to [low, high].
inline int32_t ClampInteger(int32_t v, int32_t low, int32_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// The table i -> ClampToByte(i + delta), the curve of the brightness and
// temperature adjustments.
inline void BuildOffsetTable(double delta, uint8_t* table) {
  for (int i = 0; i < 256; ++i) table[i] = ClampToByte(static_cast<double>(i) + delta);
}

// Status of applying tables: the adjustments always pass tables, but a
// routine that refused them would have changed nothing.
inline HRESULT LutStatus(bool applied) { return applied ? S_OK : S_FALSE; }

}  // namespace vorlane::adjust
