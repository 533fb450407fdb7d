#include "reference.h"

#include <cmath>
#include <vector>

#include "core/numeric.h"
#include "reference_elementary.h"
#include "effects/random_draws.h"

namespace vorlane::test::reference {
namespace {

constexpr double kRadians = 0.017453292519944444;

double Clamp(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A count in [lo, hi] from a real value; a NaN value gives lo.
int32_t Count(double v, int32_t lo, int32_t hi) {
  if (std::isnan(v)) return lo;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return Trunc(v);
}

int64_t EdgeRule(int64_t v, int64_t size) {
  if (v < 0) return 0;
  if (v > size - 1) return size - 1;
  return v;
}

uint8_t Get(const Picture& p, int64_t x, int64_t y, int c) {
  return p.At(static_cast<int32_t>(EdgeRule(x, p.width)), static_cast<int32_t>(EdgeRule(y, p.height)))[c];
}

bool Skipped(const Picture& source, bool useMask, int32_t x, int32_t y) {
  return useMask && source.At(x, y)[3] != 0;
}

uint8_t Blend(uint8_t src, uint8_t f, double p) { return LowByte(Trunc(src * (1 - p) + f * p)); }

// The 3 × 3 kernels: S = w × v + sign × (sum of the eight neighbours).
Picture ThreeByThree(const Picture& in, bool useMask, double p, double w, int sign, double q) {
  const Picture copy = in;
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      if (Skipped(copy, useMask, x, y)) continue;
      for (int c = 0; c < 3; ++c) {
        const int n = Get(copy, x - 1, y - 1, c) + Get(copy, x, y - 1, c) + Get(copy, x + 1, y - 1, c) +
                      Get(copy, x - 1, y, c) + Get(copy, x + 1, y, c) + Get(copy, x - 1, y + 1, c) +
                      Get(copy, x, y + 1, c) + Get(copy, x + 1, y + 1, c);
        const uint8_t v = copy.At(x, y)[c];
        const double s = sign > 0 ? w * v + n : w * v - n;
        out.At(x, y)[c] = Blend(v, ClampToByte(s * q), p);
      }
    }
  }
  return out;
}

template <class Better>
Picture Rank(const Picture& in, bool useMask, double completeness, int32_t size, uint8_t start,
             Better better) {
  const double p = ClampCompleteness(completeness);
  const int32_t s = size <= 1 ? 1 : (size >= 255 ? 255 : size);
  const Picture copy = in;
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      if (Skipped(copy, useMask, x, y)) continue;
      uint8_t m[3] = {start, start, start};
      for (int64_t wy = int64_t{y} - s; wy <= int64_t{y} + s; ++wy) {
        if (wy < 0 || wy >= in.height) continue;
        for (int64_t wx = int64_t{x} - s; wx <= int64_t{x} + s; ++wx) {
          if (wx < 0 || wx >= in.width) continue;
          for (int c = 0; c < 3; ++c) {
            const uint8_t v = copy.At(static_cast<int32_t>(wx), static_cast<int32_t>(wy))[c];
            if (better(v, m[c])) m[c] = v;
          }
        }
      }
      for (int c = 2; c >= 0; --c) out.At(x, y)[c] = Blend(copy.At(x, y)[c], m[c], p);
    }
  }
  return out;
}

}  // namespace

Picture Blur(const Picture& in, bool useMask, double completeness, double level) {
  const double p = ClampCompleteness(completeness);
  const double l = Clamp(level, 0, 100);
  const double w = 21 - p * l * 0.2;
  return ThreeByThree(in, useMask, p, w, +1, 1 / (w + 8));
}

Picture Sharpen(const Picture& in, bool useMask, double completeness, double level) {
  const double p = ClampCompleteness(completeness);
  const double l = Clamp(level, 0, 100);
  const double w = (1 - p * l * 0.01) * 23 + 9;
  return ThreeByThree(in, useMask, p, w, -1, 1 / (w - 8));
}

Picture GaussianBlur(const Picture& in, bool useMask, double completeness, int32_t size) {
  const double p = ClampCompleteness(completeness);
  const int32_t r = Trunc(Clamp(p * size, 1, 255));  // NaN gives 0: a one-pixel window
  const Picture copy = in;
  Picture pixels = in;
  Picture t(in.width, in.height);
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int k = -r; k <= r; ++k) sum += Get(pixels, x, int64_t{y} + k, c);
          t.At(x, y)[c] = static_cast<uint8_t>(sum / (2 * r + 1));
        }
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int k = -r; k <= r; ++k) sum += Get(t, int64_t{x} + k, y, c);
          pixels.At(x, y)[c] = static_cast<uint8_t>(sum / (2 * r + 1));
        }
  }
  if (useMask) {
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x)
        if (copy.At(x, y)[3] == 0)
          for (int c = 0; c < 3; ++c) pixels.At(x, y)[c] = copy.At(x, y)[c];
  }
  return pixels;
}

