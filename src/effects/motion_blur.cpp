// EffectMotionBlur: each pixel becomes the mean of n samples along a line,
// S(x, y) = Σ ScratchCopy(EdgeClamp(x + dx(i)), EdgeClamp(y + dy(i))), i = 0…n−1,
// divided by n in integer arithmetic.  Protected pixels are skipped but still
// read as samples; MaskByte is never written.
//
// The sum is an integer, so any grouping of its terms gives the same result.
// Samples that read the same offset are merged into one weighted sample; the
// samples of one row offset whose column offsets follow one another with one
// weight form a run.  A long run is summed from prefix sums of the source row
// (two reads per pixel whatever its length), a short one as shifted rows added
// to 16-bit accumulators (at most 255 samples × 255 = 65025).  A line steeper
// than the diagonal has its long runs along columns instead: then the picture
// is transposed, summed the same way along rows, and transposed back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/bands.h"
#include "core/elementary.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "effects/kernels.h"

namespace vorlane {
namespace {

using effects::BoundedDivider;
using effects::ClampReal;
using effects::CountInRange;
using effects::EdgeClamp;
using effects::Transpose;

constexpr double kMaxMotionDistance = 255.0;
constexpr int32_t kMaxMotionSamples = 255;
// The shortest run summed from prefix sums, and what a prefix-summed run and
// a transposition there and back cost, in shifted-row additions per pixel.
constexpr int64_t kLongRun = 6;
constexpr int64_t kPrefixRunCost = 4;
constexpr int64_t kTransposeCost = 8;

// Consecutive offsets first…last along a row, at one offset across rows, each
// read `weight` times.
struct Run {
  int32_t across;
  int32_t first;
  int32_t last;
  uint16_t weight;
  int64_t Length() const { return int64_t{last} - first + 1; }
};

// The runs of the samples (along[i], across[i]), ordered by `across`.
std::vector<Run> Runs(const std::vector<int32_t>& along, const std::vector<int32_t>& across) {
  std::map<std::pair<int32_t, int32_t>, uint16_t> weights;  // (across, along) → weight
  for (size_t i = 0; i < along.size(); ++i) ++weights[{across[i], along[i]}];
  std::vector<Run> runs;
  for (const auto& [offset, weight] : weights) {
    if (!runs.empty()) {
      Run& run = runs.back();
      if (run.across == offset.first && run.last + 1 == offset.second && run.weight == weight) {
        run.last = offset.second;
        continue;
      }
    }
    runs.push_back({offset.first, offset.second, offset.second, weight});
  }
  return runs;
}

int64_t Cost(const std::vector<Run>& runs) {
  int64_t cost = 0;
  for (const Run& run : runs) cost += run.Length() >= kLongRun ? kPrefixRunCost : run.Length();
  return cost;
}

// One shifted source row: acc[x] += weight × row[EdgeClamp(x + shift)].
struct Term {
  const uint8_t* row;
  int64_t shift;
  uint16_t weight;
};

// The columns [begin, end) where column x + shift lies inside the row.
std::pair<int64_t, int64_t> Inside(int64_t width, int64_t shift) {
  const int64_t begin = std::clamp<int64_t>(-shift, 0, width);
  return {begin, std::clamp<int64_t>(width - shift, begin, width)};
}

// The term for the columns [x0, x1) only: the columns left of the row repeat
// its first pixel, those right of it its last pixel, the rest is a shifted run.
VORLANE_KERNEL void AddTermRange(const Term& term, int64_t width, int64_t x0, int64_t x1, uint16_t* __restrict acc) {
  const auto [begin, end] = Inside(width, term.shift);
  const uint16_t weight = term.weight;
  const uint8_t* firstPixel = term.row;
  const uint8_t* lastPixel = term.row + (width - 1) * kBytesPerPixel;
  for (int64_t x = x0; x < std::min(x1, begin); ++x)
    for (int c = 0; c < kBytesPerPixel; ++c) acc[x * kBytesPerPixel + c] += weight * firstPixel[c];
  const int64_t from = std::max(x0, begin) * kBytesPerPixel;
  const int64_t to = std::min(x1, end) * kBytesPerPixel;
  const uint8_t* __restrict shifted = term.row + term.shift * kBytesPerPixel;
  for (int64_t i = from; i < to; ++i) acc[i] = static_cast<uint16_t>(acc[i] + weight * shifted[i]);
  for (int64_t x = std::max(x0, end); x < x1; ++x)
    for (int c = 0; c < kBytesPerPixel; ++c) acc[x * kBytesPerPixel + c] += weight * lastPixel[c];
}

// kGroup terms at once: on the columns where all of them read inside their
// rows the accumulator is loaded and stored once for the group; elsewhere
// each term is added on its own.
constexpr int kGroup = 4;
VORLANE_KERNEL void AddTermGroup(const Term* terms, int64_t width, uint16_t* __restrict acc) {
  int64_t begin = 0, end = width;
  for (int t = 0; t < kGroup; ++t) {
    const auto [b, e] = Inside(width, terms[t].shift);
    begin = std::max(begin, b);
    end = std::min(end, e);
  }
  if (begin >= end) {
    for (int t = 0; t < kGroup; ++t) AddTermRange(terms[t], width, 0, width, acc);
    return;
  }
  for (int t = 0; t < kGroup; ++t) {
    AddTermRange(terms[t], width, 0, begin, acc);
    AddTermRange(terms[t], width, end, width, acc);
  }
  static_assert(kGroup == 4, "the loop below adds four rows");
  const uint8_t* __restrict r0 = terms[0].row + terms[0].shift * kBytesPerPixel;
  const uint8_t* __restrict r1 = terms[1].row + terms[1].shift * kBytesPerPixel;
  const uint8_t* __restrict r2 = terms[2].row + terms[2].shift * kBytesPerPixel;
  const uint8_t* __restrict r3 = terms[3].row + terms[3].shift * kBytesPerPixel;
  const uint16_t w0 = terms[0].weight, w1 = terms[1].weight, w2 = terms[2].weight, w3 = terms[3].weight;
  for (int64_t i = begin * kBytesPerPixel; i < end * kBytesPerPixel; ++i)
    acc[i] = static_cast<uint16_t>(acc[i] + w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i]);
}

// Sums the samples of every pixel of the plane's rows: a plane of `width` ×
// `height` pixels, rows contiguous.  `emit(y, acc)` receives the sums of row y.
class RowSummer {
 public:
  RowSummer(const uint8_t* plane, int64_t width, int64_t height, std::vector<Run> runs)
      : plane_(plane), width_(width), height_(height), runs_(std::move(runs)) {
    size_t terms = 0;
    for (const Run& run : runs_) {
      margin_ = std::max<int64_t>(margin_, std::max(std::abs(int64_t{run.first}), std::abs(int64_t{run.last})) + 1);
      if (run.Length() >= kLongRun) {
        needPrefix_ = true;
      } else {
        terms += static_cast<size_t>(run.Length());
      }
    }
    terms_.reserve(terms);
    acc_.assign(static_cast<size_t>(width_) * kBytesPerPixel, 0);
    if (needPrefix_) prefix_.assign(static_cast<size_t>(width_ + 2 * margin_ + 1) * kBytesPerPixel, 0);
  }

