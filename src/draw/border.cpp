// DrawBorder: a band of colour along one, two or all four edges of the
// picture, growing with Completeness.  Solid and gradient bands are drawn
// around the picture scaled down into the rest; a soft band is laid over the
// unscaled picture and fades from the colour into it.  Computed on the pixel
// bytes, without the drawing library.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/numeric.h"
#include "core/video_transform.h"
#include "draw/border_scale.h"
#include "draw/color_channels.h"
#include "draw/pixel_runs.h"
#include "vorlane/members.h"

namespace vorlane {

namespace {

// Type = 10000 + 100 × style + sides.
constexpr int32_t kBorderTypeBase = 10000;

enum class BorderStyle : int32_t {
  Solid = 1,  // every band pixel has the colour
  Soft = 2,   // the colour over the outer half, then a linear fade into the picture
  Light = 3,  // gradient from the colour toward the light shade
  Dark = 4,   // gradient from the colour toward the dark shade
};

enum class BorderSides : int32_t {
  All = 0,
  Left = 1,
  Top = 2,
  Right = 3,
  Bottom = 4,
  LeftAndRight = 5,
  TopAndBottom = 6,
};

// Which picture edges carry a band.  A Type outside the 28 border types has
// none, so its inner rectangle is the whole picture.
struct Edges {
  bool left = false, right = false, bottom = false, top = false;
};

struct BorderType {
  bool known = false;  // one of the 28 border types
  BorderStyle style = BorderStyle::Solid;
  Edges edges;
};

// The codes decoded below, 10000 + 100 × style (1 to 4) + sides (0 to 6),
// are the member table's runs in that order.
constexpr bool CodesAreTheTables() {
  const auto codes = automation::CodesOf("DrawBorder");
  if (codes.size() != 4) return false;
  for (int32_t style = 1; style <= 4; ++style) {
    const automation::CodeRange& run = codes[static_cast<size_t>(style - 1)];
    if (run.first != kBorderTypeBase + 100 * style || run.last != run.first + 6) return false;
  }
  return true;
}
static_assert(CodesAreTheTables(), "the borders decode exactly the member table's codes");

BorderType DecodeBorderType(int32_t type) {
  BorderType t;
  const int64_t rest = int64_t{type} - kBorderTypeBase;
  const int64_t style = rest / 100, sides = rest % 100;
  if (rest < 0 || style < 1 || style > 4 || sides > 6) return t;
  t.known = true;
  t.style = static_cast<BorderStyle>(style);
  switch (static_cast<BorderSides>(sides)) {
    case BorderSides::All: t.edges = {true, true, true, true}; break;
    case BorderSides::Left: t.edges.left = true; break;
    case BorderSides::Top: t.edges.top = true; break;
    case BorderSides::Right: t.edges.right = true; break;
    case BorderSides::Bottom: t.edges.bottom = true; break;
    case BorderSides::LeftAndRight: t.edges.left = t.edges.right = true; break;
    case BorderSides::TopAndBottom: t.edges.top = t.edges.bottom = true; break;
  }
  return t;
}

// The band's colour at each distance d = 0 .. b − 1 from the outer edge, for
// the solid and gradient styles: c + ((t − c) × d) / b per channel, t the
// light or dark shade, the product in integers and the division real.
std::vector<std::array<uint8_t, 3>> BandColours(BorderStyle style, const ColorChannels& colour,
                                                int32_t b) {
  std::vector<std::array<uint8_t, 3>> colours(static_cast<size_t>(b));
  for (int32_t d = 0; d < b; ++d)
    for (int k = 0; k < 3; ++k) {
      const int32_t c = colour.channel[k];
      if (style == BorderStyle::Solid) {
        colours[static_cast<size_t>(d)][k] = static_cast<uint8_t>(c);
        continue;
      }
      const int32_t shade = style == BorderStyle::Light ? ClampToByte(c + 128.0) : ClampToByte(c - 128.0);
      colours[static_cast<size_t>(d)][k] =
          ClampToByte(c + static_cast<double>(int64_t{shade - c} * d) / b);
    }
  return colours;
}

// The soft band at distance d: trunc(picture × f + c × (1 − f)), with f = 0 on
// the outer half of the band (d ≤ b/2) and (d − b/2) / (b/2) beyond it.
struct SoftBand {
  std::vector<double> f;                     // by distance
  std::vector<std::array<double, 3>> colour;  // c × (1 − f), by distance and channel

  SoftBand(const ColorChannels& c, int32_t b) : f(static_cast<size_t>(b)), colour(static_cast<size_t>(b)) {
    const double half = b * 0.5;
    for (int32_t d = 0; d < b; ++d) {
      const double fd = d > half ? (d - half) / half : 0.0;
      f[static_cast<size_t>(d)] = fd;
      for (int k = 0; k < 3; ++k) colour[static_cast<size_t>(d)][k] = c.channel[k] * (1 - fd);
    }
  }
};

// What the band pass writes at each distance, worked out before the picture
// is touched.
struct BandShades {
  std::vector<std::array<uint8_t, 3>> colours;  // solid and gradient styles
  std::optional<SoftBand> soft;                 // soft style

