#include "reference.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/numeric.h"
#include "reference_elementary.h"

namespace vorlane::test::reference {
namespace {

double ClampP(double p) { return p < 0 ? 0 : (p > 1 ? 1 : p); }
bool IsVariantTrue(int16_t v) { return (static_cast<uint16_t>(v) & 0xFFFF) == 0xFFFF; }

uint8_t Byte(const uint8_t* buffer, int width, int c, int r, int channel, int bytesPerPixel) {
  return buffer[(static_cast<int64_t>(r) * width + c) * bytesPerPixel + channel];
}

void ClearAll(Picture& p) { std::memset(p.bytes.data(), 0, p.bytes.size()); }

}  // namespace

uint8_t SampleNearest(double x, double y, const uint8_t* buffer, int width, int height, int channel,
                      int bytesPerPixel, uint8_t fill) {
  const int ix = Trunc(std::floor(x));
  const int iy = Trunc(std::floor(y));
  if (ix < 0 || ix >= width || iy < 0 || iy >= height) return fill;
  return Byte(buffer, width, ix, iy, channel, bytesPerPixel);
}

Picture Flip(const Picture& in, bool useMask, double completeness, int16_t vertical) {
  const double p = ClampP(completeness);
  const Picture scratch = in;
  Picture out = in;
  ClearAll(out);
  const int W = in.width, H = in.height;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (useMask && scratch.At(x, y)[3] != 0) continue;
      int dx = x, dy = y;
      if (IsVariantTrue(vertical)) dy = Trunc((H - 1 - y) * p + (1 - p) * y);
      else dx = Trunc((W - 1 - x) * p + (1 - p) * x);
      for (int c = 0; c < 3; ++c) out.At(dx, dy)[c] = scratch.At(x, y)[c];
    }
  }
  return out;
}

Picture Shift(const Picture& in, double completeness, int32_t X, int32_t Y) {
  const double p = ClampP(completeness);
  const int64_t dx = Trunc(X * p);
  const int64_t dy = Trunc(Y * p);
  if (dx == 0 && dy == 0) return in;
  Picture out = in;
  for (int64_t y = 0; y < in.height; ++y) {
    for (int64_t x = 0; x < in.width; ++x) {
      const int64_t sx = x - dx, sy = y + dy;
      const bool inside = sx >= 0 && sx < in.width && sy >= 0 && sy < in.height;
      for (int c = 0; c < 3; ++c)
        out.At(int(x), int(y))[c] = inside ? in.At(int(sx), int(sy))[c] : 0;
    }
  }
  return out;
}

namespace {

void Polar(double x, double y, double cx, double cy, double& r, double& phi) {
  const double dx = x - cx;
  const double dy = y - cy;
  r = RefHypot(dx, dy);
  if (r == 0) {
    phi = 0;
  } else {
    phi = RefAcos(dx / r);
    if (dy < 0) phi = -phi;
  }
}

}  // namespace

Picture Rotate(const Picture& in, double completeness, double angle) {
  const double p = ClampP(completeness);
  double a = angle;
  if (std::isnan(a)) a = 360;
  if (a < -360) a = -360;
  if (a > 360) a = 360;
  if (std::fabs(a * p) < 0.001) return in;
  const double theta = p * (a * p) * 0.017453292519944444;
  const Picture scratch = in;
  Picture out = in;
  ClearAll(out);
  const int W = in.width, H = in.height;
  const double cx = W * 0.5, cy = H * 0.5;
  const double cornerX[4] = {0, double(W - 1), double(W - 1), 0};
  const double cornerY[4] = {0, 0, double(H - 1), double(H - 1)};
  double tx[4], ty[4];
  for (int i = 0; i < 4; ++i) {
    double r, phi;
    Polar(cornerX[i], cornerY[i], cx, cy, r, phi);
    tx[i] = RefCos(phi + theta) * r + cx;
    ty[i] = RefSin(phi + theta) * r + cy;
  }
  double minX = tx[0], maxX = tx[0], minY = ty[0], maxY = ty[0];
  for (int i = 1; i < 4; ++i) {
    if (tx[i] < minX) minX = tx[i];
    if (tx[i] > maxX) maxX = tx[i];
    if (ty[i] < minY) minY = ty[i];
    if (ty[i] > maxY) maxY = ty[i];
  }
  const int bw = Trunc(maxX - minX);
  const int bh = Trunc(maxY - minY);
  double k = double(bw) / W;
  if (double(bh) / H > k) k = double(bh) / H;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double r, phi;
      Polar(x, y, cx, cy, r, phi);
      const double sx = RefCos(phi + theta) * k * r + cx;
      const double sy = RefSin(phi + theta) * k * r + cy;
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = SampleBilinear(sx, sy, scratch.bytes.data(), W, H, c, 4, 0);
    }
  }
  return out;
}

