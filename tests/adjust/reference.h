// Plain transcriptions of the colour adjustments, written step by step from
// their rules and independent of the component's code, to compare
// the component with byte for byte.  They work on a Picture and a mask flag.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/numeric.h"
#include "reference_elementary.h"
#include "vorlane_test.h"

namespace vorlane::test::reference {

inline bool Skip(const Picture& pic, size_t o, bool useMask) { return useMask && pic.bytes[o + 3] != 0; }

inline void ApplyTable(Picture& pic, bool useMask, const uint8_t* t) {
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, useMask)) continue;
    pic.bytes[o] = t[pic.bytes[o]];
    pic.bytes[o + 1] = t[pic.bytes[o + 1]];
    pic.bytes[o + 2] = t[pic.bytes[o + 2]];
  }
}

inline void ApplyTables(Picture& pic, bool useMask, const uint8_t* tr, const uint8_t* tg, const uint8_t* tb) {
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, useMask)) continue;
    pic.bytes[o] = tb[pic.bytes[o]];
    pic.bytes[o + 1] = tg[pic.bytes[o + 1]];
    pic.bytes[o + 2] = tr[pic.bytes[o + 2]];
  }
}

inline double ClampP(double c) { return c < 0 ? 0 : (c > 1 ? 1 : c); }
inline uint8_t Blend(double e, int i, double p) { return LowByte(Trunc(e * p + i * (1 - p))); }

inline void Brightness(Picture& pic, bool m, double c, int32_t level) {
  double p = ClampP(c);
  int32_t L = level < -255 ? -255 : (level > 255 ? 255 : level);
  double d = p * L;
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = ClampToByte(i + d);
  ApplyTable(pic, m, t);
}

// TR[i] = ClampToByte(i + dR) and so on, applied with ApplyTables.
inline void OffsetTables(Picture& pic, bool m, double dR, double dG, double dB) {
  uint8_t tr[256], tg[256], tb[256];
  for (int i = 0; i < 256; ++i) {
    tr[i] = ClampToByte(i + dR);
    tg[i] = ClampToByte(i + dG);
    tb[i] = ClampToByte(i + dB);
  }
  ApplyTables(pic, m, tr, tg, tb);
}

inline void BrightnessEx(Picture& pic, bool m, double c, int32_t lr, int32_t lg, int32_t lb) {
  double p = ClampP(c);
  auto clamp = [](int32_t v) { return v < -255 ? -255 : (v > 255 ? 255 : v); };
  OffsetTables(pic, m, clamp(lr) * p, clamp(lg) * p, clamp(lb) * p);
}

inline double Clamp100(double v) { return v < -100 ? -100 : (v > 100 ? 100 : v); }

inline void Contrast(Picture& pic, bool m, double c, double level) {
  double p = ClampP(c);
  double L = Clamp100(level);
  double s = (L * p) * 0.01;
  double f;
  if (level <= 0) f = s + 1;
  else f = RefPow(255.0, s);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = ClampToByte((i - 127.5) * f + 127.5);
  ApplyTable(pic, m, t);
}

inline void Gamma(Picture& pic, bool m, double c, double level) {
  double p = ClampP(c);
  double L = Clamp100(level);
  double s = (L * p) * 0.01;
  double g;
  if (level <= 0) {
    double t = s + 1;
    if (t < 0.0001) t = 0.0001;
    g = 1 / t;
  } else {
    g = 1 / RefPow(255.0, s);
  }
  double k = 255 / RefPow(255.0, g);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = ClampToByte(RefPow(static_cast<double>(i), g) * k);
  ApplyTable(pic, m, t);
}

inline void Equalize(Picture& pic, bool m, double c) {
  double p = ClampP(c);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = Blend(ClampToByte(static_cast<double>(i) * i * 0.00784313725490196), i, p);
  ApplyTable(pic, m, t);
}

inline void Invert(Picture& pic, bool m, double c) {
  double p = ClampP(c);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = LowByte(Trunc((255 - i) * p + i * (1 - p)));
  ApplyTable(pic, m, t);
}

inline void Posterize(Picture& pic, bool m, double c, int32_t levels) {
  double p = ClampP(c);
  int32_t N = levels;
  if (N > 255) N = 255;
  if (N < 2) N = 2;
  int32_t n = N - 1;
  double w = n * 0.00392156862745098;
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) {
    int32_t q = Trunc(i * w + 0.5);
    if (q < 0) q = 0;
    if (q >= N) q = n;
    int32_t v = MulDiv(255, q, n);
    t[i] = LowByte(Trunc(v * p + (1 - p) * i));
  }
  ApplyTable(pic, m, t);
}

inline void Temperature(Picture& pic, bool m, double c, double level) {
  double p = ClampP(c);
  double mm = p * Clamp100(level);
  OffsetTables(pic, m, mm * 0.3, mm * 0.05, mm * (-0.2));
}