  BandShades(BorderStyle style, const ColorChannels& colour, int32_t b) {
    if (style == BorderStyle::Soft)
      soft.emplace(colour, b);
    else
      colours = BandColours(style, colour, b);
  }
};

// Writes every pixel outside `inner`.  Its distance d is counted from the
// outer edge of the band it lies in; in a corner where two bands meet, the
// smaller of the two, which splits the corner along the diagonal.
void DrawBand(const ImageView& image, const uint8_t* scratch, const Edges& edges, const BandShades& shades,
              int32_t b, const InnerRect& inner, VectorUnit form) {
  const std::vector<std::array<uint8_t, 3>>& bandColours = shades.colours;
  const std::optional<SoftBand>& soft = shades.soft;

  constexpr int64_t kNoBand = std::numeric_limits<int64_t>::max();
  const int64_t w = image.width, h = image.height;
  for (int64_t y = 0; y < h; ++y) {
    int64_t rowDistance = kNoBand;
    if (edges.bottom && y < b) rowDistance = y;
    if (edges.top && y > h - 1 - b) rowDistance = std::min(rowDistance, h - 1 - y);
    const size_t rowOffset = static_cast<size_t>(y * w) * kBytesPerPixel;
    auto draw = [&](int64_t x) {
      int64_t d = rowDistance;
      if (edges.left && x < b) d = std::min(d, x);
      if (edges.right && x > w - 1 - b) d = std::min(d, w - 1 - x);
      const size_t offset = rowOffset + static_cast<size_t>(x) * kBytesPerPixel;
      uint8_t* pixel = image.pixels + offset;
      const size_t di = static_cast<size_t>(d);
      if (soft) {
        const uint8_t* original = scratch + offset;
        const double f = soft->f[di];
        for (int k = 0; k < 3; ++k) pixel[k] = LowByte(Trunc64(original[k] * f + soft->colour[di][k]));
      } else {
        for (int k = 0; k < 3; ++k) pixel[k] = bandColours[di][k];
      }
    };
    if (rowDistance == kNoBand) {
      for (int64_t x = 0; x < inner.left; ++x) draw(x);
      for (int64_t x = int64_t{inner.right} + 1; x < w; ++x) draw(x);
    } else if (soft) {
      for (int64_t x = 0; x < w; ++x) draw(x);
    } else {
      // Columns nearer their own edge than the row is to its edge take
      // their own distance; every column between takes the row's, whose
      // colour is written as one run.
      const int64_t nearer = std::min<int64_t>(rowDistance, b);
      const int64_t first = edges.left ? nearer : 0, end = edges.right ? w - nearer : w;
      for (int64_t x = 0; x < first; ++x) draw(x);
      for (int64_t x = end; x < w; ++x) draw(x);
      const std::array<uint8_t, 3>& c = bandColours[static_cast<size_t>(rowDistance)];
      FillColourRun(image.pixels + rowOffset + static_cast<size_t>(first) * kBytesPerPixel,
                    uint32_t{c[kBlue]} | uint32_t{c[kGreen]} << 8 | uint32_t{c[kRed]} << 16, end - first, form);
    }
  }
}

}  // namespace

HRESULT VideoTransform::DrawBorder(double Completeness, LONG Color, LONG Size, LONG Type) {
  return Operate([&](const ImageView& image) -> HRESULT {
    const double p = ClampCompleteness(Completeness);
    const int32_t most = std::min(image.height / 2 - 1, image.width / 2 - 1);
    const int32_t size = std::clamp<int32_t>(Size, 0, most);
    const int32_t b = Trunc(size * p);
    if (b == 0) return S_OK;

    const BorderType type = DecodeBorderType(Type);
    const InnerRect inner{type.edges.left ? b : 0, type.edges.right ? image.width - 1 - b : image.width - 1,
                     type.edges.bottom ? b : 0, type.edges.top ? image.height - 1 - b : image.height - 1};
    const ColorChannels colour(Color);

    std::optional<BandShades> shades;
    if (type.known) shades.emplace(type.style, colour, b);

    ScratchCopyScope scratch(state_);
    if (!scratch) return E_OUTOFMEMORY;
    if (!(type.known && type.style == BorderStyle::Soft)) ScaleIntoInner(image, scratch.data(), inner, state_.VectorUnitToUse());
    if (shades) DrawBand(image, scratch.data(), type.edges, *shades, b, inner, state_.VectorUnitToUse());
    return S_OK;
  });
}

}  // namespace vorlane