Picture Zoom(const Picture& in, double completeness, int32_t zoom) {
  const double p = ClampP(completeness);
  int z = zoom;
  if (z < -100) z = -100;
  if (z > 100) z = 100;
  if (z == 0) return in;
  if (std::fabs(p) < 0.001) return in;
  const int W = in.width, H = in.height;
  double s;
  if (z < 0) {
    double f = std::fabs(z * p * 0.01);
    if (f > 0.999) f = 0.999;
    s = 1 - f;
  } else {
    const int m = W < H ? W : H;
    s = (z * p * 0.01) * (z * p * 0.01) * m * 0.5 + 1;
  }
  const Picture scratch = in;
  Picture out = in;
  const double cx = W * 0.5, cy = H * 0.5;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double sx = (x - cx) * (1 / s) + cx;
      const double sy = (y - cy) * (1 / s) + cy;
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = SampleBilinear(sx, sy, scratch.bytes.data(), W, H, c, 4, 0);
    }
  }
  return out;
}

Picture Resample(const Picture& in, double completeness, int32_t times) {
  const double p = ClampP(completeness);
  const int W = in.width, H = in.height;
  const int m = W < H ? W : H;
  int T = times;
  if (T < 1) T = 1;
  if (T > m) T = m;
  const double s = (T - 1) * p + 1;
  const Picture scratch = in;
  Picture out = in;
  const double cx = W * 0.5, cy = H * 0.5;
  for (int y = 0; y < H; ++y) {
    double sy = (y - cy) * s + cy;
    while (sy < 0) sy += H - 1;
    while (sy > H - 1) sy -= H - 1;
    for (int x = 0; x < W; ++x) {
      double sx = (x - cx) * s + cx;
      while (sx < 0) sx += W - 1;
      while (sx > W - 1) sx -= W - 1;
      for (int c = 0; c < 3; ++c) out.At(x, y)[c] = SampleNearest(sx, sy, scratch.bytes.data(), W, H, c, 4, 0);
    }
  }
  return out;
}

