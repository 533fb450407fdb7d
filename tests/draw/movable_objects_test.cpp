// DrawMovObject: the cell grid, the 53 patterns of the eight families, the
// whole-picture tint and the thresholds at both ends of Completeness, checked
// against a literal reference and on hand-made cases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "address_space_cap.h"
#include "draw/movable_objects.h"
#include "draw/pixel_runs.h"
#include "../adjust/vector_units.h"
#include "reference_numeric.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// The block-order tables as the pattern list gives them: band rows 0 to 7
// from the bottom, each with block columns 0 to 7 from the left.
struct BlockTableText {
  int32_t type;
  const char* rows;
};
const BlockTableText kBlockTableText[] = {
    {3100, "0 1 2 3 4 5 6 7 | 27 28 29 30 31 32 33 8 | 26 47 48 49 50 51 34 9 | 25 46 59 60 61 52 35 10 | 24 45 58 63 62 53 36 11 | 23 44 57 56 55 54 37 12 | 22 43 42 41 40 39 38 13 | 21 20 19 18 17 16 15 14"},
    {3101, "42 43 44 45 46 47 48 49 | 41 20 21 22 23 24 25 50 | 40 19 6 7 8 9 26 51 | 39 18 5 0 1 10 27 52 | 38 17 4 3 2 11 28 53 | 37 16 15 14 13 12 29 54 | 36 35 34 33 32 31 30 55 | 63 62 61 60 59 58 57 56"},
    {3102, "7 15 23 31 39 47 55 63 | 63 55 47 39 31 23 15 7 | 7 15 23 31 39 47 55 63 | 63 55 47 39 31 23 15 7 | 7 15 23 31 39 47 55 63 | 63 55 47 39 31 23 15 7 | 7 15 23 31 39 47 55 63 | 63 55 47 39 31 23 15 7"},
    {3103, "35 55 19 59 35 55 19 59 | 47 23 63 31 47 23 63 31 | 27 51 39 11 27 51 39 11 | 43 15 7 3 43 15 7 3 | 35 55 19 59 35 55 19 59 | 47 23 63 31 47 23 63 31 | 27 51 39 11 27 51 39 11 | 43 15 7 3 43 15 7 3"},
    {3104, "9 6 5 3 64 63 60 58 | 10 8 4 2 62 59 57 55 | 13 12 7 1 61 56 54 53 | 15 14 11 0 48 49 50 51 | 16 17 19 26 36 45 46 47 | 18 20 22 29 34 39 42 44 | 21 23 27 30 32 37 40 43 | 24 25 28 31 33 35 38 41"},
    {3105, "60 61 63 3 5 6 9 12 | 57 59 62 2 4 8 11 13 | 55 56 58 1 7 10 15 16 | 54 53 52 0 14 17 18 19 | 51 50 48 34 24 22 20 21 | 49 46 43 37 31 27 25 23 | 47 44 41 38 35 32 28 26 | 45 42 40 39 36 33 30 29"},
    {3106, "0 54 48 13 61 5 51 45 | 24 29 4 33 44 25 9 20 | 43 63 37 55 17 30 40 56 | 21 14 23 10 27 12 2 32 | 38 53 34 47 1 62 46 8 | 59 7 57 22 39 18 36 41 | 15 42 16 60 11 50 31 19 | 49 28 3 35 58 26 6 52"},
    {3107, "31 35 39 44 49 53 58 63 | 27 31 35 39 44 49 53 58 | 21 27 31 35 39 44 49 53 | 17 21 27 31 35 39 44 49 | 13 17 21 27 31 35 39 44 | 9 13 17 21 27 31 35 39 | 4 9 13 17 21 27 31 35 | 0 4 9 13 17 21 27 31"},
    {3108, "63 59 53 49 44 39 35 31 | 59 53 49 44 39 35 31 27 | 53 49 44 39 35 31 27 21 | 49 44 39 35 31 27 21 17 | 44 39 35 31 27 21 17 13 | 39 35 31 27 21 17 13 9 | 35 31 27 21 17 13 9 4 | 31 27 21 17 13 9 4 0"},
    {3109, "31 27 21 17 13 9 4 0 | 35 31 27 21 17 13 9 4 | 39 35 31 27 21 17 13 9 | 44 39 35 31 27 21 17 13 | 49 44 39 35 31 27 21 17 | 53 49 44 39 35 31 27 21 | 59 53 49 44 39 35 31 27 | 63 59 53 49 44 39 35 31"},
    {3110, "0 4 8 13 17 21 26 30 | 4 8 13 17 21 26 30 34 | 8 13 17 21 26 30 34 39 | 13 17 21 26 30 34 39 43 | 17 21 26 30 34 39 43 48 | 21 26 30 34 39 43 48 52 | 26 30 34 39 43 48 52 57 | 30 34 39 43 48 52 57 63"},
    {3111, "0 15 16 31 32 47 48 63 | 1 14 17 30 33 46 49 62 | 2 13 18 29 34 45 50 61 | 3 12 19 28 35 44 51 60 | 4 11 20 27 36 43 52 59 | 5 10 21 26 37 42 53 58 | 6 9 22 25 38 41 54 57 | 7 8 23 24 39 40 55 56"},
    {3112, "63 48 47 32 31 16 15 0 | 62 49 46 33 30 17 14 1 | 61 50 45 34 29 18 13 2 | 60 51 44 35 28 19 12 3 | 59 52 43 36 27 20 11 4 | 58 53 42 37 26 21 10 5 | 57 54 41 38 25 22 9 6 | 56 55 40 39 24 23 8 7"},
    {3113, "63 62 61 60 59 58 57 56 | 48 49 50 51 52 53 54 55 | 47 46 45 44 43 42 41 40 | 32 33 34 35 36 37 38 39 | 31 30 29 28 27 26 25 24 | 16 17 18 19 20 21 22 23 | 15 14 13 12 11 10 9 8 | 0 1 2 3 4 5 6 7"},
    {3114, "0 1 2 3 4 5 6 7 | 15 14 13 12 11 10 9 8 | 16 17 18 19 20 21 22 23 | 31 30 29 28 27 26 25 24 | 32 33 34 35 36 37 38 39 | 47 46 45 44 43 42 41 40 | 48 49 50 51 52 53 54 55 | 63 62 61 60 59 58 57 56"},
    {3115, "0 36 8 44 16 52 24 60 | 32 4 40 12 48 20 56 28 | 1 37 9 45 17 53 25 61 | 33 5 41 13 49 21 57 29 | 2 38 10 46 18 54 26 62 | 34 6 42 14 50 22 58 30 | 3 39 11 47 19 55 27 63 | 35 7 43 15 51 23 59 31"},
    {3116, "60 24 52 16 44 8 36 0 | 28 56 20 48 12 40 4 32 | 61 25 53 17 45 9 37 1 | 29 57 21 49 13 41 5 33 | 62 26 54 18 46 10 38 2 | 30 58 22 50 14 42 6 34 | 63 27 55 19 47 11 39 3 | 31 59 23 51 15 43 7 35"},
    {3117, "60 28 61 29 62 30 63 31 | 24 56 25 57 26 58 27 59 | 52 20 53 21 54 22 55 23 | 16 48 17 49 18 50 19 51 | 44 12 45 13 46 14 47 15 | 8 40 9 41 10 42 11 43 | 36 4 37 5 38 6 39 7 | 0 32 1 33 2 34 3 35"},
    {3118, "0 32 1 33 2 34 3 35 | 36 4 37 5 38 6 39 7 | 8 40 9 41 10 42 11 43 | 44 12 45 13 46 14 47 15 | 16 48 17 49 18 50 19 51 | 52 20 53 21 54 22 55 23 | 24 56 25 57 26 58 27 59 | 60 28 61 29 62 30 63 31"},
};

