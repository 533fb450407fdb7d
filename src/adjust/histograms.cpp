// Histogram adjustments: count the picture's colour bytes, find a dark and a
// bright cut level, and stretch the range between them to 0..255.  Every pixel
// is counted, protected ones included; the mask only decides which change.
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "adjust/lut.h"
#include "adjust/tables.h"
#include "core/video_transform.h"

namespace vorlane {

using adjust::ApplyTable;
using adjust::ApplyTables;
using adjust::BlendWithIdentity;
using adjust::LutStatus;

namespace {

using Histogram = std::array<uint64_t, 256>;

constexpr int32_t kCutPercent = 5;

// Counts blue, green and red separately.  Pixels are read two at a time, and
// each of the two goes to its own set of counters, so that consecutive
// pixels of one colour do not wait on each other's count.
struct ChannelHistograms {
  Histogram blue{}, green{}, red{};
};

// The pair read below keeps the first pixel in its low half and blue in the
// low byte of each pixel.
static_assert(std::endian::native == std::endian::little);

ChannelHistograms CountRows(const ImageView& image) {
  // Each set counts at most half of the pixels plus one, well inside 32 bits
  // for any picture whose ByteSize fits 32 bits.
  std::array<std::array<uint32_t, 256>, 2> b{}, g{}, r{};
  const uint8_t* p = image.pixels;
  const size_t count = image.PixelCount();
  size_t i = 0;
  for (; i + 2 <= count; i += 2, p += 2 * kBytesPerPixel) {
    uint64_t pair;
    std::memcpy(&pair, p, sizeof pair);
    for (int lane = 0; lane < 2; ++lane) {
      const uint64_t pixel = pair >> (32 * lane);
      ++b[lane][pixel & 0xFF];
      ++g[lane][(pixel >> 8) & 0xFF];
      ++r[lane][(pixel >> 16) & 0xFF];
    }
  }
  if (i < count) {
    ++b[0][p[kBlue]];
    ++g[0][p[kGreen]];
    ++r[0][p[kRed]];
  }
  ChannelHistograms out;
  for (int v = 0; v < 256; ++v) {
    out.blue[v] = uint64_t{b[0][v]} + b[1][v];
    out.green[v] = uint64_t{g[0][v]} + g[1][v];
    out.red[v] = uint64_t{r[0][v]} + r[1][v];
  }
  return out;
}

// The counts of every band of rows, added: sums of whole numbers, the same
// for any split.
ChannelHistograms CountChannels(const ImageView& image) {
  std::vector<ChannelHistograms> bands(size_t(BandCount(image.pool, image.height)));
  ForEachBand(image.pool, image.height, [&](int64_t band, int64_t first, int64_t last) {
    bands[size_t(band)] = CountRows(image.Rows(first, last));
  });
  ChannelHistograms out = bands[0];
  for (size_t b = 1; b < bands.size(); ++b)
    for (int v = 0; v < 256; ++v) {
      out.blue[v] += bands[b].blue[v];
      out.green[v] += bands[b].green[v];
      out.red[v] += bands[b].red[v];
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
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const ChannelHistograms counts = CountChannels(image);
    Histogram all;
    for (int v = 0; v < 256; ++v) all[v] = counts.blue[v] + counts.green[v] + counts.red[v];
    const int32_t cut = MulDiv(state_.ByteSize, kCutPercent, 100);
    Lut table;
    BuildStretch(all, cut, p, table);
    return LutStatus(ApplyTable(image, table, state_.VectorUnitToUse()));
  });
}

HRESULT VideoTransform::AdjustAutolevels(double Completeness) {
  return OperateOnEachPixel([&](const ImageView& image) {
    const double p = ClampCompleteness(Completeness);
    const ChannelHistograms counts = CountChannels(image);
    const int32_t cut = MulDiv(state_.ByteSize / 3, kCutPercent, 100);
    Lut red, green, blue;
    BuildStretch(counts.red, cut, p, red);
    BuildStretch(counts.green, cut, p, green);
    BuildStretch(counts.blue, cut, p, blue);
    return LutStatus(ApplyTables(image, red, green, blue, state_.VectorUnitToUse()));
  });
}

}  // namespace vorlane