inline int32_t Luminance(int r, int g, int b) { return Trunc((g * 0.59 + r * 0.3) + b * 0.11); }
inline int32_t Lightness(int r, int g, int b) {
  int mx = r, mn = r;
  if (g > mx) mx = g;
  if (b > mx) mx = b;
  if (g < mn) mn = g;
  if (b < mn) mn = b;
  return Trunc((mx + mn) * 0.5);
}

inline void Grayscale(Picture& pic, bool m, double c, int16_t desaturate) {
  double p = ClampP(c);
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, m)) continue;
    int B = pic.bytes[o], G = pic.bytes[o + 1], R = pic.bytes[o + 2];
    int Y = desaturate == -1 ? Lightness(R, G, B) : Luminance(R, G, B);
    pic.bytes[o] = LowByte(Trunc(B * (1 - p) + Y * p));
    pic.bytes[o + 1] = LowByte(Trunc(G * (1 - p) + Y * p));
    pic.bytes[o + 2] = LowByte(Trunc(R * (1 - p) + Y * p));
  }
}

inline void Threshold(Picture& pic, bool m, double c, int32_t level, int16_t gray) {
  double p = ClampP(c);
  if (gray == -1) Grayscale(pic, m, p, 0);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = Blend(i < level ? 0 : 255, i, p);
  ApplyTable(pic, m, t);
}

inline void Colorize(Picture& pic, bool m, double c, int32_t red, int32_t green, int32_t blue) {
  double p = ClampP(c);
  uint8_t tr[256], tg[256], tb[256];
  for (int i = 0; i < 256; ++i) {
    tr[i] = LowByte(MulDiv(red, i, 255));
    tg[i] = LowByte(MulDiv(green, i, 255));
    tb[i] = LowByte(MulDiv(blue, i, 255));
  }
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, m)) continue;
    int B = pic.bytes[o], G = pic.bytes[o + 1], R = pic.bytes[o + 2];
    int Y = Luminance(R, G, B);
    pic.bytes[o] = LowByte(Trunc(tb[Y] * p + B * (1 - p)));
    pic.bytes[o + 1] = LowByte(Trunc(tg[Y] * p + G * (1 - p)));
    pic.bytes[o + 2] = LowByte(Trunc(tr[Y] * p + R * (1 - p)));
  }
}

// Histogram stretch of one channel set: lo, hi from X with cut-off K.
inline void Stretch(const uint64_t* X, int64_t K, double p, uint8_t* t) {
  int lo = 0;
  uint64_t sum = 0;
  for (int k = 1; k <= 255; ++k) {
    sum += X[k - 1];
    if (static_cast<int64_t>(sum) >= K) { lo = k; break; }
  }
  int hi = 0;
  sum = 0;
  for (int k = 255; k >= 1; --k) {
    if (k < 255) sum += X[k + 1];
    if (static_cast<int64_t>(sum) >= K) { hi = k; break; }
  }
  if (lo > 254) lo = 254;
  if (hi < lo + 1) hi = lo + 1;
  int r = hi - lo;
  for (int i = 0; i < 256; ++i) {
    double e = ClampToByte(static_cast<double>(i - lo) * 255 / r);
    t[i] = LowByte(Trunc(e * p + i * (1 - p)));
  }
}

inline void Autocontrast(Picture& pic, bool m, double c) {
  double p = ClampP(c);
  uint64_t H[256] = {};
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    H[pic.bytes[o]]++;
    H[pic.bytes[o + 1]]++;
    H[pic.bytes[o + 2]]++;
  }
  int32_t K = MulDiv(static_cast<int32_t>(pic.bytes.size()), 5, 100);
  uint8_t t[256];
  Stretch(H, K, p, t);
  ApplyTable(pic, m, t);
}

inline void Autolevels(Picture& pic, bool m, double c) {
  double p = ClampP(c);
  uint64_t HB[256] = {}, HG[256] = {}, HR[256] = {};
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    HB[pic.bytes[o]]++;
    HG[pic.bytes[o + 1]]++;
    HR[pic.bytes[o + 2]]++;
  }
  int32_t K = MulDiv(static_cast<int32_t>(pic.bytes.size()) / 3, 5, 100);
  uint8_t tr[256], tg[256], tb[256];
  Stretch(HR, K, p, tr);
  Stretch(HG, K, p, tg);
  Stretch(HB, K, p, tb);
  ApplyTables(pic, m, tr, tg, tb);
}

