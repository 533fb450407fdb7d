// A pixel as one little-endian 32-bit word: blue in the low byte, MaskByte in
// the high byte.  Loads and stores go through memcpy, so a picture need not be
// aligned to 4 bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vorlane {

static_assert(std::endian::native == std::endian::little, "pixel words assume little-endian order");

constexpr uint32_t kColourBits = 0x00FFFFFFu;  // blue, green and red
constexpr uint32_t kMaskBits = 0xFF000000u;    // MaskByte

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace vorlane
