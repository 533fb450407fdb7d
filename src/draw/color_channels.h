// The colour and opacity arguments of the byte-level drawing operations
// (overlay, borders, movable objects).
#pragma once

#include <cstdint>

namespace vorlane {

// 1/255 as the operations write it: Alpha on the 0..255 scale times this is
// the opacity on the 0..1 scale.
constexpr double kOneOver255 = 0.00392156862745098;

// A Color argument holds red in bits 0-7, green in bits 8-15 and blue in bits
// 16-23; the top byte is ignored.  Pixels store blue first, so the channels
// are kept here in pixel order.
struct ColorChannels {
  uint8_t channel[3];  // blue, green, red

  explicit ColorChannels(int32_t color)
      : channel{static_cast<uint8_t>((static_cast<uint32_t>(color) >> 16) & 0xFFu),
                static_cast<uint8_t>((static_cast<uint32_t>(color) >> 8) & 0xFFu),
                static_cast<uint8_t>(static_cast<uint32_t>(color) & 0xFFu)} {}
};

}  // namespace vorlane
