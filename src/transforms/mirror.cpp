// TransformMirror: the strip along one edge shows the rest of the picture
// reflected across the strip's inner line, blurred along each strip line by a
// box that widens from nothing at the mirror line to 21 pixels at the edge.
//
// MirrorRows and MirrorColumns are one routine over "lines" (rows for the
// bottom and top strips, columns for the left and right strips) and positions
// along a line.
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/vector_unit.h"
#include "core/video_transform.h"
#include "transforms/pixel_words.h"
#include "transforms/samplers.h"
#include "transforms/transforms.h"
#include "vorlane/members.h"

namespace vorlane {

namespace {

// The working buffer that holds the columns' reflection.
constexpr size_t kMirrorSlot = 1;

// The kinds are the member table's codes, one a run, in the same order.
constexpr bool CodesAreTheTables() {
  const auto codes = automation::CodesOf("TransformMirror");
  constexpr MirrorType kinds[] = {MirrorType::Bottom, MirrorType::Top, MirrorType::Left, MirrorType::Right};
  if (codes.size() != std::size(kinds)) return false;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i].first != static_cast<int32_t>(kinds[i]) || codes[i].last != codes[i].first) return false;
  return true;
}
static_assert(CodesAreTheTables(), "the mirrors are exactly the member table's codes");

constexpr int64_t kBlurGrowth = 10;  // half-width of the box at the edge

// The geometry of one strip line k: the line itself, the two lines it
// reflects (near and near + 1, at `fraction` between them) and the half-width
// of its box.
struct StripLine {
  int64_t line;
  BilinearAxis across;
  int64_t halfWidth;
};

StripLine StripLineAt(int64_t k, int64_t n, int64_t lines, bool stripAtStart) {
  const int64_t rest = lines - 1 - n;  // lines on the far side of the mirror line
  StripLine s;
  double position;
  if (stripAtStart) {
    s.line = n - k;
    position = n + static_cast<double>(rest * k) / n;
  } else {
    s.line = lines - 1 - n + k;
    position = rest - static_cast<double>(k * rest) / n;
  }
  // The position lies in 0 .. lines - 1 and the positions along the line are
  // whole, with fraction 0 (the last one moved inward by the last-column
  // rule), so the bilinear sum comes down exactly to far * f + near * (1 - f):
  // the terms weighted by the zero fraction are +0 and the weights of 1 are
  // exact.
  s.across = BilinearAxisAt(position, static_cast<int32_t>(lines));
  s.halfWidth = (kBlurGrowth * k) / n;
  return s;
}

// The reflection's value of one byte: far * f + near * g, truncated (the sum
// lies in 0 .. 255).
__attribute__((always_inline)) inline uint8_t Reflected(uint8_t far, uint8_t near, double f, double g) {
  return static_cast<uint8_t>(static_cast<int32_t>(far * f + near * g));
}
// The blurred value of one byte: the box's sum times its share, truncated.
__attribute__((always_inline)) inline uint8_t Blurred(uint32_t sum, double share) {
  return static_cast<uint8_t>(static_cast<int32_t>(sum * share));
}

// ---------------------------------------------------------------------------
// The loops over whole lines, on the bytes of their pixels in memory order
// (MaskBytes go through them too and are never used).  Each vector form
// compiles them for its instruction set; the compiler keeps every element's
// operations and their order, so all forms give the same bytes.