// The HSL model: every float variable below is a stored single-precision
// value; each expression is evaluated in double.
inline void RgbToHsl(float r, float g, float b, float& H, float& L, float& S) {
  float max, min;
  int which;  // 0 red, 1 green, 2 blue
  if (r > g) {
    if (r > b) { max = r; which = 0; } else { max = b; which = 2; }
    if (g < b) min = g; else min = b;
  } else {
    if (g > b) { max = g; which = 1; } else { max = b; which = 2; }
    if (r < b) min = r; else min = b;
  }
  L = static_cast<float>((static_cast<double>(max) + min) * 0.5);
  float sum = static_cast<float>(static_cast<double>(max) + min);
  float d = static_cast<float>(static_cast<double>(max) - min);
  if (std::fabs(static_cast<double>(max) - min) < 0.00001) {
    H = 0;
    S = 0;
    return;
  }
  if ((static_cast<double>(max) + min) * 0.5 < 0.5) S = static_cast<float>(static_cast<double>(d) / sum);
  else S = static_cast<float>(static_cast<double>(d) / (2.0 - max - min));
  if (which == 0) H = static_cast<float>((static_cast<double>(g) - b) / d);
  else if (which == 1) H = static_cast<float>((static_cast<double>(b) - r) / d + 2);
  else H = static_cast<float>((static_cast<double>(r) - g) / d + 4);
  H = static_cast<float>(H * 60.0);
  if (H < 0) H = static_cast<float>(H + 360.0);
  if (H > 360) H = static_cast<float>(H - 360.0);
}

inline float HueToChannel(float m1, float m2, float h) {
  const double c = 1.0f / 60.0f;
  if (h > 360) h = static_cast<float>(h - 360.0);
  else if (h < 0) h = static_cast<float>(h + 360.0);
  if (h < 60) return static_cast<float>(m1 + (static_cast<double>(m2) - m1) * (h * c));
  if (h < 180) return m2;
  if (h < 240) return static_cast<float>(m1 + (static_cast<double>(m2) - m1) * (240.0 - h) * c);
  return m1;
}

inline void HslToRgb(float H, float L, float S, float& r, float& g, float& b) {
  if (std::fabs(static_cast<double>(S)) < 0.00001) {
    r = g = b = L;
    return;
  }
  float m2;
  if (L < 0.5) m2 = static_cast<float>((S + 1.0) * L);
  else m2 = static_cast<float>((static_cast<double>(L) + S) - static_cast<double>(L) * S);
  float m1 = static_cast<float>(2.0 * L - m2);
  float hr = static_cast<float>(H + 120.0);
  float hb = static_cast<float>(H - 120.0);
  r = HueToChannel(m1, m2, hr);
  g = HueToChannel(m1, m2, H);
  b = HueToChannel(m1, m2, hb);
}

// Step 1 and 2 of both adjustments: the bytes as channel values 0..1, each
// stored in single precision, then converted.
inline void BytesToHsl(int R, int G, int B, float& H, float& L, float& S) {
  const double k255 = 1.0f / 255.0f;
  float r = static_cast<float>(R * k255), g = static_cast<float>(G * k255), b = static_cast<float>(B * k255);
  RgbToHsl(r, g, b, H, L, S);
}

inline void Hue(Picture& pic, bool m, double c, double angle) {
  double p = ClampP(c);
  double A = angle;
  if (A < -360) A = -360;
  else if (A >= 360 || std::isnan(A)) A = 360;
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, m)) continue;
    int B = pic.bytes[o], G = pic.bytes[o + 1], R = pic.bytes[o + 2];
    float H, L, S;
    BytesToHsl(R, G, B, H, L, S);
    float Hp = static_cast<float>(A + H);
    if (Hp < 0) Hp = static_cast<float>(Hp + 360.0);
    if (Hp > 360) Hp = static_cast<float>(Hp - 360.0);
    if (Hp < 0) Hp = 0;
    else if (Hp >= 360 || std::isnan(Hp)) Hp = 360;
    float r2, g2, b2;
    HslToRgb(Hp, L, S, r2, g2, b2);
    pic.bytes[o + 2] = LowByte(Trunc(R * (1 - p) + (r2 * p) * 255));
    pic.bytes[o + 1] = LowByte(Trunc(G * (1 - p) + (g2 * p) * 255));
    pic.bytes[o] = LowByte(Trunc(B * (1 - p) + (b2 * p) * 255));
  }
}

inline void Saturation(Picture& pic, bool m, double c, double level) {
  double p = ClampP(c);
  double v = level;
  if (v < -100) v = -100;
  else if (v >= 100 || std::isnan(v)) v = 100;
  double k = (v * p) * 0.01;
  for (size_t o = 0; o < pic.bytes.size(); o += 4) {
    if (Skip(pic, o, m)) continue;
    int B = pic.bytes[o], G = pic.bytes[o + 1], R = pic.bytes[o + 2];
    float H, L, S;
    BytesToHsl(R, G, B, H, L, S);
    float S2 = static_cast<float>((k + 1) * S);
    if (S2 < 0) S2 = 0;
    else if (S2 >= 1 || std::isnan(S2)) S2 = 1;
    float r2, g2, b2;
    HslToRgb(H, L, S2, r2, g2, b2);
    pic.bytes[o + 2] = LowByte(Trunc(r2 * 255.0));
    pic.bytes[o + 1] = LowByte(Trunc(g2 * 255.0));
    pic.bytes[o] = LowByte(Trunc(b2 * 255.0));
  }
}

}  // namespace vorlane::test::reference