// The table of `type` as [band row][block column].
std::vector<std::vector<int>> ParseBlockTable(int32_t type) {
  for (const BlockTableText& t : kBlockTableText) {
    if (t.type != type) continue;
    std::vector<std::vector<int>> table(1);
    std::istringstream in(t.rows);
    std::string word;
    while (in >> word) {
      if (word == "|")
        table.emplace_back();
      else
        table.back().push_back(std::stoi(word));
    }
    return table;
  }
  return {};
}

const std::vector<std::vector<int>>& BlockTable(int32_t type) {
  static const std::vector<std::vector<std::vector<int>>> tables = [] {
    std::vector<std::vector<std::vector<int>>> all;
    for (int32_t t = 3100; t <= 3118; ++t) all.push_back(ParseBlockTable(t));
    return all;
  }();
  return tables[static_cast<size_t>(type - 3100)];
}

std::vector<int32_t> AllMovableTypes() {
  std::vector<int32_t> types;
  for (auto [first, last] : {std::pair{1100, 1105}, {1200, 1207}, {1300, 1307}, {1400, 1401}, {2100, 2103},
                             {2200, 2203}, {2300, 2301}, {3100, 3118}})
    for (int32_t t = first; t <= last; ++t) types.push_back(t);
  return types;
}

bool IsSlidingType(int32_t t) { return t >= 2100 && t <= 2301; }

