// The movable objects' patterns written out plainly from their rules, for
// reference implementations in tests: the block-order tables, the codes, the
// sliding and the coverage rules of one pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_numeric.h"

namespace vorlane::test {

// The block-order tables as the pattern list gives them: band rows 0 to 7
// from the bottom, each with block columns 0 to 7 from the left.
struct BlockTableText {
  int32_t type;
  const char* rows;
};
inline const BlockTableText kBlockTableText[] = {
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
inline std::vector<std::vector<int>> ParseBlockTable(int32_t type) {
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

inline const std::vector<std::vector<int>>& BlockTable(int32_t type) {
  static const std::vector<std::vector<std::vector<int>>> tables = [] {
    std::vector<std::vector<std::vector<int>>> all;
    for (int32_t t = 3100; t <= 3118; ++t) all.push_back(ParseBlockTable(t));
    return all;
  }();
  return tables[static_cast<size_t>(type - 3100)];
}

inline std::vector<int32_t> AllMovableTypes() {
  std::vector<int32_t> types;
  for (auto [first, last] : {std::pair{1100, 1105}, {1200, 1207}, {1300, 1307}, {1400, 1401}, {2100, 2103},
                             {2200, 2203}, {2300, 2301}, {3100, 3118}})
    for (int32_t t = first; t <= last; ++t) types.push_back(t);
  return types;
}

inline bool IsSlidingType(int32_t t) { return t >= 2100 && t <= 2301; }

struct Source {
  int64_t sx, sy;
  bool tinted;
};

// The sliding rules, tested in order; the coordinate not named keeps the
// pixel's own value.
inline Source RefSliding(int32_t Type, int64_t x, int64_t y, int64_t rx, int64_t ry, int64_t cw, int64_t ch,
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
inline bool RefCovered(int32_t Type, double p, int64_t rx, int64_t ry, int64_t cw, int64_t ch, int64_t X1, int64_t Y1,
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

// The cell size along one side of `extent` pixels for `Divisions`.
inline int32_t RefCellSize(int32_t extent, int32_t Divisions) {
  int32_t n = extent / 4;
  n = std::min(n, Divisions) < 1 ? 1 : std::min(n, Divisions);
  return extent / n;
}

// The quantities of one call, computed once from p and the cell size.
struct RefQuantities {
  int64_t cw, ch, X1, Y1, Xh, Yh, Xr, Yr, Wh, Hh;
};
inline RefQuantities RefCellQuantities(double p, int64_t cw, int64_t ch) {
  return {cw,
          ch,
          RefTrunc(p * (cw - 1)),
          RefTrunc(p * (ch - 1)),
          RefTrunc(p * (cw - 1) * 0.5),
          RefTrunc(p * (ch - 1) * 0.5),
          RefTrunc((1 - p) * (cw - 1) * 0.5),
          RefTrunc((1 - p) * (ch - 1) * 0.5),
          (cw - 1) / 2,
          (ch - 1) / 2};
}

}  // namespace vorlane::test