struct LineLoops {
  // reflected[j] for bytes j < count.
  void (*reflect)(uint8_t* __restrict out, const uint8_t* __restrict far, const uint8_t* __restrict near,
                  size_t count, double f, double g);
  // Per-byte weights: out[j] = Reflected(far[j], near[j], f[j], g[j]).
  void (*reflectEach)(uint8_t* __restrict out, const uint8_t* __restrict far, const uint8_t* __restrict near,
                      size_t count, const double* __restrict f, const double* __restrict g);
  // sums[j] = in[j - 4h] + ... + in[j + 4h] (same channel, h pixels each way).
  void (*boxSums)(uint16_t* __restrict sums, const uint8_t* __restrict in, size_t count, int64_t h);
  // out[j] = Blurred(sums[j], share) for the colour bytes; MaskBytes kept.
  void (*blur)(uint8_t* __restrict out, const uint16_t* __restrict sums, size_t count, double share);
  // As blur, with a share per byte.
  void (*blurEach)(uint8_t* __restrict out, const uint16_t* __restrict sums, size_t count,
                   const double* __restrict share);
  // sums[j] += add[j] - remove[j].
  void (*slide)(uint16_t* __restrict sums, const uint8_t* __restrict add, const uint8_t* __restrict remove,
                size_t count);
  // sums[j] += add[j].
  void (*accumulate)(uint16_t* __restrict sums, const uint8_t* __restrict add, size_t count);
  // Pixel x of out is pixel from[x] of row, all four bytes.
  void (*pick)(uint8_t* __restrict out, const uint8_t* __restrict row, const int32_t* __restrict from,
               size_t count);
};

__attribute__((always_inline)) inline void ReflectLoop(uint8_t* __restrict out, const uint8_t* __restrict far,
                                                       const uint8_t* __restrict near, size_t count, double f,
                                                       double g) {
  for (size_t j = 0; j < count; ++j) out[j] = Reflected(far[j], near[j], f, g);
}
__attribute__((always_inline)) inline void ReflectEachLoop(uint8_t* __restrict out, const uint8_t* __restrict far,
                                                           const uint8_t* __restrict near, size_t count,
                                                           const double* __restrict f,
                                                           const double* __restrict g) {
  for (size_t j = 0; j < count; ++j) out[j] = Reflected(far[j], near[j], f[j], g[j]);
}
__attribute__((always_inline)) inline void BoxSumsLoop(uint16_t* __restrict sums, const uint8_t* __restrict in,
                                                       size_t count, int64_t h) {
  for (size_t j = 0; j < count; ++j) sums[j] = in[j];
  for (int64_t t = 1; t <= h; ++t) {
    const uint8_t* before = in - 4 * t;
    const uint8_t* after = in + 4 * t;
    for (size_t j = 0; j < count; ++j) sums[j] = static_cast<uint16_t>(sums[j] + before[j] + after[j]);
  }
}
// Blue, green and red of `pixels` pixels from `colours`, MaskBytes kept.
__attribute__((always_inline)) inline void MergeColours(uint8_t* __restrict out, const uint8_t* __restrict colours,
                                                        size_t pixels) {
  for (size_t i = 0; i < pixels; ++i)
    StorePixel(out + i * kBytesPerPixel, (LoadPixel(out + i * kBytesPerPixel) & kMaskBits) |
                                             (LoadPixel(colours + i * kBytesPerPixel) & kColourBits));
}
// The blurred bytes are made in blocks in a small buffer, then merged: two
// plain loops that the compiler turns into vector code.
constexpr size_t kBlurBlock = 256;  // bytes
__attribute__((always_inline)) inline void BlurLoop(uint8_t* __restrict out, const uint16_t* __restrict sums,
                                                    size_t count, double share) {
  alignas(64) uint8_t blurred[kBlurBlock];
  for (size_t at = 0; at < count; at += kBlurBlock) {
    const size_t n = count - at < kBlurBlock ? count - at : kBlurBlock;
    for (size_t j = 0; j < n; ++j) blurred[j] = Blurred(sums[at + j], share);
    MergeColours(out + at, blurred, n / kBytesPerPixel);
  }
}
__attribute__((always_inline)) inline void BlurEachLoop(uint8_t* __restrict out, const uint16_t* __restrict sums,
                                                        size_t count, const double* __restrict share) {
  alignas(64) uint8_t blurred[kBlurBlock];
  for (size_t at = 0; at < count; at += kBlurBlock) {
    const size_t n = count - at < kBlurBlock ? count - at : kBlurBlock;
    for (size_t j = 0; j < n; ++j) blurred[j] = Blurred(sums[at + j], share[at + j]);
    MergeColours(out + at, blurred, n / kBytesPerPixel);
  }
}
__attribute__((always_inline)) inline void SlideLoop(uint16_t* __restrict sums, const uint8_t* __restrict add,
                                                     const uint8_t* __restrict remove, size_t count) {
  for (size_t j = 0; j < count; ++j) sums[j] = static_cast<uint16_t>(sums[j] + add[j] - remove[j]);
}
__attribute__((always_inline)) inline void AccumulateLoop(uint16_t* __restrict sums, const uint8_t* __restrict add,
                                                          size_t count) {
  for (size_t j = 0; j < count; ++j) sums[j] = static_cast<uint16_t>(sums[j] + add[j]);
}