  // Rows first .. end - 1, each by itself.
  template <class Emit>
  VORLANE_KERNEL void SumRows(int64_t first, int64_t end, Emit&& emit) {
    const size_t rowBytes = static_cast<size_t>(width_) * kBytesPerPixel;
    for (int64_t y = first; y < end; ++y) {
      std::fill(acc_.begin(), acc_.end(), uint16_t{0});
      terms_.clear();
      int64_t prefixRow = -1;
      for (const Run& run : runs_) {
        const int64_t sourceRow = EdgeClamp(y + run.across, height_);
        const uint8_t* row = plane_ + static_cast<size_t>(sourceRow) * rowBytes;
        if (run.Length() < kLongRun) {
          for (int64_t shift = run.first; shift <= run.last; ++shift) terms_.push_back({row, shift, run.weight});
          continue;
        }
        if (prefixRow != sourceRow) {
          BuildPrefix(row);
          prefixRow = sourceRow;
        }
        AddPrefixRun(run);
      }
      size_t t = 0;
      for (; t + kGroup <= terms_.size(); t += kGroup) AddTermGroup(terms_.data() + t, width_, acc_.data());
      for (; t < terms_.size(); ++t) AddTermRange(terms_[t], width_, 0, width_, acc_.data());
      emit(y, acc_.data());
    }
  }

 private:
  // prefix[j] is the sum of the row's pixels at columns −margin … j − 1 − margin,
  // each column under the edge rule, byte by byte (4 entries per pixel).
  VORLANE_KERNEL void BuildPrefix(const uint8_t* row) {
    uint32_t* pre = prefix_.data();
    const int64_t columns = width_ + 2 * margin_;
    effects::PixelLanes sum = {0, 0, 0, 0};
    std::memcpy(pre, &sum, sizeof sum);
    for (int64_t j = 0; j < columns; ++j) {
      sum += effects::Lanes(row + EdgeClamp(j - margin_, width_) * kBytesPerPixel);
      std::memcpy(pre + (j + 1) * kBytesPerPixel, &sum, sizeof sum);
    }
  }

  // acc[x] += weight × (sum of the row at columns x + first … x + last).
  VORLANE_KERNEL void AddPrefixRun(const Run& run) {
    const uint32_t* __restrict high = prefix_.data() + (run.last + 1 + margin_) * kBytesPerPixel;
    const uint32_t* __restrict low = prefix_.data() + (run.first + margin_) * kBytesPerPixel;
    uint16_t* __restrict acc = acc_.data();
    const int64_t bytes = width_ * kBytesPerPixel;
    const uint16_t weight = run.weight;
    for (int64_t i = 0; i < bytes; ++i)
      acc[i] = static_cast<uint16_t>(acc[i] + weight * (high[i] - low[i]));
  }

