// TransformMirror: the strip along one edge shows the rest of the picture
// reflected across the strip's inner line, blurred along each strip line by a
// box that widens from nothing at the mirror line to 21 pixels at the edge.
//
// MirrorRows and MirrorColumns are one routine over "lines" (rows for the
// bottom and top strips, columns for the left and right strips) and positions
// along a line.
#include <cstring>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "transforms/samplers.h"
#include "transforms/transforms.h"

namespace vorlane {

namespace {

constexpr int64_t kBlurGrowth = 10;  // half-width of the box at the edge

// `byColumns`: lines are columns, positions along them rows.  `stripAtStart`:
// the strip lies at line 0 (bottom or left) rather than at the last line.
void MirrorLines(const ImageView& image, const uint8_t* scratch, double completeness, double level,
                 bool byColumns, bool stripAtStart) {
  const int32_t width = image.width, height = image.height;
  const int64_t lines = byColumns ? width : height;
  const int64_t length = byColumns ? height : width;
  const int64_t n = Trunc((lines - 2) * completeness * level * 0.01);
  if (n < 1 || n >= lines - 1) return;

  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  const size_t lineStep = byColumns ? kBytesPerPixel : rowBytes;   // from one line to the next
  const size_t alongStep = byColumns ? rowBytes : kBytesPerPixel;  // along a line

  std::vector<uint8_t> buffer(static_cast<size_t>(length) * kBytesPerPixel);
  // Running sums of the buffer per channel: sums[(i + 1) * 3 + c] holds
  // channels c of buffer pixels 0 .. i.
  std::vector<int64_t> sums(static_cast<size_t>(length + 1) * 3, 0);
  const int64_t rest = lines - 1 - n;  // lines on the far side of the mirror line

  for (int64_t k = 0; k <= n; ++k) {
    int64_t line;
    double position;
    if (stripAtStart) {
      line = n - k;
      position = n + static_cast<double>(rest * k) / n;
    } else {
      line = lines - 1 - n + k;
      position = rest - static_cast<double>(k * rest) / n;
    }
    const uint8_t* source = scratch + static_cast<size_t>(line) * lineStep;
    uint8_t* target = image.pixels + static_cast<size_t>(line) * lineStep;

    // First pass: the reflection sampled along the line; protected pixels
    // contribute their own colour.  The position lies in 0 .. lines - 1 and
    // the positions along the line are whole, with fraction 0 (the last one
    // moved inward by the last-column rule), so the bilinear sum comes down
    // exactly to far * f + near * (1 - f): the terms weighted by the zero
    // fraction are +0 and the weights of 1 are exact.
    const BilinearAxis across = BilinearAxisAt(position, static_cast<int32_t>(lines));
    const uint8_t* nearLine = scratch + static_cast<size_t>(across.index) * lineStep;
    const uint8_t* farLine = nearLine + lineStep;
    const double f = across.fraction;
    const double g = 1 - f;
    for (int64_t i = 0; i < length; ++i) {
      uint8_t* b = buffer.data() + size_t(i) * kBytesPerPixel;
      const uint8_t* own = source + size_t(i) * alongStep;
      if (image.useMask && own[kMaskByte] != 0) {
        std::memcpy(b, own, 3);
      } else {
        const size_t at = size_t(i == length - 1 ? length - 2 : i) * alongStep;
        for (int c = 0; c < 3; ++c) b[c] = LowByte(Trunc(farLine[at + c] * f + nearLine[at + c] * g));
      }
      for (int c = 0; c < 3; ++c) sums[size_t(i + 1) * 3 + c] = sums[size_t(i) * 3 + c] + b[c];
    }

    // Second pass: box blur of half-width h along the line.
    const int64_t h = (kBlurGrowth * k) / n;
    for (int64_t i = 0; i < length; ++i) {
      uint8_t* pixel = target + size_t(i) * alongStep;
      if (image.useMask && source[size_t(i) * alongStep + kMaskByte] != 0) continue;
      const int64_t lo = i - h < 0 ? 0 : i - h;
      const int64_t hi = i + h > length - 1 ? length - 1 : i + h;
      const double share = 1 / static_cast<double>(hi - lo + 1);
      for (int c = 0; c < 3; ++c) {
        const int64_t sum = sums[size_t(hi + 1) * 3 + c] - sums[size_t(lo) * 3 + c];
        pixel[c] = LowByte(Trunc(sum * share));
      }
    }
  }
}

}  // namespace

void MirrorRows(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type,
                double level) {
  if (type != int32_t(MirrorType::Bottom) && type != int32_t(MirrorType::Top)) return;
  MirrorLines(image, scratch, completeness, level, false, type == int32_t(MirrorType::Bottom));
}

void MirrorColumns(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type,
                   double level) {
  if (type != int32_t(MirrorType::Left) && type != int32_t(MirrorType::Right)) return;
  MirrorLines(image, scratch, completeness, level, true, type == int32_t(MirrorType::Left));
}

HRESULT VideoTransform::TransformMirror(double Completeness, double Level, LONG Type) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double level = !(Level == Level) ? 100.0 : (Level < 0.0 ? 0.0 : (Level > 100.0 ? 100.0 : Level));
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    switch (static_cast<MirrorType>(Type)) {
      case MirrorType::Bottom:
      case MirrorType::Top:
        MirrorRows(image, scratch.data(), p, Type, level);
        break;
      case MirrorType::Left:
      case MirrorType::Right:
        MirrorColumns(image, scratch.data(), p, Type, level);
        break;
    }
    return S_OK;
  });
}

}  // namespace vorlane