struct Source {
  int64_t sx, sy;
  bool tinted;
};

// The sliding rules, tested in order; the coordinate not named keeps the
// pixel's own value.
Source RefSliding(int32_t Type, int64_t x, int64_t y, int64_t rx, int64_t ry, int64_t cw, int64_t ch,
                  int64_t X1, int64_t Y1, int64_t Xh, int64_t Yh, int64_t Xr, int64_t Yr, int64_t Wh,
                  int64_t Hh) {
  switch (Type) {
    case 2100:
      if (ry <= Yh) return {x, y + Hh - Yh, true};
      if (ry <= Hh) return {x, y - Yh, false};
      if (ry < ch - 1 - Yh) return {x, y + Yh, false};
      return {x, y - Hh + Yh, true};
    case 2101:
      if (ry <= Yr) return {x, y + Hh - Yr, false};
      if (ry >= ch - 1 - Yr) return {x, y - Hh + Yr, false};
      if (ry > Hh) return {x, y + Yr, true};
      return {x, y - Yr, true};
    case 2102:
      if (rx <= Xh) return {x + Wh - Xh, y, true};
      if (rx <= Wh) return {x - Xh, y, false};
      if (rx < cw - 1 - Xh) return {x + Xh, y, false};
      return {x - Wh + Xh, y, true};
    case 2103:
      if (rx <= Xr) return {x + Wh - Xr, y, false};
      if (rx >= cw - 1 - Xr) return {x - Wh + Xr, y, false};
      if (rx > Wh) return {x + Xr, y, true};
      return {x - Xr, y, true};
    case 2200:
      if (rx <= X1) return {x - X1 + (cw - 1), y, true};
      return {x - X1, y, false};
    case 2201:
      if (rx >= cw - 1 - X1) return {x + X1 - (cw - 1), y, true};
      return {x + X1, y, false};
    case 2202:
      if (ry >= ch - 1 - Y1) return {x, y + Y1 - (ch - 1), true};
      return {x, y + Y1, false};
    case 2203:
      if (ry <= Y1) return {x, y - Y1 + (ch - 1), true};
      return {x, y - Y1, false};
    case 2300:
      return RefSliding(rx <= Wh ? 2203 : 2202, x, y, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh);
    case 2301:
      return RefSliding(ry <= Hh ? 2200 : 2201, x, y, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh);
  }
  return {x, y, false};
}