__attribute__((always_inline)) inline void PickLoop(uint8_t* __restrict out, const uint8_t* __restrict row,
                                                    const int32_t* __restrict from, size_t count) {
  for (size_t x = 0; x < count; ++x) StorePixel(out + x * kBytesPerPixel, LoadPixel(row + size_t(from[x]) * kBytesPerPixel));
}

#define VORLANE_MIRROR_LOOPS(ATTR, SUFFIX)                                                                        \
  ATTR void Reflect##SUFFIX(uint8_t* __restrict o, const uint8_t* __restrict a, const uint8_t* __restrict b,     \
                            size_t n, double f, double g) {                                                      \
    ReflectLoop(o, a, b, n, f, g);                                                                               \
  }                                                                                                              \
  ATTR void ReflectEach##SUFFIX(uint8_t* __restrict o, const uint8_t* __restrict a, const uint8_t* __restrict b, \
                                size_t n, const double* __restrict f, const double* __restrict g) {              \
    ReflectEachLoop(o, a, b, n, f, g);                                                                           \
  }                                                                                                              \
  ATTR void BoxSums##SUFFIX(uint16_t* __restrict s, const uint8_t* __restrict in, size_t n, int64_t h) {          \
    BoxSumsLoop(s, in, n, h);                                                                                    \
  }                                                                                                              \
  ATTR void Blur##SUFFIX(uint8_t* __restrict o, const uint16_t* __restrict s, size_t n, double share) {           \
    BlurLoop(o, s, n, share);                                                                                    \
  }                                                                                                              \
  ATTR void BlurEach##SUFFIX(uint8_t* __restrict o, const uint16_t* __restrict s, size_t n,                      \
                             const double* __restrict share) {                                                   \
    BlurEachLoop(o, s, n, share);                                                                                \
  }                                                                                                              \
  ATTR void Slide##SUFFIX(uint16_t* __restrict s, const uint8_t* __restrict a, const uint8_t* __restrict r,       \
                          size_t n) {                                                                            \
    SlideLoop(s, a, r, n);                                                                                       \
  }                                                                                                              \
  ATTR void Accumulate##SUFFIX(uint16_t* __restrict s, const uint8_t* __restrict a, size_t n) {                  \
    AccumulateLoop(s, a, n);                                                                                     \
  }                                                                                                              \
  ATTR void Pick##SUFFIX(uint8_t* __restrict o, const uint8_t* __restrict r, const int32_t* __restrict f,         \
                         size_t n) {                                                                             \
    PickLoop(o, r, f, n);                                                                                        \
  }                                                                                                              \
  constexpr LineLoops kLoops##SUFFIX = {Reflect##SUFFIX,  ReflectEach##SUFFIX, BoxSums##SUFFIX,                 \
                                        Blur##SUFFIX,     BlurEach##SUFFIX,    Slide##SUFFIX,                   \
                                        Accumulate##SUFFIX, Pick##SUFFIX};

VORLANE_MIRROR_LOOPS(, Plain)
#if VORLANE_HAS_X86_VECTORS
VORLANE_MIRROR_LOOPS(VORLANE_TARGET_AVX2, Avx2)
VORLANE_MIRROR_LOOPS(VORLANE_TARGET_AVX512, Avx512)
#endif
#undef VORLANE_MIRROR_LOOPS

constexpr VectorForms<const LineLoops*> kLoopForms{&kLoopsPlain, VORLANE_X86_FORM(&kLoopsAvx2),
                                                   VORLANE_X86_FORM(&kLoopsAvx512)};
const LineLoops& LoopsFor(VectorUnit vectors) { return *kLoopForms.For(vectors); }

// The share of a box lo .. hi.
inline double ShareOf(int64_t lo, int64_t hi) { return 1 / static_cast<double>(hi - lo + 1); }

