// DrawMovObject: the cell grid, the family dispatcher, the frame that every
// renderer shares (nothing below p = 0.001, the whole picture tinted above
// p = 0.999) and the tint.
#include "draw/movable_objects.h"

#include <algorithm>
#include <optional>

#include "core/bands.h"
#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/color_channels.h"
#include "vorlane/members.h"

namespace vorlane {

namespace {

constexpr double kNothingBelow = 0.001;
constexpr double kEverythingAbove = 0.999;

// The families are the member table's runs of codes, each named by its
// first code.
constexpr std::span<const automation::CodeRange> kCodes = automation::CodesOf("DrawMovObject");
constexpr bool EveryRunIsAFamily() {
  for (const automation::CodeRange& r : kCodes)
    switch (static_cast<MovableFamily>(r.first)) {
      case MovableFamily::EdgeBands:
      case MovableFamily::Wipes:
      case MovableFamily::CentredShapes:
      case MovableFamily::Halves:
      case MovableFamily::HalfScrolls:
      case MovableFamily::CellScrolls:
      case MovableFamily::OppositeScrolls:
      case MovableFamily::Blocks: break;
      default: return false;
    }
  return kCodes.size() == 8;
}
static_assert(EveryRunIsAFamily(), "each run of DrawMovObject codes in the member table is one family");

}  // namespace

namespace {

// The rows of one band: every pixel is written at most once, from the source
// (the picture itself, or its copy for a sliding pattern), so bands of rows
// run at once.
void DrawBand(const MovableFrame& frame, MovableFamily family) {
  if (frame.p > kEverythingAbove) {
    const ImageView rows = frame.image.Rows(frame.firstRow, frame.endRow);
    LookUpRun(rows.pixels, rows.pixels, static_cast<int64_t>(rows.PixelCount()), *frame.tint, frame.form);
    return;
  }
  switch (family) {
    case MovableFamily::EdgeBands: RenderEdgeBands(frame); break;
    case MovableFamily::Wipes: RenderWipes(frame); break;
    case MovableFamily::CentredShapes: RenderCentredShapes(frame); break;
    case MovableFamily::Halves: RenderHalves(frame); break;
    case MovableFamily::HalfScrolls: RenderHalfScrolls(frame); break;
    case MovableFamily::CellScrolls: RenderCellScrolls(frame); break;
    case MovableFamily::OppositeScrolls: RenderOppositeScrolls(frame); break;
    case MovableFamily::Blocks: RenderBlocks(frame); break;
    case MovableFamily::None: break;
  }
}

}  // namespace

// The frame shared by all renderers, then the family's own rule.
void DrawMovableObject(const MovableFrame& frame, MovableFamily family) {
  if (frame.p < kNothingBelow) return;
  const int64_t endRow = std::min<int64_t>(frame.endRow, frame.image.height);
  ForEachBand(frame.image.pool, endRow - frame.firstRow, [&](int64_t first, int64_t end) {
    MovableFrame band = frame;
    band.firstRow = frame.firstRow + first;
    band.endRow = frame.firstRow + end;
    DrawBand(band, family);
  });
}

MovableFamily FamilyOf(int32_t type) {
  const automation::CodeRange* run = automation::RunOf(kCodes, type);
  return run == nullptr ? MovableFamily::None : static_cast<MovableFamily>(run->first);
}

bool IsSliding(MovableFamily family) {
  return family == MovableFamily::HalfScrolls || family == MovableFamily::CellScrolls ||
         family == MovableFamily::OppositeScrolls;
}

int32_t CellSize(int32_t extent, int32_t divisions) {
  const int32_t most = extent / 4;
  const int32_t smaller = std::min(most, divisions);
  const int32_t cells = smaller < 1 ? 1 : smaller;
  return extent / cells;
}

ChannelTables MakeTint(int32_t color, int32_t alpha) { return ChannelTables::Blend(alpha * kOneOver255, color); }

CellQuantities::CellQuantities(const MovableFrame& frame)
    : cw(frame.cellWidth),
      ch(frame.cellHeight),
      X1(Trunc(frame.p * (cw - 1))),
      Y1(Trunc(frame.p * (ch - 1))),
      Xh(Trunc(frame.p * (cw - 1) * 0.5)),
      Yh(Trunc(frame.p * (ch - 1) * 0.5)),
      Xr(Trunc((1 - frame.p) * (cw - 1) * 0.5)),
      Yr(Trunc((1 - frame.p) * (ch - 1) * 0.5)),
      Wh((cw - 1) / 2),
      Hh((ch - 1) / 2),
      mx((cw - 1) * 0.5),
      my((ch - 1) * 0.5) {}

HRESULT VideoTransform::DrawMovObject(double Completeness, LONG Type, LONG Divisions, LONG Color,
                                      LONG Alpha) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    state_.CellWidth = CellSize(image.width, Divisions);
    state_.CellHeight = CellSize(image.height, Divisions);
    const MovableFamily family = FamilyOf(Type);
    if (family == MovableFamily::None) return S_OK;

    // Only a sliding pattern that draws reads pixels it has already written,
    // so only it needs the picture as it was in a scratch copy.
    std::optional<ScratchCopyScope> scratch;
    const uint8_t* source = image.pixels;
    if (IsSliding(family) && !(p < kNothingBelow) && !(p > kEverythingAbove)) {
      scratch.emplace(state_);
      if (!*scratch) return E_OUTOFMEMORY;
      source = scratch->data();
    }
    const ChannelTables tint = MakeTint(Color, Alpha);
    const MovableFrame frame{image, source, state_.CellWidth, state_.CellHeight, p, Type, &tint, state_.VectorUnitToUse()};
    DrawMovableObject(frame, family);
    return S_OK;
  });
}

}  // namespace vorlane