// The coverage rules, every threshold written out as in the pattern list.
bool RefCovered(int32_t Type, double p, int64_t rx, int64_t ry, int64_t cw, int64_t ch, int64_t X1, int64_t Y1,
                int64_t Xh, int64_t Yh, int64_t Xr, int64_t Yr) {
  const double mx = (cw - 1) * 0.5, my = (ch - 1) * 0.5;
  const double dx = rx - mx, dy = ry - my;
  switch (Type) {
    case 1100: return ry <= Yh || ry >= ch - 1 - Yh;
    case 1101: return Yr <= ry && ry <= ch - 1 - Yr;
    case 1102: return rx <= Xh || rx >= cw - 1 - Xh;
    case 1103: return Xr <= rx && rx <= cw - 1 - Xr;
    case 1104: return (rx <= X1 && ry <= Y1) || (rx >= cw - 1 - X1 && ry >= ch - 1 - Y1);
    case 1105: return (rx <= X1 && ry >= ch - 1 - Y1) || (rx >= cw - 1 - X1 && ry <= Y1);
    case 1200: return rx <= X1;
    case 1201: return rx >= cw - 1 - X1;
    case 1202: return ry >= ch - 1 - Y1;
    case 1203: return ry <= Y1;
    case 1204: return rx <= X1 && ry >= ch - 1 - Y1;
    case 1205: return rx <= X1 && ry <= Y1;
    case 1206: return rx >= cw - 1 - X1 && ry <= Y1;
    case 1207: return rx >= cw - 1 - X1 && ry >= ch - 1 - Y1;
    case 1300:
      return rx < p * cw * 0.5 || rx > (cw - 1) - p * cw * 0.5 || ry < p * ch * 0.5 || ry > (ch - 1) - p * ch * 0.5;
    case 1301:
      return mx - p * cw * 0.5 < rx && rx < mx + p * cw * 0.5 && my - p * ch * 0.5 < ry && ry < my + p * ch * 0.5;
    case 1302: return std::fabs(dx) + std::fabs(dy) > (1 - p) * (cw + ch) * 0.5;
    case 1303: return std::fabs(dx) + std::fabs(dy) < p * (cw + ch) * 0.5;
    case 1304: return dx * dx + dy * dy > (1 - p) * (cw * cw + ch * ch) * 0.25;
    case 1305: return dx * dx + dy * dy < p * (cw * cw + ch * ch) * 0.25;
    case 1306:
      return (ry <= p * (ch - 1) * 0.5 || ry >= (ch - 1) - p * (ch - 1) * 0.5) &&
             (rx <= p * (cw - 1) * 0.5 || rx >= (cw - 1) - p * (cw - 1) * 0.5);
    case 1307:
      return ((1 - p) * (ch - 1) * 0.5 <= ry && ry <= (ch - 1) - (1 - p) * (ch - 1) * 0.5) ||
             ((1 - p) * (cw - 1) * 0.5 <= rx && rx <= (cw - 1) - (1 - p) * (cw - 1) * 0.5);
    case 1400: return (rx < mx && ry < p * ch) || (rx >= mx && ry > (ch - 1) - p * ch);
    case 1401: return (ry < my && rx < p * cw) || (ry >= my && rx > (cw - 1) - p * cw);
  }
  if (Type >= 3100 && Type <= 3118) {
    int64_t column = RefTrunc(rx * 8.0 / (cw - 1)), row = RefTrunc(ry * 8.0 / (ch - 1));
    if (column > 7) column = 7;
    if (row > 7) row = 7;
    return BlockTable(Type)[row][column] < RefTrunc(p * 63);
  }
  return false;
}

struct RefResult {
  Picture picture;
  int32_t cellWidth, cellHeight;
};