// Protected pixels of a reflected row (`count` pixels, lined up with `own`)
// contribute their own colour.
void KeepProtectedColours(uint8_t* reflected, const uint8_t* own, size_t ownStep, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* o = own + size_t(i) * ownStep;
    if (o[kMaskByte] != 0) std::memcpy(reflected + size_t(i) * kBytesPerPixel, o, 3);
  }
}
// Protected pixels keep their colour: put back from the copy.
void RestoreProtected(uint8_t* target, const uint8_t* source, size_t step, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* o = source + size_t(i) * step;
    if (o[kMaskByte] != 0) std::memcpy(target + size_t(i) * step, o, 3);
  }
}

constexpr size_t MirrorPadRows() { return size_t(kBlurGrowth) + 1; }

// Rows as lines: every strip row is reflected whole, then blurred along itself
// with one half-width.  `reflected` has room for the row with kBlurGrowth
// black pixels on either side, so the boxes near the ends add zeros for the
// pixels they do not reach.
void MirrorStripRows(const ImageView& image, const uint8_t* scratch, int64_t n, bool stripAtStart,
                     const LineLoops& loops) {
  const int64_t lines = image.height, length = image.width;
  const size_t rowBytes = size_t(length) * kBytesPerPixel;
  const size_t pad = size_t(kBlurGrowth) * kBytesPerPixel;
  // Each strip row reads the copy alone: bands of strip rows, each with its
  // own working rows, made before the first write.
  const int64_t bands = BandCount(image.pool, n + 1);
  std::vector<std::vector<uint8_t>> paddedRows(static_cast<size_t>(bands), std::vector<uint8_t>(rowBytes + 2 * pad, 0));
  std::vector<std::vector<uint16_t>> sumRows(static_cast<size_t>(bands), std::vector<uint16_t>(rowBytes));
  ForEachBand(image.pool, n + 1, [&](int64_t band, int64_t firstK, int64_t endK) {
    std::vector<uint16_t>& sums = sumRows[size_t(band)];
    uint8_t* reflected = paddedRows[size_t(band)].data() + pad;
    for (int64_t k = firstK; k < endK; ++k) {
      const StripLine s = StripLineAt(k, n, lines, stripAtStart);
      const uint8_t* source = scratch + size_t(s.line) * rowBytes;
      uint8_t* target = image.Row(s.line);
      const uint8_t* nearLine = scratch + size_t(s.across.index) * rowBytes;
      const uint8_t* farLine = nearLine + rowBytes;
      const double f = s.across.fraction, g = 1 - f;
      // Every pixel but the last reflects its own column; the last one reflects
      // the column before it (the last-column rule).
      loops.reflect(reflected, farLine, nearLine, rowBytes - kBytesPerPixel, f, g);
      const size_t last = rowBytes - kBytesPerPixel, before = last - kBytesPerPixel;
      for (int c = 0; c < 3; ++c) reflected[last + c] = Reflected(farLine[before + c], nearLine[before + c], f, g);
      if (image.useMask) KeepProtectedColours(reflected, source, kBytesPerPixel, length);

      const int64_t h = s.halfWidth;
      loops.boxSums(sums.data(), reflected, rowBytes, h);
      // Boxes that reach both ends share one share; the others are worked out
      // one by one.
      const int64_t innerLo = h, innerHi = length - 1 - h;  // pixels whose box is whole
      for (int64_t i = 0; i < length; ++i) {
        if (i == innerLo && innerLo <= innerHi) {
          loops.blur(target + size_t(i) * kBytesPerPixel, sums.data() + size_t(i) * kBytesPerPixel,
                     size_t(innerHi - innerLo + 1) * kBytesPerPixel, ShareOf(i - h, i + h));
          i = innerHi;
          continue;
        }
        const double share = ShareOf(i - h < 0 ? 0 : i - h, i + h > length - 1 ? length - 1 : i + h);
        for (int c = 0; c < 3; ++c)
          target[size_t(i) * kBytesPerPixel + c] = Blurred(sums[size_t(i) * kBytesPerPixel + c], share);
      }
      if (image.useMask) RestoreProtected(target, source, kBytesPerPixel, length);
    }
  });
}

