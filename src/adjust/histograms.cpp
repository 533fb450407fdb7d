// Histogram adjustments: count the picture's colour bytes, find a dark and a
// bright cut level, and stretch the range between them to 0..255.  Every pixel
// is counted, protected ones included; the mask only decides which change.
#include <array>

#include "adjust/lut.h"
#include "adjust/tables.h"
#include "core/video_transform.h"

namespace vorlane {

using adjust::ApplyTable;
using adjust::BlendWithIdentity;
using adjust::LutStatus;

namespace {

using Histogram = std::array<uint64_t, 256>;

constexpr int32_t kCutPercent = 5;

// Counts blue, green and red separately.  Four interleaved sets of counters
// let consecutive pixels of one colour count without waiting on each other.
struct ChannelHistograms {
  Histogram blue{}, green{}, red{};
};

ChannelHistograms CountChannels(const ImageView& image) {
  std::array<std::array<uint32_t, 256>, 4> b{}, g{}, r{};
  const uint8_t* p = image.pixels;
  const size_t count = image.PixelCount();
  size_t i = 0;
  // Each set holds at most a quarter of the pixels plus one, well inside 32
  // bits for any picture whose ByteSize fits 32 bits.
  for (; i + 4 <= count; i += 4, p += 4 * kBytesPerPixel) {
    for (int lane = 0; lane < 4; ++lane) {
      const uint8_t* px = p + lane * kBytesPerPixel;
      ++b[lane][px[kBlue]];
      ++g[lane][px[kGreen]];
      ++r[lane][px[kRed]];
    }
  }
  for (; i < count; ++i, p += kBytesPerPixel) {
    ++b[0][p[kBlue]];
    ++g[0][p[kGreen]];
    ++r[0][p[kRed]];
  }
  ChannelHistograms out;
  for (int v = 0; v < 256; ++v) {
    for (int lane = 0; lane < 4; ++lane) {
      out.blue[v] += b[lane][v];
      out.green[v] += g[lane][v];
      out.red[v] += r[lane][v];
    }
  }
  return out;
}

// The smallest k in 1..255 with at least `cut` values below it; 0 if none.
int LowCut(const Histogram& h, int64_t cut) {
  uint64_t below = h[0];
  for (int k = 1; k <= 255; ++k) {
    if (static_cast<int64_t>(below) >= cut) return k;
    below += h[k];
  }
  return 0;
}

// The largest k in 255..1 with at least `cut` values above it; 0 if none.
int HighCut(const Histogram& h, int64_t cut) {
  uint64_t above = 0;
  for (int k = 255; k >= 1; --k) {
    if (static_cast<int64_t>(above) >= cut) return k;
    above += h[k];
  }
  return 0;
}

// The stretch of [lo, hi] to [0, 255], blended with the identity by p.
void BuildStretch(const Histogram& h, int64_t cut, double p, uint8_t* table) {
  int lo = LowCut(h, cut);
  int hi = HighCut(h, cut);
  if (lo > 254) lo = 254;
  if (hi < lo + 1) hi = lo + 1;
  const double range = hi - lo;
  for (int i = 0; i < 256; ++i) {
    const double e = ClampToByte(static_cast<double>(i - lo) * 255.0 / range);
    table[i] = BlendWithIdentity(e, i, p);
  }
}

}  // namespace

HRESULT VideoTransform::AdjustAutocontrast(double Completeness) {
  return Operate([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const ChannelHistograms counts = CountChannels(image);
    Histogram all;
    for (int v = 0; v < 256; ++v) all[v] = counts.blue[v] + counts.green[v] + counts.red[v];
    const int32_t cut = MulDiv(state_.ByteSize, kCutPercent, 100);
    Lut table;
    BuildStretch(all, cut, p, table);
    return LutStatus(ApplyTable(image, table));
  });
}

HRESULT VideoTransform::AdjustAutolevels(double Completeness) {
  return Operate([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const ChannelHistograms counts = CountChannels(image);
    const int32_t cut = MulDiv(state_.ByteSize / 3, kCutPercent, 100);
    Lut red, green, blue;
    BuildStretch(counts.red, cut, p, red);
    BuildStretch(counts.green, cut, p, green);
    BuildStretch(counts.blue, cut, p, blue);
    return LutStatus(ApplyLut3(image, red, green, blue));
  });
}

}  // namespace vorlane