namespace {

int64_t ClampI(int64_t v, int64_t lo, int64_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

double SlantA(double completeness, double angle) {
  double a = angle;
  if (std::isnan(a)) a = 90;
  if (a < -90) a = -90;
  if (a > 90) a = 90;
  return a * ClampP(completeness);
}

void Copy(const Picture& from, int64_t x, int64_t y, Picture& to, int64_t dx, int64_t dy) {
  for (int c = 0; c < 3; ++c) to.At(int(dx), int(dy))[c] = from.At(int(x), int(y))[c];
}

}  // namespace

Picture Perspective(const Picture& in, double completeness, int16_t vertical, double angle) {
  const double a = SlantA(completeness, angle);
  if (std::fabs(a) < 0.001) return in;
  const Picture scratch = in;
  Picture out = in;
  ClearAll(out);
  const int64_t W = in.width, H = in.height;
  if (IsVariantTrue(vertical)) {
    const int64_t squeeze = Trunc(W * std::fabs(a) * 0.005555555555555556);
    const int64_t shorten = Trunc(H * std::fabs(a) * 0.002777777777777778);
    const int64_t L = ClampI(squeeze, 0, W - 2);
    const int64_t R = ClampI(W - 1 - squeeze, L + 1, W - 1);
    const int64_t Q = ClampI(shorten, 0, H - 2);
    for (int64_t x = 0; x < W; ++x) {
      for (int64_t y = 0; y < H; ++y) {
        const int64_t col = L + (x * (R - L)) / (W - 1);
        const int64_t off = a >= 0 ? ((W - 1 - x) * Q) / (W - 1) : (x * Q) / (W - 1);
        const int64_t row = off + (y * (H - 1 - 2 * off)) / (H - 1);
        Copy(scratch, x, y, out, col, row);
      }
    }
  } else {
    const int64_t squeeze = Trunc(H * std::fabs(a) * 0.005555555555555556);
    const int64_t shorten = Trunc(W * std::fabs(a) * 0.002777777777777778);
    const int64_t T = ClampI(squeeze, 0, H - 2);
    const int64_t B = ClampI(H - 1 - squeeze, T + 1, H - 1);
    const int64_t Q = ClampI(shorten, 0, W - 2);
    for (int64_t y = 0; y < H; ++y) {
      for (int64_t x = 0; x < W; ++x) {
        const int64_t row = T + (y * (B - T)) / (H - 1);
        const int64_t off = a >= 0 ? ((H - 1 - y) * Q) / (H - 1) : (y * Q) / (H - 1);
        const int64_t col = off + (x * (W - 1 - 2 * off)) / (W - 1);
        Copy(scratch, x, y, out, col, row);
      }
    }
  }
  return out;
}

Picture Skew(const Picture& in, double completeness, int16_t vertical, double angle) {
  const double a = SlantA(completeness, angle);
  if (std::fabs(a) < 0.001) return in;
  const Picture scratch = in;
  Picture out = in;
  ClearAll(out);
  const int64_t W = in.width, H = in.height;
  if (IsVariantTrue(vertical)) {
    const int64_t squeeze = Trunc(W * std::fabs(a) * 0.005555555555555556);
    const int64_t shift = Trunc(H * std::fabs(a) * 0.005555555555555556);
    const int64_t L = ClampI(squeeze, 0, W - 2);
    const int64_t R = ClampI(W - 1 - squeeze, L + 1, W - 1);
    const int64_t Q = ClampI(shift, 0, H - 2);
    for (int64_t x = 0; x < W; ++x) {
      for (int64_t y = 0; y < H; ++y) {
        const int64_t col = L + (x * (R - L)) / (W - 1);
        int64_t off0 = ((W - 1 - x) * Q) / (W - 1);
        int64_t off1 = (x * Q) / (W - 1);
        if (!(a >= 0)) std::swap(off0, off1);
        const int64_t row = off0 + (y * ((H - 1 - off1) - off0)) / (H - 1);
        Copy(scratch, x, y, out, col, row);
      }
    }
  } else {
    const int64_t squeeze = Trunc(H * std::fabs(a) * 0.005555555555555556);
    const int64_t shift = Trunc(W * std::fabs(a) * 0.005555555555555556);
    const int64_t T = ClampI(squeeze, 0, H - 2);
    const int64_t B = ClampI(H - 1 - squeeze, T + 1, H - 1);
    const int64_t Q = ClampI(shift, 0, W - 2);
    for (int64_t y = 0; y < H; ++y) {
      for (int64_t x = 0; x < W; ++x) {
        const int64_t row = T + (y * (B - T)) / (H - 1);
        int64_t off0 = ((H - 1 - y) * Q) / (H - 1);
        int64_t off1 = (y * Q) / (H - 1);
        if (!(a >= 0)) std::swap(off0, off1);
        const int64_t col = off0 + (x * ((W - 1 - off1) - off0)) / (W - 1);
        Copy(scratch, x, y, out, col, row);
      }
    }
  }
  return out;
}

Picture Mirror(const Picture& in, bool useMask, double completeness, double level, int32_t type) {
  const double p = ClampP(completeness);
  double lv = level;
  if (std::isnan(lv)) lv = 100;
  if (lv < 0) lv = 0;
  if (lv > 100) lv = 100;
  const Picture scratch = in;
  Picture out = in;
  const int64_t W = in.width, H = in.height;
  const uint8_t* src = scratch.bytes.data();
  auto masked = [&](int64_t x, int64_t y) { return useMask && scratch.At(int(x), int(y))[3] != 0; };
  if (type == 8100 || type == 8101) {
    const int64_t n = Trunc((H - 2) * p * lv * 0.01);
    if (n < 1 || n >= H - 1) return out;
    std::vector<uint8_t> buf(size_t(W) * 4);
    for (int64_t k = 0; k <= n; ++k) {
      int64_t row;
      double sy;
      if (type == 8100) {
        row = n - k;
        sy = n + double((H - 1 - n) * k) / n;
      } else {
        row = H - 1 - n + k;
        sy = (H - 1 - n) - double(k * (H - 1 - n)) / n;
      }
      for (int64_t x = 0; x < W; ++x) {
        for (int c = 0; c < 3; ++c)
          buf[size_t(x) * 4 + c] = masked(x, row) ? scratch.At(int(x), int(row))[c]
                                                   : SampleBilinear(double(x), sy, src, int(W), int(H), c, 4, 0);
      }
      for (int64_t x = 0; x < W; ++x) {
        if (masked(x, row)) continue;
        const int64_t h = (10 * k) / n;
        const int64_t lo = std::max<int64_t>(x - h, 0), hi = std::min<int64_t>(W - 1, x + h);
        for (int c = 0; c < 3; ++c) {
          int64_t sum = 0;
          for (int64_t i = lo; i <= hi; ++i) sum += buf[size_t(i) * 4 + c];
          out.At(int(x), int(row))[c] = LowByte(Trunc(sum * (1 / double(hi - lo + 1))));
        }
      }
    }
  } else if (type == 8102 || type == 8103) {
    const int64_t n = Trunc((W - 2) * p * lv * 0.01);
    if (n < 1 || n >= W - 1) return out;
    std::vector<uint8_t> buf(size_t(H) * 4);
    for (int64_t k = 0; k <= n; ++k) {
      int64_t col;
      double sx;
      if (type == 8102) {
        col = n - k;
        sx = n + double((W - 1 - n) * k) / n;
      } else {
        col = W - 1 - n + k;
        sx = (W - 1 - n) - double(k * (W - 1 - n)) / n;
      }
      for (int64_t y = 0; y < H; ++y) {
        for (int c = 0; c < 3; ++c)
          buf[size_t(y) * 4 + c] = masked(col, y) ? scratch.At(int(col), int(y))[c]
                                                   : SampleBilinear(sx, double(y), src, int(W), int(H), c, 4, 0);
      }
      for (int64_t y = 0; y < H; ++y) {
        if (masked(col, y)) continue;
        const int64_t h = (10 * k) / n;
        const int64_t lo = std::max<int64_t>(y - h, 0), hi = std::min<int64_t>(H - 1, y + h);
        for (int c = 0; c < 3; ++c) {
          int64_t sum = 0;
          for (int64_t i = lo; i <= hi; ++i) sum += buf[size_t(i) * 4 + c];
          out.At(int(col), int(y))[c] = LowByte(Trunc(sum * (1 / double(hi - lo + 1))));
        }
      }
    }
  }
  return out;
}

}  // namespace vorlane::test::reference