// Columns as lines, worked row by row so that memory is read in order: the
// strip's columns are a run of whole columns, each row of the run is
// reflected (from the two source columns of each strip column), and the boxes
// run down the columns as sums that slide one row at a time.  Each strip
// column has its own half-width, fraction and source columns.
void MirrorStripColumns(const ImageView& image, const uint8_t* scratch, int64_t n, bool stripAtStart,
                        const LineLoops& loops, uint8_t* reflected) {
  const int64_t lines = image.width, length = image.height;
  const size_t rowBytes = size_t(lines) * kBytesPerPixel;
  const int64_t first = stripAtStart ? 0 : lines - 1 - n;  // the run of strip columns
  const size_t run = size_t(n + 1), runBytes = run * kBytesPerPixel;

  // Per strip column, in byte order: the source columns and the weights.
  std::vector<int32_t> nearColumn(run);
  std::vector<int64_t> halfWidth(run);
  std::vector<double> f(runBytes), g(runBytes);
  for (int64_t k = 0; k <= n; ++k) {
    const StripLine s = StripLineAt(k, n, lines, stripAtStart);
    const size_t at = size_t(s.line - first);
    nearColumn[at] = s.across.index;
    halfWidth[at] = s.halfWidth;
    for (int c = 0; c < 4; ++c) {
      f[at * kBytesPerPixel + c] = s.across.fraction;
      g[at * kBytesPerPixel + c] = 1 - s.across.fraction;
    }
  }

  // The reflection of every row of the run, with black rows before and after
  // for the boxes near the ends (one more before: the sums start at row -1).
  const size_t pad = MirrorPadRows();
  std::memset(reflected, 0, pad * runBytes);
  std::memset(reflected + (pad + size_t(length)) * runBytes, 0, pad * runBytes);
  auto reflectedRow = [&](int64_t i) { return reflected + (size_t(i + int64_t(pad))) * runBytes; };
  // Rows are reflected, and then blurred, in bands of rows, each band with
  // working rows of its own; the blur of a band starts its sliding sums at
  // its own first row (sums of whole numbers, the same however they are
  // reached).
  const int64_t bands = BandCount(image.pool, length);
  std::vector<std::vector<uint8_t>> nearRows(static_cast<size_t>(bands), std::vector<uint8_t>(runBytes)),
      farRows(static_cast<size_t>(bands), std::vector<uint8_t>(runBytes));
  std::vector<int32_t> farColumn(run);
  for (size_t x = 0; x < run; ++x) farColumn[x] = nearColumn[x] + 1;
  ForEachBand(image.pool, length, [&](int64_t band, int64_t firstRow, int64_t endRow) {
    uint8_t* nearPixels = nearRows[size_t(band)].data();
    uint8_t* farPixels = farRows[size_t(band)].data();
    for (int64_t i = firstRow; i < endRow; ++i) {
      // The last row reflects the row before it (the last-row rule).
      const uint8_t* row = scratch + size_t(i == length - 1 ? length - 2 : i) * rowBytes;
      loops.pick(nearPixels, row, nearColumn.data(), run);
      loops.pick(farPixels, row, farColumn.data(), run);
      loops.reflectEach(reflectedRow(i), farPixels, nearPixels, runBytes, f.data(), g.data());
      if (image.useMask)
        KeepProtectedColours(reflectedRow(i), scratch + size_t(i) * rowBytes + size_t(first) * kBytesPerPixel,
                             kBytesPerPixel, int64_t(run));
    }
  });

  // The strip columns in runs of one half-width (it grows with k, so each
  // value is one run).
  struct Run {
    size_t begin, end;  // strip columns
    int64_t h;
  };
  std::vector<Run> runs;
  for (size_t x = 0; x < run; ++x) {
    if (runs.empty() || runs.back().h != halfWidth[x]) runs.push_back({x, x + 1, halfWidth[x]});
    else runs.back().end = x + 1;
  }

  std::vector<std::vector<uint16_t>> sumRows(static_cast<size_t>(bands), std::vector<uint16_t>(runBytes, 0));
  // The shares of whole boxes, and of the boxes of rows near the ends, which
  // reach past them.
  std::vector<double> wholeShares(runBytes);
  std::vector<std::vector<double>> shareRows(static_cast<size_t>(bands), std::vector<double>(runBytes));
  int64_t widest = 0;
  for (const Run& r : runs) {
    for (size_t j = r.begin * kBytesPerPixel; j < r.end * kBytesPerPixel; ++j) wholeShares[j] = ShareOf(-r.h, r.h);
    widest = r.h > widest ? r.h : widest;
  }
  ForEachBand(image.pool, length, [&](int64_t band, int64_t firstRow, int64_t endRow) {
    uint16_t* sums = sumRows[size_t(band)].data();
    double* shares = shareRows[size_t(band)].data();
    // The sums of the boxes of the row before the band's first:
    // rows firstRow - 1 - h .. firstRow - 1 + h of each column.
    for (const Run& r : runs)
      for (int64_t t = firstRow - 1 - r.h; t <= firstRow - 1 + r.h; ++t)
        loops.accumulate(sums + r.begin * kBytesPerPixel, reflectedRow(t) + r.begin * kBytesPerPixel,
                         (r.end - r.begin) * kBytesPerPixel);
    for (int64_t i = firstRow; i < endRow; ++i) {
      for (const Run& r : runs) {
        const size_t at = r.begin * kBytesPerPixel, bytes = (r.end - r.begin) * kBytesPerPixel;
        loops.slide(sums + at, reflectedRow(i + r.h) + at,
                    reflectedRow(i - 1 - r.h) + at, bytes);
      }
      const bool whole = i >= widest && i <= length - 1 - widest;
      if (!whole)
        for (const Run& r : runs) {
          const double share = ShareOf(i - r.h < 0 ? 0 : i - r.h, i + r.h > length - 1 ? length - 1 : i + r.h);
          for (size_t j = r.begin * kBytesPerPixel; j < r.end * kBytesPerPixel; ++j) shares[j] = share;
        }
      uint8_t* target = image.Row(i) + size_t(first) * kBytesPerPixel;
      loops.blurEach(target, sums, runBytes, whole ? wholeShares.data() : shares);
      if (image.useMask)
        RestoreProtected(target, scratch + size_t(i) * rowBytes + size_t(first) * kBytesPerPixel, kBytesPerPixel,
                         int64_t(run));
    }
  });
}

}  // namespace

