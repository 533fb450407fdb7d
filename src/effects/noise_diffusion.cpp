// Random displacement and noise: EffectNoise and EffectDiffuse.
//
// Both work in place on Pixels in scan order (rows from the bottom, columns
// from the left), so a later pixel sees what earlier pixels changed, and the
// draws follow that order exactly.  A protected pixel (UseMask on, MaskByte in
// Pixels non-zero) makes no draws.  MaskByte is never written.  Scan order is
// the definition, so neither splits into bands of rows: both run on the
// calling thread whatever the object's thread count.
#include <algorithm>
#include <cstring>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"
#include "effects/random_draws.h"

namespace vorlane {
namespace {

using effects::BlendTable;
using effects::ClampReal;
using effects::CountInRange;
using effects::RandomDraws;

constexpr int32_t kMaxNoiseAmplitude = 1000;
constexpr double kMaxDiffuseDistance = 255.0;
// Pixels whose draws are made together, into buffers on the stack.
constexpr size_t kChunkPixels = 256;
constexpr size_t kNoiseDraws = 3;    // red, green, blue
constexpr size_t kDiffuseDraws = 2;  // column, then row
constexpr size_t kPrefetchAhead = 16;

// A row holds a protected pixel.
bool HasProtected(const ImageView& image, const uint8_t* row) {
  if (!image.useMask) return false;
  for (int64_t x = 0; x < image.width; ++x)
    if (row[x * kBytesPerPixel + kMaskByte] != 0) return true;
  return false;
}

// The noise offset of draw k: trunc((k × 0.002 − 1) × a), between −1000 and 998.
VORLANE_KERNEL int16_t NoiseOffset(uint32_t k, double amplitude) {
  return static_cast<int16_t>(static_cast<int32_t>((k * 0.002 - 1) * amplitude));
}

// value + by clamped to [0, 255]; the sum lies in [−1000, 1253], so 16 bits
// hold it.
VORLANE_KERNEL uint8_t Shifted(uint8_t value, int16_t by) {
  const int16_t v = static_cast<int16_t>(value + by);
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void Noise(const ImageView& image, int32_t amplitude, bool mono, uint32_t seed, VectorUnit unit) {
  RandomDraws draws(seed);
  const double a = amplitude;
  const size_t perPixel = mono ? 1 : kNoiseDraws;
  RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
    uint16_t k[kChunkPixels * kNoiseDraws];
    int16_t offsets[kChunkPixels * kBytesPerPixel];  // laid out as the pixels' bytes
    for (int64_t y = 0; y < image.height; ++y) {
      uint8_t* row = image.Row(y);
      if (HasProtected(image, row)) {
        // Pixel by pixel: a protected pixel makes no draws.
        for (int64_t x = 0; x < image.width; ++x) {
          uint8_t* px = row + x * kBytesPerPixel;
          if (px[kMaskByte] != 0) continue;
          const int16_t red = NoiseOffset(draws.Next(), a);
          const int16_t green = mono ? red : NoiseOffset(draws.Next(), a);
          const int16_t blue = mono ? red : NoiseOffset(draws.Next(), a);
          px[kRed] = Shifted(px[kRed], red);
          px[kGreen] = Shifted(px[kGreen], green);
          px[kBlue] = Shifted(px[kBlue], blue);
        }
        continue;
      }
      for (int64_t x0 = 0; x0 < image.width; x0 += kChunkPixels) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(kChunkPixels, image.width - x0));
        draws.Fill(k, n * perPixel, unit);
        if (mono) {
          for (size_t i = 0; i < n; ++i) {
            const int16_t o = NoiseOffset(k[i], a);
            offsets[4 * i + kBlue] = o;
            offsets[4 * i + kGreen] = o;
            offsets[4 * i + kRed] = o;
            offsets[4 * i + kMaskByte] = 0;
          }
        } else {
          for (size_t i = 0; i < n; ++i) {
            offsets[4 * i + kRed] = NoiseOffset(k[3 * i], a);
            offsets[4 * i + kGreen] = NoiseOffset(k[3 * i + 1], a);
            offsets[4 * i + kBlue] = NoiseOffset(k[3 * i + 2], a);
            offsets[4 * i + kMaskByte] = 0;
          }
        }
        uint8_t* __restrict bytes = row + x0 * kBytesPerPixel;
        for (size_t j = 0; j < n * kBytesPerPixel; ++j) bytes[j] = Shifted(bytes[j], offsets[j]);
      }
    }
  });
}