// DrawMovObject step by step: the grid, the family's frame, every pixel.
RefResult ReferenceDrawMovObject(const Picture& in, double Completeness, int32_t Type, int32_t Divisions,
                                 int32_t Color, int32_t Alpha) {
  const int64_t W = in.width, H = in.height;
  const double p = RefClamp(Completeness);
  const Picture scratch = in;
  Picture out = in;
  int32_t nx = in.width / 4;
  nx = std::min(nx, Divisions) < 1 ? 1 : std::min(nx, Divisions);
  const int32_t cellWidth = in.width / nx;
  int32_t ny = in.height / 4;
  ny = std::min(ny, Divisions) < 1 ? 1 : std::min(ny, Divisions);
  const int32_t cellHeight = in.height / ny;
  RefResult result{out, cellWidth, cellHeight};

  const std::vector<int32_t> valid = AllMovableTypes();
  if (std::find(valid.begin(), valid.end(), Type) == valid.end()) return result;
  if (p < 0.001) return result;
  const double a = Alpha * 0.00392156862745098;
  const int colour[3] = {(Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF};  // blue, green, red
  auto tint = [&](uint8_t* target, const uint8_t* source) {
    for (int k = 0; k < 3; ++k) target[k] = RefLowByteOfTrunc(source[k] * (1 - a) + colour[k] * a);
  };
  if (p > 0.999) {
    const int64_t n = W * H * 4;
    for (int64_t i = 0; i < (n - 1) / 4 + 1; ++i) tint(&out.bytes[4 * i], &scratch.bytes[4 * i]);
    result.picture = out;
    return result;
  }
  const int64_t cw = cellWidth, ch = cellHeight;
  const int64_t X1 = RefTrunc(p * (cw - 1)), Y1 = RefTrunc(p * (ch - 1));
  const int64_t Xh = RefTrunc(p * (cw - 1) * 0.5), Yh = RefTrunc(p * (ch - 1) * 0.5);
  const int64_t Xr = RefTrunc((1 - p) * (cw - 1) * 0.5), Yr = RefTrunc((1 - p) * (ch - 1) * 0.5);
  const int64_t Wh = (cw - 1) / 2, Hh = (ch - 1) / 2;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      const int64_t rx = x % cw, ry = y % ch;
      uint8_t* target = out.At(static_cast<int32_t>(x), static_cast<int32_t>(y));
      if (!IsSlidingType(Type)) {
        if (RefCovered(Type, p, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr))
          tint(target, scratch.At(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        continue;
      }
      const Source s = RefSliding(Type, x, y, rx, ry, cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh);
      if (s.sx < 0 || s.sx >= W || s.sy < 0 || s.sy >= H) continue;
      const uint8_t* source = scratch.At(static_cast<int32_t>(s.sx), static_cast<int32_t>(s.sy));
      if (s.tinted)
        tint(target, source);
      else
        for (int k = 0; k < 3; ++k) target[k] = source[k];
    }
  result.picture = out;
  return result;
}

struct Outcome {
  HRESULT status;
  Picture picture;
  int32_t cellWidth, cellHeight;
};

Outcome RunMovObject(const Picture& in, double c, int32_t type, int32_t divisions, int32_t color, int32_t alpha,
                     bool useMask = false) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), in);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  Outcome o;
  o.status = object->DrawMovObject(c, type, divisions, color, alpha);
  o.picture = Fetch(object.get());
  o.cellWidth = Impl(object.get()).State().CellWidth;
  o.cellHeight = Impl(object.get()).State().CellHeight;
  EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
  return o;
}

TEST(DrawMovObject, MatchesReferenceOnRandomPicturesAndArguments) {
  std::mt19937 rng(5505);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {4, 4}, {5, 7}, {17, 9}, {9, 64}, {64, 3}, {33, 20}, {200, 150}};
  std::vector<int32_t> types = AllMovableTypes();
  for (int32_t t : {0, -1, 1106, 1208, 1099, 2104, 2204, 2302, 3119, kMax32, kMin32}) types.push_back(t);
  const double edges[] = {0.0009999, 0.001, 0.999, 0.9990001, 1, 0, -4, 9, std::nan("")};
  const int32_t divisions[] = {1, 2, 3, 5, 7, 0, -3, 1000, kMax32, kMin32};
  const int32_t alphas[] = {255, 0, 128, 64, -300, 1000, kMax32, kMin32};
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    const int rounds = w * h > 10000 ? 1 : 8;
    for (int32_t type : types)
      for (int round = 0; round < rounds; ++round) {
        const Picture picture = RandomPicture(w, h, rng());
        std::uniform_real_distribution<double> inside(0.001, 0.999);
        const double c = rng() % 4 == 0 ? edges[rng() % std::size(edges)] : inside(rng);
        const int32_t div = rng() % 3 == 0 ? divisions[rng() % std::size(divisions)]
                                           : 1 + static_cast<int32_t>(rng() % 6);
        const int32_t alpha = alphas[rng() % std::size(alphas)];
        const int32_t color = static_cast<int32_t>(rng());
        const RefResult want = ReferenceDrawMovObject(picture, c, type, div, color, alpha);
        const Outcome got = RunMovObject(picture, c, type, div, color, alpha, round % 2 == 1);
        EXPECT_EQ(got.status, S_OK);
        EXPECT_PICTURE_EQ(got.picture, want.picture)
            << w << "x" << h << " type " << type << " c " << c << " divisions " << div << " alpha " << alpha
            << " color " << color;
        EXPECT_EQ(got.cellWidth, want.cellWidth);
        EXPECT_EQ(got.cellHeight, want.cellHeight);
      }
  }
}