Picture MotionBlur(const Picture& in, bool useMask, double completeness, double angle, double distance) {
  const double p = ClampCompleteness(completeness);
  const double d = Clamp(distance, 1, 255);
  const int32_t n = Count(p * d, 1, 255);
  const double a = angle * kRadians;
  std::vector<int32_t> dx(n), dy(n);
  for (int32_t i = 0; i < n; ++i) {
    dx[i] = Trunc(i * RefCos(a) + 0.5);
    dy[i] = Trunc(i * RefSin(a) + 0.5);
  }
  const Picture copy = in;
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      if (Skipped(copy, useMask, x, y)) continue;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += Get(copy, int64_t{x} + dx[i], int64_t{y} + dy[i], c);
        out.At(x, y)[c] = static_cast<uint8_t>(sum / n);
      }
    }
  return out;
}

Picture Emboss(const Picture& in, bool useMask, double completeness, double angle, double distance,
               double amount) {
  const double p = ClampCompleteness(completeness);
  const double A = Clamp(p * amount, 1, 100);
  const double k = A * 0.1;
  const double a = angle * kRadians;
  const double dx = RefCos(a) * p * distance * 0.5;
  const double dy = RefSin(a) * p * distance * 0.5;
  const Picture copy = in;
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      if (Skipped(copy, useMask, x, y)) continue;
      const int64_t x1 = Trunc(x + dx), y1 = Trunc(y + dy);
      const int64_t x2 = Trunc(x - dx), y2 = Trunc(y - dy);
      for (int c = 0; c < 3; ++c) {
        const int e = (Get(copy, x1, y1, c) - Get(copy, x2, y2, c) + 255) / 2;
        const uint8_t v = ClampToByte((e - 127) * k + 127);
        out.At(x, y)[c] = Blend(copy.At(x, y)[c], v, p);
      }
    }
  return out;
}

Picture Minimal(const Picture& in, bool useMask, double completeness, int32_t size) {
  return Rank(in, useMask, completeness, size, 255, [](uint8_t v, uint8_t m) { return v < m; });
}

Picture Maximal(const Picture& in, bool useMask, double completeness, int32_t size) {
  return Rank(in, useMask, completeness, size, 0, [](uint8_t v, uint8_t m) { return v > m; });
}

Picture Mosaic(const Picture& in, bool useMask, double completeness, int32_t size, int16_t simple) {
  const double p = ClampCompleteness(completeness);
  const int32_t s = Count(p * size, 1, 255);
  const int32_t columns = in.width / s + (in.width % s > 0 ? 1 : 0);
  const int32_t rows = in.height / s + (in.height % s > 0 ? 1 : 0);
  const Picture copy = in;
  Picture out = in;
  for (int32_t cy = 0; cy < rows; ++cy)
    for (int32_t cx = 0; cx < columns; ++cx) {
      const int32_t x0 = cx * s, y0 = cy * s;
      const int32_t x1 = std::min(x0 + s, in.width), y1 = std::min(y0 + s, in.height);
      int colour[3];
      if (simple == -1) {
        for (int c = 0; c < 3; ++c) colour[c] = copy.At(x0, y0)[c];
      } else {
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) sum += copy.At(x, y)[c];
          colour[c] = sum / ((x1 - x0) * (y1 - y0));
        }
      }
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
          if (Skipped(copy, useMask, x, y)) continue;
          for (int c = 0; c < 3; ++c) out.At(x, y)[c] = static_cast<uint8_t>(colour[c]);
        }
    }
  return out;
}

Picture Noise(const Picture& in, bool useMask, double completeness, double level, int16_t mono,
              uint32_t seed) {
  const double p = ClampCompleteness(completeness);
  const int32_t a = Trunc(Clamp(p * level, 1, 1000));  // NaN gives 0: no offset
  effects::RandomDraws draws(seed);
  auto offset = [&] { return Trunc((draws.Next() * 0.002 - 1) * a); };
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      uint8_t* px = out.At(x, y);
      if (useMask && px[3] != 0) continue;
      int o[3];  // red, green, blue
      if (mono == -1) {
        o[0] = o[1] = o[2] = offset();
      } else {
        o[0] = offset();
        o[1] = offset();
        o[2] = offset();
      }
      for (int i = 0; i < 3; ++i) {
        const int channel = 2 - i;  // red is byte 2, blue byte 0
        const int v = px[channel] + o[i];
        px[channel] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    }
  return out;
}

Picture Diffuse(const Picture& in, bool useMask, double completeness, double distance, uint32_t seed) {
  const double p = ClampCompleteness(completeness);
  const double d = Clamp(distance, 1, 255);
  effects::RandomDraws draws(seed);
  Picture out = in;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      uint8_t* P = out.At(x, y);
      if (useMask && P[3] != 0) continue;
      const int64_t X = x - int64_t{Trunc((1 - draws.Next() * 0.002) * d)};
      const int64_t Y = y - int64_t{Trunc((1 - draws.Next() * 0.002) * d)};
      if (X < 0 || X >= in.width || Y < 0 || Y >= in.height) continue;
      uint8_t* Q = out.At(static_cast<int32_t>(X), static_cast<int32_t>(Y));
      uint8_t newP[3], newQ[3];
      for (int c = 0; c < 3; ++c) {
        newP[c] = LowByte(Trunc(P[c] * (1 - p) + Q[c] * p));
        newQ[c] = LowByte(Trunc(P[c] * p + Q[c] * (1 - p)));
      }
      for (int c = 0; c < 3; ++c) P[c] = newP[c];
      if (useMask && Q[3] != 0) continue;
      for (int c = 0; c < 3; ++c) Q[c] = newQ[c];
    }
  return out;
}

}  // namespace vorlane::test::reference