// The partner offset of draw k: trunc((1 − k × 0.002) × D), the same rule for
// columns and rows.  A NaN distance passes the clamp and truncates to 0: every
// partner is the pixel itself.
VORLANE_KERNEL int16_t PartnerOffset(uint32_t k, double distance) {
  return static_cast<int16_t>(Trunc((1 - k * 0.002) * distance));
}

// The exchange of colours between P and its partner Q, by p: at p = 1 the two
// swap, at p = 0.5 both take the mean rounded down (P × 0.5 + Q × 0.5 is exact),
// otherwise the blend table.  Both new colours come from the values before
// either is stored; P is stored first, then Q unless it is protected.
enum class Exchange { Swap, Mean, Table };

template <Exchange kExchange>
VORLANE_KERNEL void ExchangeColours(uint8_t* own, uint8_t* partner, bool partnerWritable, const BlendTable& blend) {
  if constexpr (kExchange == Exchange::Table) {
    uint8_t ownNew[3];
    uint8_t partnerNew[3];
    for (int c = 0; c < 3; ++c) {
      ownNew[c] = blend(own[c], partner[c]);
      partnerNew[c] = blend(partner[c], own[c]);
    }
    for (int c = 0; c < 3; ++c) own[c] = ownNew[c];
    if (!partnerWritable) return;
    for (int c = 0; c < 3; ++c) partner[c] = partnerNew[c];
  } else {
    uint32_t o, q;
    std::memcpy(&o, own, 4);
    std::memcpy(&q, partner, 4);
    uint32_t ownColour, partnerColour;
    if constexpr (kExchange == Exchange::Swap) {
      ownColour = q;
      partnerColour = o;
    } else {
      // Per byte: (a + b) / 2 rounded down, without a carry between bytes.
      ownColour = partnerColour = (o & q) + (((o ^ q) & 0xFEFEFEFEu) >> 1);
    }
    const uint32_t ownNew = (o & ~effects::kColourBits) | (ownColour & effects::kColourBits);
    std::memcpy(own, &ownNew, 4);
    if (!partnerWritable) return;
    const uint32_t partnerNew = (q & ~effects::kColourBits) | (partnerColour & effects::kColourBits);
    std::memcpy(partner, &partnerNew, 4);
  }
}