// The renderers in every vector form against the plain form, on random
// pictures of odd sizes with random MaskBytes (which every form must keep),
// so the plain form is checked on a processor that has more.  The sliding
// families read a copy, as the operation gives them.
TEST(DrawMovObject, EveryVectorFormGivesThePlainFormsBytes) {
  std::mt19937 rng(5506);
  const int32_t sizes[][2] = {{2, 2}, {3, 5}, {17, 9}, {61, 33}, {9, 64}, {203, 151}};
  std::vector<int32_t> types = AllMovableTypes();
  const double edges[] = {0.001, 0.5, 0.999, 1, std::nan("")};
  for (const auto& size : sizes)
    for (int32_t type : types)
      for (int round = 0; round < 2; ++round) {
        const Picture picture = RandomPictureWithMask(size[0], size[1], rng(), 0.3);
        std::uniform_real_distribution<double> inside(0.001, 0.999);
        const double c = rng() % 4 == 0 ? edges[rng() % std::size(edges)] : inside(rng);
        const int32_t divisions = 1 + static_cast<int32_t>(rng() % 7);
        const ChannelTables tint = MakeTint(static_cast<int32_t>(rng()), static_cast<int32_t>(rng() % 300) - 20);
        const MovableFamily family = FamilyOf(type);
        auto render = [&](VectorUnit form) {
          Picture out = picture;
          const ImageView image{out.bytes.data(), out.width, out.height, false};
          const MovableFrame frame{image, IsSliding(family) ? picture.bytes.data() : out.bytes.data(),
                                   CellSize(out.width, divisions), CellSize(out.height, divisions), c, type, &tint,
                                   form};
          DrawMovableObject(frame, family);
          return out;
        };
        const Picture plain = render(VectorUnit::Plain);
        for (VectorUnit form : VectorUnitsHere())
          EXPECT_PICTURE_EQ(render(form), plain) << Name(form) << " " << size[0] << "x" << size[1] << " type "
                                                 << type << " c " << c << " divisions " << divisions;
      }
}

// Every pixel's colour tinted fully (Alpha 255) with red.
Picture AllRed(Picture p) {
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) p.At(x, y)[0] = 0, p.At(x, y)[1] = 0, p.At(x, y)[2] = 255;
  return p;
}

TEST(DrawMovObject, NothingBelowOneThousandthEverythingAboveTheLast) {
  const Picture picture = RandomPicture(23, 17, 4);
  for (int32_t type : AllMovableTypes()) {
    for (double c : {0.0, 0.0009999, -1.0})
      EXPECT_PICTURE_EQ(RunMovObject(picture, c, type, 2, 0xFF, 255).picture, picture) << type << " " << c;
    for (double c : {1.0, 0.9990001, 5.0})
      EXPECT_PICTURE_EQ(RunMovObject(picture, c, type, 2, 0xFF, 255).picture, AllRed(picture)) << type << " " << c;
  }
  // Types outside the eight families draw nothing, not even at 1.
  for (int32_t type : {0, 1106, 2104, 3119, 1099, 4000})
    for (double c : {0.5, 1.0}) {
      const Outcome o = RunMovObject(picture, c, type, 2, 0xFF, 255);
      EXPECT_EQ(o.status, S_OK);
      EXPECT_PICTURE_EQ(o.picture, picture) << type;
    }
}

TEST(DrawMovObject, CellGrid) {
  struct Case {
    int32_t w, h, divisions, cellWidth, cellHeight;
  } cases[] = {
      {2, 2, 5, 2, 2},     {10, 10, 3, 5, 5},    {3, 3, 3, 3, 3},        {10, 40, 3, 5, 13},
      {100, 10, 1, 100, 10}, {100, 10, 0, 100, 10}, {100, 10, -7, 100, 10}, {100, 12, 1000, 4, 4},
      {101, 12, kMax32, 4, 4}, {100, 12, kMin32, 100, 12}, {17, 9, 4, 4, 4},
  };
  for (const Case& k : cases) {
    const Outcome o = RunMovObject(RandomPicture(k.w, k.h, 1), 0.5, 1200, k.divisions, 0, 255);
    EXPECT_EQ(o.cellWidth, k.cellWidth) << k.w << "x" << k.h << " divisions " << k.divisions;
    EXPECT_EQ(o.cellHeight, k.cellHeight) << k.w << "x" << k.h << " divisions " << k.divisions;
  }
}

