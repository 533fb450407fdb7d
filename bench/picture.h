// A photographic-like test picture for the side-by-side benchmarks: smooth
// gradients (a sky, a vignette, soft blobs of colour), hard edges (buildings,
// a disc, thin poles), fine texture (foliage) and sensor noise.  A flat test
// card or pure noise would flatter table-driven and branchy kernels alike;
// this one has the mix of a video frame.  The same bytes every run, for any
// size (the scene scales with the frame), MaskByte 0, memory rows bottom-up
// as the objects take them (row 0 is the bottom of the scene).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorlane::bench {

inline std::vector<uint8_t> PhotoPicture(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  uint64_t noise = 0x9E3779B97F4A7C15ull;
  // Sum of two uniform draws: a cheap bell-shaped noise of about +-6.
  auto grain = [&noise] {
    noise = noise * 6364136223846793005ull + 1442695040888963407ull;
    const int a = static_cast<int>((noise >> 33) & 7), b = static_cast<int>((noise >> 41) & 7);
    return a + b - 7;
  };
  struct Blob {
    double x, y, radius, b, g, r;
  };
  const Blob blobs[] = {{0.25, 0.7, 0.25, 40, 90, 200}, {0.75, 0.8, 0.2, 180, 120, 40},
                        {0.55, 0.35, 0.3, 60, 160, 90}};
  for (int32_t row = 0; row < height; ++row) {
    const double v = 1.0 - (row + 0.5) / height;  // 0 at the top of the scene
    for (int32_t x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width;
      // Sky: blue at the top to a pale horizon.
      double b = 230 - 90 * v, g = 170 - 40 * v, r = 110 + 60 * v;
      for (const Blob& s : blobs) {
        const double d2 = ((u - s.x) * (u - s.x) * 3.16 + (v - s.y) * (v - s.y)) / (s.radius * s.radius);
        const double w = std::exp(-d2);
        b += (s.b - b) * w * 0.6;
        g += (s.g - g) * w * 0.6;
        r += (s.r - r) * w * 0.6;
      }
      // Ground with foliage texture below the horizon.
      if (v > 0.62) {
        const double t = std::sin(u * width * 0.37) * std::sin(v * height * 0.29 + u * 13);
        b = 40 + 20 * t;
        g = 95 + 45 * t + 40 * (v - 0.62);
        r = 60 + 25 * t;
      }
      // Buildings: hard-edged blocks with lit windows.
      const int block = static_cast<int>(u * 9);
      const double top = 0.35 + 0.04 * ((block * 7) % 5);
      if (block % 2 == 1 && v > top && v < 0.8) {
        b = 70 + 10 * block;
        g = 65 + 8 * block;
        r = 75 + 6 * block;
        if ((static_cast<int>(u * width / 12) + static_cast<int>(v * height / 16)) % 3 == 0) {
          b = 120;
          g = 210;
          r = 250;
        }
      }
      // A bright disc (the sun) and thin dark poles: edges at every angle.
      if ((u - 0.86) * (u - 0.86) * 3.16 + (v - 0.16) * (v - 0.16) < 0.004) b = 200, g = 245, r = 255;
      if (std::fmod(u * 23.0, 1.0) < 0.012 && v > 0.2) b *= 0.3, g *= 0.3, r *= 0.3;
      // Vignette.
      const double fall = 1 - 0.35 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5));
      uint8_t* p = pixels.data() + (static_cast<size_t>(row) * width + x) * 4;
      const double channels[3] = {b, g, r};
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(channels[c] * fall) + grain(), 0, 255));
      p[3] = 0;
    }
  }
  return pixels;
}

// The 1080p picture, made once.
inline const std::vector<uint8_t>& PhotoFrame() {
  static const std::vector<uint8_t> frame = PhotoPicture(1920, 1080);
  return frame;
}

}  // namespace vorlane::bench