template <Exchange kExchange>
void DiffuseWith(const ImageView& image, double distance, const BlendTable& blend, RandomDraws& draws,
                 VectorUnit unit) {
  // Plain copies, which the byte stores below cannot be taken to change.
  uint8_t* const pixels = image.pixels;
  const int64_t width = image.width, height = image.height;
  const bool useMask = image.useMask;
  auto at = [pixels, width](int64_t x, int64_t y) {
    return pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * kBytesPerPixel;
  };
  RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
    uint16_t k[kChunkPixels * kDiffuseDraws];
    int16_t column[kChunkPixels];
    int16_t row[kChunkPixels];
    int32_t step[kChunkPixels];     // the partner's place, in pixels from the own one
    uint8_t inside[kChunkPixels];   // the partner lies in the picture
    for (int64_t y = 0; y < height; ++y) {
      const uint8_t* line = at(0, y);
      for (int64_t x0 = 0; x0 < width; x0 += kChunkPixels) {
        const int64_t x1 = std::min<int64_t>(x0 + kChunkPixels, width);
        // Protected pixels make no draws, and MaskByte never changes, so the
        // chunk's draws can be counted before any exchange.
        size_t count = static_cast<size_t>(x1 - x0);
        if (useMask)
          for (int64_t x = x0; x < x1; ++x) count -= line[x * kBytesPerPixel + kMaskByte] != 0;
        draws.Fill(k, count * kDiffuseDraws, unit);
        for (size_t i = 0; i < count; ++i) {
          column[i] = PartnerOffset(k[2 * i], distance);
          row[i] = PartnerOffset(k[2 * i + 1], distance);
        }
        if (!useMask) {
          // Pixel i of the chunk makes draws i: where its partner lies is
          // known for the whole chunk before the first exchange.
          for (size_t i = 0; i < count; ++i) {
            const int64_t x = x0 + static_cast<int64_t>(i);
            const int64_t partnerX = x - column[i], partnerY = y - row[i];
            inside[i] = partnerX >= 0 && partnerX < width && partnerY >= 0 && partnerY < height;
            step[i] = static_cast<int32_t>(-int64_t{column[i]} - int64_t{row[i]} * width);
          }
          uint8_t* own = at(x0, y);
          for (size_t i = 0; i < count; ++i, own += kBytesPerPixel) {
            // Far partners are rows away: ask for them a few pixels ahead.
            if (i + kPrefetchAhead < count && inside[i + kPrefetchAhead])
              __builtin_prefetch(own + (static_cast<int64_t>(kPrefetchAhead) + step[i + kPrefetchAhead]) * kBytesPerPixel, 1);
            if (!inside[i]) continue;
            ExchangeColours<kExchange>(own, own + int64_t{step[i]} * kBytesPerPixel, true, blend);
          }
          continue;
        }
        size_t i = 0;
        for (int64_t x = x0; x < x1; ++x) {
          uint8_t* own = at(x, y);
          if (own[kMaskByte] != 0) continue;
          const int64_t partnerX = x - column[i];
          const int64_t partnerY = y - row[i];
          ++i;
          if (partnerX < 0 || partnerX >= width || partnerY < 0 || partnerY >= height) continue;
          uint8_t* partner = at(partnerX, partnerY);
          ExchangeColours<kExchange>(own, partner, partner[kMaskByte] == 0, blend);
        }
      }
    }
  });
}

void Diffuse(const ImageView& image, double distance, double p, uint32_t seed, VectorUnit unit) {
  RandomDraws draws(seed);
  if (p == 1.0) {
    const BlendTable unused(1.0);
    DiffuseWith<Exchange::Swap>(image, distance, unused, draws, unit);
  } else if (p == 0.5) {
    const BlendTable unused(0.5);
    DiffuseWith<Exchange::Mean>(image, distance, unused, draws, unit);
  } else {
    const BlendTable blend(p);
    DiffuseWith<Exchange::Table>(image, distance, blend, draws, unit);
  }
}

// The seed of one call: the tick count now, from the object's source if a test
// put one in.
uint32_t Seed(VideoTransform::TickSource source) {
  return source != nullptr ? source() : effects::MillisecondTickCount();
}

}  // namespace

HRESULT VideoTransform::EffectNoise(double Completeness, double Level, VARIANT_BOOL Mono) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    // A NaN product passes the clamp and truncates to amplitude 0: every
    // offset is 0, so the picture stays as it was.
    if (effects::IsNaN(p * Level)) return S_OK;
    const int32_t amplitude = CountInRange(p * Level, 1, kMaxNoiseAmplitude);
    Noise(image, amplitude, IsTrue(Mono), Seed(tickSource_), state_.VectorUnitToUse());
    return S_OK;
  });
}

HRESULT VideoTransform::EffectDiffuse(double Completeness, double Distance) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double distance = ClampReal(Distance, 1.0, kMaxDiffuseDistance);
    // Every exchange at p = 0 gives both pixels their own colours back.
    if (effects::BlendKeepsSource(p)) return S_OK;
    Diffuse(image, distance, p, Seed(tickSource_), state_.VectorUnitToUse());
    return S_OK;
  });
}

}  // namespace vorlane
