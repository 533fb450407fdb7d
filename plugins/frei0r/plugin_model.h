// How a member of IVideoTransform becomes a frei0r plugin, read from the
// member table alone: which members are plugins, what each parameter is in
// frei0r's terms, and how a host's value turns into the member's argument.
//
// Rules, by each parameter's role in the table:
// - every operation (a method whose first parameter is its completeness) is
//   a plugin, except those taking a picture by byte pointer (DrawImagePtr,
//   the same operation as DrawImage); one taking an overlay array is a
//   two-input mixer;
// - the completeness is a DOUBLE in [0, 1], passed on as it stands;
// - a flag is a BOOL; a code a STRING holding the code; text and font are
//   STRINGs;
// - a colour is a COLOR; every other number (an alpha too) is a DOUBLE in
//   [0, 1] mapped linearly onto the parameter's range (times the frame's
//   width, height or smaller side where the range is measured in them),
//   rounded to nearest for an integer parameter;
// - a colour key (negative = none) gets a BOOL `use-color-key`, and every
//   plugin ends with the BOOL `use-alpha-as-mask`;
// - every parameter starts at the table's default (for a number, where the
//   default lies in its range; a colour key and the mask are off).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vorlane/members.h"

namespace vorlane::frei0r {

using automation::Extent;
using automation::Member;
using automation::MemberKind;
using automation::Param;
using automation::ParamHint;
using automation::ParamRole;
using automation::ParamType;

enum class PluginKind : uint8_t { None, Filter, Mixer };

constexpr bool HasParamOfType(const Member& m, ParamType type) {
  for (const Param& p : m.Params())
    if (p.type == type) return true;
  return false;
}

constexpr PluginKind KindOfPlugin(const Member& m) {
  if (!automation::IsOperation(m)) return PluginKind::None;
  if (HasParamOfType(m, ParamType::BytePointer)) return PluginKind::None;
  return HasParamOfType(m, ParamType::ArrayRef) ? PluginKind::Mixer : PluginKind::Filter;
}

// What one frei0r parameter of a plugin is.
enum class Role : uint8_t {
  Completeness,  // DOUBLE, the member's first argument
  Number,        // DOUBLE in [0, 1] mapped onto the hint's range
  Bool,          // BOOL
  Code,          // STRING holding a `Type` code
  Text,          // STRING, UTF-8
  Font,          // STRING, a font description
  Color,         // COLOR, as 0x00BBGGRR
  ColorKey,      // BOOL: whether the colour before it is a key; off passes -1
  AlphaAsMask,   // BOOL: input alpha in as the MaskByte, with UseMask set
};

// The role of member parameter `p` as the member table gives it; false for
// the overlay picture, which is the mixer's second input and no parameter.
constexpr bool RoleOf(const Param& p, Role& role) {
  switch (p.hint.role) {
    case ParamRole::Completeness: role = Role::Completeness; return true;
    case ParamRole::Number:
    case ParamRole::Alpha: role = Role::Number; return true;
    case ParamRole::Flag: role = Role::Bool; return true;
    case ParamRole::Color:
    case ParamRole::ColorKey: role = Role::Color; return true;
    case ParamRole::Code: role = Role::Code; return true;
    case ParamRole::Text: role = Role::Text; return true;
    case ParamRole::Font: role = Role::Font; return true;
    case ParamRole::Picture: return false;
  }
  return false;
}

constexpr size_t kMaxPluginParams = automation::kMaxParams + 2;

// One frei0r parameter: its role and the member parameter it feeds (the
// colour's position for ColorKey; none for AlphaAsMask).
struct PluginParam {
  Role role = Role::Number;
  size_t arg = 0;
};

struct PluginLayout {
  std::array<PluginParam, kMaxPluginParams> params{};
  size_t count = 0;
  size_t imageArg = automation::kMaxParams;  // the overlay's position, mixers only
};

constexpr PluginLayout LayoutOf(const Member& m) {
  PluginLayout layout;
  for (size_t i = 0; i < m.paramCount; ++i) {
    Role role{};
    if (!RoleOf(m.params[i], role)) {
      layout.imageArg = i;
      continue;
    }
    layout.params[layout.count++] = {role, i};
  }
  for (size_t i = 0; i < m.paramCount; ++i) {
    if (m.params[i].hint.role == ParamRole::ColorKey) layout.params[layout.count++] = {Role::ColorKey, i};
  }
  layout.params[layout.count++] = {Role::AlphaAsMask, 0};
  return layout;
}

// The plugin's name, as file, GStreamer element and MLT service know it.
constexpr size_t kMaxNameLength = 40;
struct PluginName {
  std::array<char, kMaxNameLength> text{};
  size_t size = 0;
  constexpr std::string_view View() const { return {text.data(), size}; }
};

constexpr PluginName NameOf(const Member& m) {
  PluginName n;
  for (const char c : std::string_view("vorlane-")) n.text[n.size++] = c;
  for (const char c : m.name) n.text[n.size++] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return n;
}

constexpr const Member* FindPlugin(std::string_view name) {
  for (const Member& m : automation::kMembers)
    if (m.name == name && KindOfPlugin(m) != PluginKind::None) return &m;
  return nullptr;
}

// The ends of a parameter's range on a picture of width × height.
struct Range {
  double low;
  double high;
};

constexpr double ExtentOf(Extent e, unsigned width, unsigned height) {
  switch (e) {
    case Extent::None: return 1;
    case Extent::Width: return width;
    case Extent::Height: return height;
    case Extent::Side: return width < height ? width : height;
  }
  return 1;
}

constexpr Range RangeOf(const ParamHint& hint, unsigned width, unsigned height) {
  const double e = ExtentOf(hint.extent, width, height);
  return {hint.low * e, hint.high * e};
}

// A slider value in [0, 1] on the range: low + v × (high − low).
constexpr double MapUnit(double v, Range r) { return r.low + v * (r.high - r.low); }

// The nearest 32-bit integer, halves away from zero, saturating; NaN is 0.
inline LONG NearestLong(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return static_cast<LONG>(r);
}

// A COLOR channel in [0, 1] as a byte, to nearest.
inline LONG ChannelByte(float c) { return NearestLong(static_cast<double>(c) * 255.0); }

// 0x00BBGGRR from red, green and blue in [0, 1].
inline LONG PackColor(float r, float g, float b) {
  return ChannelByte(r) | (ChannelByte(g) << 8) | (ChannelByte(b) << 16);
}

// "8100 (bottom edge), 8101 (top edge)" or "1100-1105 (wipes), ...".
inline std::string DescribeCodes(const ParamHint& hint) {
  std::string text;
  for (const automation::CodeRange& r : hint.codes) {
    if (!text.empty()) text += ", ";
    text += std::to_string(r.first);
    if (r.last != r.first) {
      text += '-';
      text += std::to_string(r.last);
    }
    if (!r.family.empty()) {
      text += " (";
      text += r.family;
      text += ')';
    }
  }
  return text;
}

}  // namespace vorlane::frei0r