TEST(DrawMovObject, HandWorkedPatterns) {
  // 2 x 2, 1200 at 0.5: one cell, X1 = 0, only column 0 is tinted.
  {
    const Picture picture = RandomPicture(2, 2, 7);
    Picture want = picture;
    for (int32_t y = 0; y < 2; ++y) want.At(0, y)[0] = want.At(0, y)[1] = 0, want.At(0, y)[2] = 255;
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 1200, 9, 0xFF, 255).picture, want);
  }
  // 100 x 10, 1200 at 0.5 with red at full opacity: columns 0 to 49 red.
  {
    const Picture picture = RandomPicture(100, 10, 8);
    Picture want = picture;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 50; ++x) want.At(x, y)[0] = want.At(x, y)[1] = 0, want.At(x, y)[2] = 255;
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 1200, 1, 255, 255).picture, want);
  }
  // 2200 with Alpha 0 on 10 wide: c0..c9 becomes c5 c6 c7 c8 c9 c1 c2 c3 c4 c5.
  {
    const Picture picture = RandomPicture(10, 3, 9);
    Picture want = picture;
    const int from[10] = {5, 6, 7, 8, 9, 1, 2, 3, 4, 5};
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 10; ++x)
        for (int k = 0; k < 3; ++k) want.At(x, y)[k] = picture.At(from[x], y)[k];
    EXPECT_PICTURE_EQ(RunMovObject(picture, 0.5, 2200, 1, 0xFFFFFF, 0).picture, want);
  }
  // Alpha 0 changes nothing under the coverage families.
  {
    const Picture picture = RandomPicture(12, 12, 10);
    for (int32_t type : {1100, 1203, 1305, 1401, 3106})
      EXPECT_PICTURE_EQ(RunMovObject(picture, 0.6, type, 2, 0xFFFFFF, 0).picture, picture) << type;
  }
  // 1305 at 0.5 on 21 x 21: exactly the pixels with (rx − 10)² + (ry − 10)² < 110.25.
  {
    const Picture picture(21, 21, 0);
    const Picture got = RunMovObject(picture, 0.5, 1305, 1, 0xFFFFFF, 255).picture;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 21; ++x) {
        const bool inside = (x - 10) * (x - 10) + (y - 10) * (y - 10) < 110.25;
        ASSERT_EQ(got.At(x, y)[0], inside ? 255 : 0) << x << "," << y;
        ASSERT_EQ(got.At(x, y)[3], 0);
      }
  }
}

TEST(DrawMovObject, BlockThresholds) {
  const Picture picture(64, 64, 0);
  auto tinted = [&](double c, int32_t type) {
    const Picture got = RunMovObject(picture, c, type, 1, 0xFFFFFF, 255).picture;
    int count = 0;
    for (size_t i = 0; i < got.bytes.size(); i += 4) count += got.bytes[i] == 255;
    return count;
  };
  const double justBelow = std::nextafter(1.0 / 63, 0.0);
  for (int32_t type = 3100; type <= 3118; ++type) EXPECT_EQ(tinted(justBelow, type), 0) << type;
  // Values 0 to 61 are reached at 0.999; 3104's blocks of 62, 63 and 64
  // (8 × 8 pixels each in a 64 × 64 cell) wait for the whole-picture tint.
  EXPECT_EQ(tinted(0.999, 3104), 64 * 64 - 3 * 8 * 8);
  EXPECT_EQ(tinted(0.999, 3100), 64 * 64 - 2 * 8 * 8);
  EXPECT_EQ(tinted(0.9991, 3104), 64 * 64);
  // At 1/63 exactly the threshold is 1: only the blocks of value 0.
  EXPECT_EQ(tinted(1.0 / 63 + 1e-12, 3100), 8 * 8);
  EXPECT_EQ(tinted(1.0 / 63 + 1e-12, 3102), 0) << "3102 has no 0";
}