size_t MirrorColumnsWorkspace(int32_t width, int32_t height) {
  return (size_t(height) + 2 * MirrorPadRows()) * size_t(width) * kBytesPerPixel;
}

void MirrorRows(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type, double level,
                VectorUnit vectors) {
  if (type != int32_t(MirrorType::Bottom) && type != int32_t(MirrorType::Top)) return;
  const int64_t n = Trunc((image.height - 2) * completeness * level * 0.01);
  if (n < 1 || n >= image.height - 1) return;
  MirrorStripRows(image, scratch, n, type == int32_t(MirrorType::Bottom), LoopsFor(vectors));
}

void MirrorColumns(const ImageView& image, const uint8_t* scratch, double completeness, int32_t type, double level,
                   VectorUnit vectors, uint8_t* workspace) {
  if (type != int32_t(MirrorType::Left) && type != int32_t(MirrorType::Right)) return;
  const int64_t n = Trunc((image.width - 2) * completeness * level * 0.01);
  if (n < 1 || n >= image.width - 1) return;
  MirrorStripColumns(image, scratch, n, type == int32_t(MirrorType::Left), LoopsFor(vectors), workspace);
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
        MirrorRows(image, scratch.data(), p, Type, level, state_.VectorUnitToUse());
        break;
      case MirrorType::Left:
      case MirrorType::Right: {
        uint8_t* workspace = state_.Working.Get(kMirrorSlot, MirrorColumnsWorkspace(image.width, image.height));
        if (workspace == nullptr) return E_OUTOFMEMORY;
        MirrorColumns(image, scratch.data(), p, Type, level, state_.VectorUnitToUse(), workspace);
        break;
      }
    }
    return S_OK;
  });
}

}  // namespace vorlane