  const uint8_t* plane_;
  int64_t width_;
  int64_t height_;
  std::vector<Run> runs_;
  std::vector<Term> terms_;
  int64_t margin_ = 1;
  bool needPrefix_ = false;
  std::vector<uint16_t> acc_;
  std::vector<uint32_t> prefix_;
};

// Working-buffer slots of the transposed way.
constexpr size_t kTransposedSlot = 1;
constexpr size_t kMeansSlot = 2;

HRESULT MotionBlur(ImageState& state, const ImageView& image, const uint8_t* source, int32_t samples,
                   double radians) {
  const double c = math::Cos(radians);
  const double s = math::Sin(radians);
  std::vector<int32_t> dx(static_cast<size_t>(samples));
  std::vector<int32_t> dy(static_cast<size_t>(samples));
  for (int32_t i = 0; i < samples; ++i) {
    // 0.5 is added and the sum truncated toward zero, which for negative
    // products is not rounding to nearest.
    dx[static_cast<size_t>(i)] = Trunc(i * c + 0.5);
    dy[static_cast<size_t>(i)] = Trunc(i * s + 0.5);
  }
  const BoundedDivider divide(static_cast<uint32_t>(samples));
  const int64_t width = image.width;
  const int64_t height = image.height;
  const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
  std::vector<Run> alongRows = Runs(dx, dy);
  std::vector<Run> alongColumns = Runs(dy, dx);
  const VectorUnit unit = state.VectorUnitToUse();

  // Every row's sums are its own; each band of rows has a summer (and a row
  // of means) of its own, all made before the first write.
  if (Cost(alongRows) <= Cost(alongColumns) + kTransposeCost) {
    const int64_t bands = BandCount(image.pool, height);
    std::vector<RowSummer> summers(size_t(bands), RowSummer(source, width, height, std::move(alongRows)));
    std::vector<uint8_t> allMeans(size_t(bands) * rowBytes);
    ForEachBand(image.pool, height, [&](int64_t band, int64_t first, int64_t end) {
      RowSummer& summer = summers[size_t(band)];
      uint8_t* means = allMeans.data() + size_t(band) * rowBytes;
      RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
        summer.SumRows(first, end, [&](int64_t y, const uint16_t* acc) {
          effects::DivideRow(acc, means, rowBytes, divide);
          effects::StoreColours(means, image.Row(y), static_cast<size_t>(width), image.useMask);
        });
      });
    });
    return S_OK;
  }
  // Transposed: row x of the plane is column x of the picture.
  uint8_t* transposed = state.Working.Get(kTransposedSlot, image.ByteSize());
  uint8_t* means = state.Working.Get(kMeansSlot, image.ByteSize());
  if (transposed == nullptr || means == nullptr) return E_OUTOFMEMORY;
  Transpose(source, width, height, transposed);
  const size_t columnBytes = static_cast<size_t>(height) * kBytesPerPixel;
  const int64_t bands = BandCount(image.pool, width);
  std::vector<RowSummer> summers(size_t(bands), RowSummer(transposed, height, width, std::move(alongColumns)));
  ForEachBand(image.pool, width, [&](int64_t band, int64_t first, int64_t end) {
    RowSummer& summer = summers[size_t(band)];
    RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
      summer.SumRows(first, end, [&](int64_t x, const uint16_t* acc) {
        effects::DivideRow(acc, means + static_cast<size_t>(x) * columnBytes, columnBytes, divide);
      });
    });
  });
  // Back to picture order (the transposed source is no longer needed), then
  // into the unprotected pixels.
  uint8_t* back = transposed;
  Transpose(means, height, width, back);
  ForEachBand(image.pool, height, [&](int64_t first, int64_t end) {
    RunVectorForm(unit, [&]() VORLANE_FORM_BODY {
      for (int64_t y = first; y < end; ++y)
        effects::StoreColours(back + static_cast<size_t>(y) * rowBytes, image.Row(y), static_cast<size_t>(width),
                              image.useMask);
    });
  });
  return S_OK;
}

}  // namespace

HRESULT VideoTransform::EffectMotionBlur(double Completeness, double Angle, double Distance) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const double distance = ClampReal(Distance, 1.0, kMaxMotionDistance);
    const int32_t samples = CountInRange(p * distance, 1, kMaxMotionSamples);
    if (samples == 1) return S_OK;  // the mean of the pixel alone
    const double radians = Angle * kDegreesToRadians;
    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    return MotionBlur(state_, image, scratch.data(), samples, radians);
  });
}

}  // namespace vorlane
