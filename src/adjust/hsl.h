// The HSL colour model of the hue and saturation adjustments, one pixel at a
// time.  Hue, lightness, saturation and the channel values 0..1 are held in
// single precision: every value is rounded to float where it is stored, and
// the arithmetic between two stores is done in double precision.  This is the
// plain form; the vector form in colour_space_avx2.cpp must give the same
// bytes and is compared with this one in the tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/numeric.h"

namespace vorlane::adjust {

// Byte to 0..1, and division by 60: the single-precision values nearest to
// 1/255 and 1/60, used as multipliers.
constexpr float kByteToUnit = 1.0f / 255.0f;
constexpr float kSixtieth = 1.0f / 60.0f;
// Below this, a difference of channels or a saturation counts as zero.
constexpr double kHslEpsilon = 0.00001;

inline float Single(double v) { return static_cast<float>(v); }
inline double Wide(float v) { return static_cast<double>(v); }

struct Hsl {
  float h = 0.0f;  // degrees, 0..360
  float l = 0.0f;  // 0..1
  float s = 0.0f;  // 0..1
};

struct UnitRgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
};

// A colour byte as a channel value 0..1.
inline float ByteToUnit(uint8_t v) { return Single(static_cast<double>(v) * Wide(kByteToUnit)); }

inline Hsl RgbToHsl(float r, float g, float b) {
  enum class Largest { Red, Green, Blue };
  float max, min;
  Largest largest;
  if (r > g) {
    if (r > b) { max = r; largest = Largest::Red; } else { max = b; largest = Largest::Blue; }
    min = g < b ? g : b;
  } else {
    if (g > b) { max = g; largest = Largest::Green; } else { max = b; largest = Largest::Blue; }
    min = r < b ? r : b;
  }
  Hsl out;
  const double sum = Wide(max) + Wide(min);
  out.l = Single(sum * 0.5);
  const float divisor = Single(sum);
  const float d = Single(Wide(max) - Wide(min));
  if (std::fabs(Wide(max) - Wide(min)) < kHslEpsilon) return out;  // gray: H = S = 0

  if (sum * 0.5 < 0.5) {
    out.s = Single(Wide(d) / Wide(divisor));
  } else {
    out.s = Single(Wide(d) / (2.0 - Wide(max) - Wide(min)));
  }
  double h;
  switch (largest) {
    case Largest::Red: h = (Wide(g) - Wide(b)) / Wide(d); break;
    case Largest::Green: h = (Wide(b) - Wide(r)) / Wide(d) + 2.0; break;
    default: h = (Wide(r) - Wide(g)) / Wide(d) + 4.0; break;
  }
  out.h = Single(h);
  out.h = Single(Wide(out.h) * 60.0);
  if (out.h < 0.0f) out.h = Single(Wide(out.h) + 360.0);
  if (out.h > 360.0f) out.h = Single(Wide(out.h) - 360.0);
  return out;
}

inline float HueToChannel(float m1, float m2, float h) {
  if (h > 360.0f) {
    h = Single(Wide(h) - 360.0);
  } else if (h < 0.0f) {
    h = Single(Wide(h) + 360.0);
  }
  if (h < 60.0f) return Single(Wide(m1) + (Wide(m2) - Wide(m1)) * (Wide(h) * Wide(kSixtieth)));
  if (h < 180.0f) return m2;
  if (h < 240.0f) return Single(Wide(m1) + (Wide(m2) - Wide(m1)) * (240.0 - Wide(h)) * Wide(kSixtieth));
  return m1;
}

inline UnitRgb HslToRgb(float h, float l, float s) {
  if (std::fabs(Wide(s)) < kHslEpsilon) return UnitRgb{l, l, l};
  const float m2 = l < 0.5f ? Single((Wide(s) + 1.0) * Wide(l)) : Single((Wide(l) + Wide(s)) - Wide(l) * Wide(s));
  const float m1 = Single(2.0 * Wide(l) - Wide(m2));
  const float hueRed = Single(Wide(h) + 120.0);
  const float hueBlue = Single(Wide(h) - 120.0);
  return UnitRgb{HueToChannel(m1, m2, hueRed), HueToChannel(m1, m2, h), HueToChannel(m1, m2, hueBlue)};
}

// The rotated hue H' = A + H, brought back into [0, 360].
inline float RotateHue(double angle, float h) {
  float rotated = Single(angle + Wide(h));
  if (rotated < 0.0f) rotated = Single(Wide(rotated) + 360.0);
  if (rotated > 360.0f) rotated = Single(Wide(rotated) - 360.0);
  if (rotated < 0.0f) return 0.0f;
  if (!(rotated < 360.0f)) return 360.0f;
  return rotated;
}

// The scaled saturation S' = (k + 1) * S, limited to [0, 1]; NaN gives 1.
inline float ScaleSaturation(double k, float s) {
  const float scaled = Single((k + 1.0) * Wide(s));
  if (scaled < 0.0f) return 0.0f;
  if (!(scaled < 1.0f)) return 1.0f;
  return scaled;
}

}  // namespace vorlane::adjust