// Every block of every pattern, at every threshold from 1 to 62: a 64 × 64
// cell has blocks of 8 × 8 pixels, and block (row r, column c) is tinted
// exactly when its value is below the threshold.
TEST(DrawMovObject, BlockOrdersAtEveryThreshold) {
  const Picture picture(64, 64, 0);
  ComPtr<IVideoTransform> object = NewTransform();
  for (int32_t type = 3100; type <= 3118; ++type) {
    const auto& table = BlockTable(type);
    for (int threshold = 1; threshold <= 62; ++threshold) {
      Load(object.get(), picture);
      ASSERT_EQ(object->DrawMovObject((threshold + 0.5) / 63, type, 1, 0xFFFFFF, 255), S_OK);
      const Picture got = Fetch(object.get());
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          ASSERT_EQ(got.At(c * 8 + 4, r * 8 + 4)[1], table[r][c] < threshold ? 255 : 0)
              << type << " threshold " << threshold << " block row " << r << " column " << c;
    }
  }
}

TEST(DrawMovObject, BlockTablesAsListed) {
  for (int32_t type = 3100; type <= 3118; ++type) {
    const auto table = BlockTable(type);
    ASSERT_EQ(table.size(), 8u) << type;
    std::vector<int> values;
    for (const auto& row : table) {
      ASSERT_EQ(row.size(), 8u) << type;
      values.insert(values.end(), row.begin(), row.end());
    }
    std::sort(values.begin(), values.end());
    const bool ordering = type <= 3101 || (type >= 3104 && type <= 3106) || type >= 3111;
    if (!ordering) continue;
    // The orders visit every block once: 0 to 63, except 3104, which has 64
    // in place of 52.
    for (int i = 0; i < 64; ++i) {
      const int want = type == 3104 && i >= 52 ? i + 1 : i;
      ASSERT_EQ(values[i], want) << type;
    }
  }
}

// On a picture 50,000 pixels wide in one cell, cw² + ch² passes 2^31; the
// circles must still be circles.
TEST(DrawMovObject, CirclesOnAWideCell) {
  const Picture picture = RandomPicture(50000, 2, 11);
  for (int32_t type : {1304, 1305}) {
    const Outcome got = RunMovObject(picture, 0.5, type, 1, 0xFF, 255);
    EXPECT_PICTURE_EQ(got.picture, ReferenceDrawMovObject(picture, 0.5, type, 1, 0xFF, 255).picture) << type;
    // The opening circle at 0.5 reaches about 0.35 × 50,000 from the centre.
    const bool centreRed = got.picture.At(25000, 0)[2] == 255 && got.picture.At(25000, 0)[0] == 0;
    EXPECT_EQ(centreRed, type == 1305) << type;
  }
}

TEST(DrawMovObject, NoPicture) {
  ComPtr<IVideoTransform> object = NewTransform();
  EXPECT_EQ(object->DrawMovObject(0.5, 1200, 1, 0, 255), S_FALSE);
  EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
}

// Without memory for the scratch copy, a sliding pattern and a border fail
// with E_OUTOFMEMORY before touching the picture: the claimed 20000 x 20000
// picture lies over a 64-byte block, so any read of it would crash.
TEST(DrawMovObjectDeathTest, ScratchCopyFailureLeavesThePicture) {
  for (int call = 0; call < 2; ++call) {
    EXPECT_EXIT(
        {
          ComPtr<IVideoTransform> object = NewTransform();
          std::vector<uint8_t> block(64, 7);
          SAFEARRAY* huge = ClaimedPicture(block, 20000, 20000);
          if (object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(huge)) != S_OK) std::exit(2);
          CapAddressSpace(256u << 20);
          const HRESULT hr = call == 0 ? object->DrawMovObject(0.5, 2200, 4, 0xFF, 255)
                                       : object->DrawBorder(0.5, 0xFF, 100, 10100);
          const bool untouched = std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 7; });
          std::exit(hr == E_OUTOFMEMORY && untouched && Impl(object.get()).State().ScratchCopy == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (call == 0 ? "DrawMovObject" : "DrawBorder");
  }
}

}  // namespace
}  // namespace vorlane::test
