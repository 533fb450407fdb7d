// The DispatchTable: every entry of IVideoTransform's interface table after
// IUnknown and IDispatch, in that order, with its DISPID, kind, parameters,
// help string and a typed thunk that calls the method.
//
// This table is the one list of the interface's members.  GetIDsOfNames and
// Invoke, the type library stored in the module, and the hosts (the command
// line, the Python wrapper, the video plugins) are all derived from it; nobody
// types the list again.  Parameter types are not written here either: they are
// read from the method's own C++ signature, so the table cannot disagree with
// the interface.
//
// The interface has 48 members.  `UseMask` is one member with two entries (a
// property get and a property put), so the table has 49 entries and the name
// table of GetIDsOfNames 50 names ("UseMask", "get_UseMask", "put_UseMask" and
// the 47 method names).
//
// The header is self-contained and constexpr, so a host can include it
// without linking anything of the component's internals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "vorlane/vorlane.h"

namespace vorlane::automation {

// What a parameter is, read from the method's C++ parameter type.
enum class ParamType : uint8_t {
  Double,       // double: VT_R8
  Long,         // LONG: VT_I4
  Bool,         // VARIANT_BOOL: VT_BOOL
  String,       // BSTR: VT_BSTR
  Font,         // IFontDisp*: the standard font object, VT_DISPATCH
  ArrayRef,     // SAFEARRAY(unsigned char)*: VT_BYREF|VT_ARRAY|VT_UI1
  BytePointer,  // unsigned char*: VT_BYREF|VT_UI1
  BoolOut,      // VARIANT_BOOL* [out, retval]: only the UseMask get
};

enum class MemberKind : uint8_t { PropertyGet, PropertyPut, Method };

// Parameter direction flags, as the type library records them.
enum ParamFlag : uint8_t { kIn = 1, kOut = 2, kRetval = 8 };

// A run of valid `Type` codes, first to last inclusive, and what the codes of
// the run have in common (a family of patterns, a style, an edge), for hosts
// that show the codes to people.
struct CodeRange {
  int32_t first;
  int32_t last;
  std::string_view family{};
};

// What a range is measured in: plain units, or multiples of the picture's
// width, height or smaller side (coordinates, shifts and sizes that only make
// sense relative to the frame).
enum class Extent : uint8_t { None, Width, Height, Side };

// What a host needs beyond the type to offer a parameter to a user: the range
// in which the argument does something (a slider's ends; values outside are
// clamped by the operation or wrap), and for `Type` parameters the codes that
// select a variant.  `HasRange()` is false where no useful range is stated.
// With an `extent`, the range is low × extent to high × extent of the picture
// the call works on.
struct ParamHint {
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = std::numeric_limits<double>::quiet_NaN();
  std::span<const CodeRange> codes{};
  Extent extent = Extent::None;
  constexpr bool HasRange() const { return low == low && high == high; }
};

struct Param {
  std::string_view name;  // empty for the unnamed value of the UseMask put
  ParamType type = ParamType::Double;
  uint8_t flags = kIn;
  ParamHint hint{};
};

// Each entry's thunk receives the object and the converted arguments, first
// parameter first, each a variant holding the parameter's wanted VARTYPE (for
// an array reference also a by-value array, whose field address is passed).
using Thunk = HRESULT (*)(IVideoTransform* object, VARIANT* const* values);

constexpr size_t kMaxParams = 8;

struct Member {
  std::string_view name;
  DISPID dispid = 0;
  MemberKind kind = MemberKind::Method;
  std::array<Param, kMaxParams> params{};
  size_t paramCount = 0;
  std::string_view help;
  Thunk thunk = nullptr;

  constexpr std::span<const Param> Params() const { return {params.data(), paramCount}; }
};

// The VARTYPE an argument must have, or is brought to, for a parameter type.
constexpr VARTYPE WantedType(ParamType type) {
  switch (type) {
    case ParamType::Double: return VT_R8;
    case ParamType::Long: return VT_I4;
    case ParamType::Bool: return VT_BOOL;
    case ParamType::String: return VT_BSTR;
    case ParamType::Font: return VT_DISPATCH;
    case ParamType::ArrayRef: return VT_BYREF | VT_ARRAY | VT_UI1;
    case ParamType::BytePointer: return VT_BYREF | VT_UI1;
    case ParamType::BoolOut: return VT_BYREF | VT_BOOL;
  }
  return VT_EMPTY;
}

// The type's name as the interface declares it, for listings and messages.
constexpr std::string_view TypeName(ParamType type) {
  switch (type) {
    case ParamType::Double: return "double";
    case ParamType::Long: return "long";
    case ParamType::Bool: return "VARIANT_BOOL";
    case ParamType::String: return "BSTR";
    case ParamType::Font: return "IFontDisp*";
    case ParamType::ArrayRef: return "SAFEARRAY(unsigned char)*";
    case ParamType::BytePointer: return "unsigned char*";
    case ParamType::BoolOut: return "VARIANT_BOOL*";
  }
  return "";
}

namespace detail {

template <class T> struct TypeOf;
template <> struct TypeOf<double> { static constexpr ParamType value = ParamType::Double; };
template <> struct TypeOf<LONG> { static constexpr ParamType value = ParamType::Long; };
template <> struct TypeOf<VARIANT_BOOL> { static constexpr ParamType value = ParamType::Bool; };
template <> struct TypeOf<BSTR> { static constexpr ParamType value = ParamType::String; };
template <> struct TypeOf<IFontDisp*> { static constexpr ParamType value = ParamType::Font; };
template <> struct TypeOf<SAFEARRAY**> { static constexpr ParamType value = ParamType::ArrayRef; };
template <> struct TypeOf<unsigned char*> { static constexpr ParamType value = ParamType::BytePointer; };
template <> struct TypeOf<VARIANT_BOOL*> { static constexpr ParamType value = ParamType::BoolOut; };

// The value a method receives from a converted argument.
template <class T> T ArgValue(VARIANT* v);
template <> inline double ArgValue<double>(VARIANT* v) { return v->dblVal; }
template <> inline LONG ArgValue<LONG>(VARIANT* v) { return v->lVal; }
template <> inline VARIANT_BOOL ArgValue<VARIANT_BOOL>(VARIANT* v) { return v->boolVal; }
template <> inline BSTR ArgValue<BSTR>(VARIANT* v) { return v->bstrVal; }
// IFontDisp adds nothing to IDispatch: the object pointer is handed on as is,
// whatever object it is (the method asks it for IFont).  Not a static_cast: a
// host's object need not be a font, and a checked downcast would claim it is.
template <> inline IFontDisp* ArgValue<IFontDisp*>(VARIANT* v) {
  return reinterpret_cast<IFontDisp*>(v->pdispVal);
}
// A reference to an array variable is handed on; for an array held by value
// (an array of variants accepted unchanged) the address of the variant's own
// array field is, never the array pointer read as a pointer to a pointer.
template <> inline SAFEARRAY** ArgValue<SAFEARRAY**>(VARIANT* v) {
  return (v->vt & VT_BYREF) ? v->pparray : &v->parray;
}
template <> inline unsigned char* ArgValue<unsigned char*>(VARIANT* v) { return v->pbVal; }
template <> inline VARIANT_BOOL* ArgValue<VARIANT_BOOL*>(VARIANT* v) { return &v->boolVal; }

template <auto Method> struct MethodTraits;
template <class... Args, HRESULT (IVideoTransform::*Method)(Args...)>
struct MethodTraits<Method> {
  static constexpr size_t arity = sizeof...(Args);
  static constexpr std::array<ParamType, sizeof...(Args)> types{TypeOf<Args>::value...};

  static HRESULT Call(IVideoTransform* object, VARIANT* const* values) {
    return Unpack(object, values, std::index_sequence_for<Args...>{});
  }
  template <size_t... I>
  static HRESULT Unpack(IVideoTransform* object, VARIANT* const* values, std::index_sequence<I...>) {
    return (object->*Method)(ArgValue<Args>(values[I])...);
  }
};

// A parameter as the table writes it: its name, and where it matters its
// direction and its hint; the type comes from the signature.
struct ParamEntry {
  std::string_view name;
  ParamHint hint{};
  uint8_t flags = kIn;
  constexpr ParamEntry(std::string_view n) : name(n) {}  // NOLINT: the plain form
  constexpr ParamEntry(std::string_view n, ParamHint h) : name(n), hint(h) {}
  constexpr ParamEntry(std::string_view n, uint8_t f) : name(n), flags(f) {}
};

// Fails the build when the names given do not match the method's arity.
inline void ParameterNamesDoNotMatchTheMethod() {}

template <auto Method>
constexpr Member Entry(std::string_view name, DISPID dispid, MemberKind kind,
                       std::initializer_list<ParamEntry> params, std::string_view help) {
  using Traits = MethodTraits<Method>;
  if (params.size() != Traits::arity || Traits::arity > kMaxParams)
    ParameterNamesDoNotMatchTheMethod();
  Member m;
  m.name = name;
  m.dispid = dispid;
  m.kind = kind;
  m.help = help;
  m.paramCount = Traits::arity;
  size_t i = 0;
  for (const ParamEntry& given : params) {
    m.params[i] = Param{given.name, Traits::types[i], given.flags, given.hint};
    ++i;
  }
  m.thunk = &Traits::Call;
  return m;
}

// Hints shared by many parameters.
inline constexpr ParamHint kCompleteness{0.0, 1.0};
inline constexpr ParamHint kAlpha{0.0, 255.0};
inline constexpr ParamHint kColor{0.0, 16777215.0};  // 0x00BBGGRR
// The colour key of DrawImage: a negative value means no key.
inline constexpr ParamHint kColorKey{-1.0, 16777215.0};
// Picture coordinates (0 = left or top edge, 1 = right or bottom edge).
inline constexpr ParamHint kX{0.0, 1.0, {}, Extent::Width};
inline constexpr ParamHint kY{0.0, 1.0, {}, Extent::Height};
// Offsets of up to a whole picture either way.
inline constexpr ParamHint kOffsetX{-1.0, 1.0, {}, Extent::Width};
inline constexpr ParamHint kOffsetY{-1.0, 1.0, {}, Extent::Height};
// A pen width in pixels.
inline constexpr ParamHint kPen{0.0, 100.0};
// The window radius of the rank filters, clamped by them to [1, 255].
inline constexpr ParamHint kRadius{1.0, 255.0};

inline constexpr CodeRange kMirrorTypes[] = {
    {8100, 8100, "bottom edge"}, {8101, 8101, "top edge"},
    {8102, 8102, "left edge"}, {8103, 8103, "right edge"}};
// Thousands: the direction; hundreds: the timing; units: the placement
// (bottom, middle, top across; left, centre, right upwards).
inline constexpr CodeRange kCreditsTypes[] = {
    {5100, 5102, "right to left, plain travel"},
    {5200, 5202, "right to left, in - pause - out"},
    {5300, 5302, "right to left, travel to the middle"},
    {5400, 5402, "right to left, in - pause - fade out"},
    {5500, 5502, "right to left, fade in - pause - out"},
    {6100, 6102, "bottom to top, plain travel"},
    {6200, 6202, "bottom to top, in - pause - out"},
    {6300, 6302, "bottom to top, travel to the middle"},
    {6400, 6402, "bottom to top, in - pause - fade out"},
    {6500, 6502, "bottom to top, fade in - pause - out"}};
// Hundreds: the style; units: the sides (all four, left, top, right, bottom,
// left and right, top and bottom).
inline constexpr CodeRange kBorderTypes[] = {
    {10100, 10106, "solid, the picture scaled inside"},
    {10200, 10206, "soft edge over the picture"},
    {10300, 10306, "gradient toward the light shade, the picture scaled inside"},
    {10400, 10406, "gradient toward the dark shade, the picture scaled inside"}};
inline constexpr CodeRange kMovObjectTypes[] = {
    {1100, 1105, "bands or corner boxes growing from two opposite sides"},
    {1200, 1207, "wipe from one side or one corner"},
    {1300, 1307, "shapes centred in the cell: frame, box, diamond, circle, corners, cross"},
    {1400, 1401, "the two halves of the cell filled from opposite ends"},
    {2100, 2103, "each half of the cell scrolls towards or away from the centre line, with wrap-around"},
    {2200, 2203, "the whole cell scrolls with wrap-around"},
    {2300, 2301, "the two halves of the cell scroll in opposite directions, with wrap-around"},
    {3100, 3118, "the cell's 8 x 8 blocks are tinted one after another in a fixed order"}};

constexpr ParamHint Codes(std::span<const CodeRange> codes) {
  ParamHint h;
  h.low = codes.front().first;
  h.high = codes.back().last;
  h.codes = codes;
  return h;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The table, in interface-table order.

namespace table_detail {
using detail::Codes;
using detail::Entry;
using detail::kAlpha;
using detail::kColor;
using detail::kColorKey;
using detail::kCompleteness;
using detail::kOffsetX;
using detail::kOffsetY;
using detail::kPen;
using detail::kRadius;
using detail::kX;
using detail::kY;
using I = IVideoTransform;
constexpr MemberKind kGet = MemberKind::PropertyGet;
constexpr MemberKind kPut = MemberKind::PropertyPut;
constexpr MemberKind kMethod = MemberKind::Method;
constexpr std::string_view kMaskHelp =
    "Gets or sets flag which controls whether to use mask in transforms.";

inline constexpr std::array kMembers = {
    Entry<&I::get_UseMask>("UseMask", 0, kGet, {{"Mask", uint8_t{kOut | kRetval}}}, kMaskHelp),
    Entry<&I::put_UseMask>("UseMask", 0, kPut, {{""}}, kMaskHelp),
    Entry<&I::SetSafeArray>("SetSafeArray", 1, kMethod, {{"Array"}}, "Sets image to modify."),
    // The byte pointers of SetSafeArrayPtr and DrawImagePtr are the address of
    // the host's array descriptor, which the methods trust.
    Entry<&I::SetSafeArrayPtr>("SetSafeArrayPtr", 2, kMethod, {{"SafeArray"}},
                               "Sets image to modify."),
    Entry<&I::GetSafeArray>("GetSafeArray", 3, kMethod, {{"Array", uint8_t{kOut}}},
                            "Gets image to modify."),

    Entry<&I::AdjustBrightness>("AdjustBrightness", 101, kMethod,
                                {{"Completeness", kCompleteness}, {"Level", {-255, 255}}},
                                "Apply brightness adjustment."),
    Entry<&I::AdjustBrightnessEx>("AdjustBrightnessEx", 102, kMethod,
                                  {{"Completeness", kCompleteness}, {"LevelR", {-255, 255}},
                                   {"LevelG", {-255, 255}}, {"LevelB", {-255, 255}}},
                                  "Apply advanced brightness adjustment."),
    Entry<&I::AdjustContrast>("AdjustContrast", 103, kMethod,
                              {{"Completeness", kCompleteness}, {"Level", {-100, 100}}},
                              "Apply contrast adjustment."),
    Entry<&I::AdjustGamma>("AdjustGamma", 104, kMethod,
                           {{"Completeness", kCompleteness}, {"Level", {-100, 100}}},
                           "Apply gamma adjustment."),
    Entry<&I::AdjustEqualize>("AdjustEqualize", 105, kMethod, {{"Completeness", kCompleteness}},
                              "Apply equalize adjustment."),
    Entry<&I::AdjustGrayscale>("AdjustGrayscale", 106, kMethod,
                               {{"Completeness", kCompleteness}, {"Desaturate"}},
                               "Apply grayscaling adjustment."),
    Entry<&I::AdjustInvert>("AdjustInvert", 107, kMethod, {{"Completeness", kCompleteness}},
                            "Apply color inversion adjustment."),
    Entry<&I::AdjustAutocontrast>("AdjustAutocontrast", 108, kMethod,
                                  {{"Completeness", kCompleteness}},
                                  "Apply autocontrasting adjustment."),
    Entry<&I::AdjustAutolevels>("AdjustAutolevels", 109, kMethod, {{"Completeness", kCompleteness}},
                                "Apply autolevelling adjustment."),
    Entry<&I::AdjustHue>("AdjustHue", 110, kMethod,
                         {{"Completeness", kCompleteness}, {"Angle", {-360, 360}}},
                         "Apply hue adjustment."),
    Entry<&I::AdjustSaturation>("AdjustSaturation", 111, kMethod,
                                {{"Completeness", kCompleteness}, {"Level", {-100, 100}}},
                                "Apply saturation adjustment."),
    Entry<&I::AdjustPosterize>("AdjustPosterize", 112, kMethod,
                               {{"Completeness", kCompleteness}, {"Levels", {2, 255}}},
                               "Apply posterize adjustment."),
    Entry<&I::AdjustTemperature>("AdjustTemperature", 113, kMethod,
                                 {{"Completeness", kCompleteness}, {"Level", {-100, 100}}},
                                 "Apply temperature adjustment."),
    Entry<&I::AdjustColorize>("AdjustColorize", 114, kMethod,
                              {{"Completeness", kCompleteness}, {"Red", {0, 255}},
                               {"Green", {0, 255}}, {"Blue", {0, 255}}},
                              "Apply colorize adjustment."),
    Entry<&I::AdjustThreshold>("AdjustThreshold", 115, kMethod,
                               {{"Completeness", kCompleteness}, {"Level", {0, 256}},
                                {"Grayscale"}},
                               "Apply threshold adjustment."),

    Entry<&I::EffectBlur>("EffectBlur", 201, kMethod,
                          {{"Completeness", kCompleteness}, {"Level", {0, 100}}},
                          "Apply smoothing effect."),
    Entry<&I::EffectSharpen>("EffectSharpen", 202, kMethod,
                             {{"Completeness", kCompleteness}, {"Level", {0, 100}}},
                             "Apply sharpening effect."),
    Entry<&I::EffectMosaic>("EffectMosaic", 203, kMethod,
                            {{"Completeness", kCompleteness}, {"Size", {1, 255}}, {"Simple"}},
                            "Apply mosaic effect."),
    Entry<&I::EffectGaussianBlur>("EffectGaussianBlur", 204, kMethod,
                                  {{"Completeness", kCompleteness}, {"Size", {1, 255}}},
                                  "Apply gaussian blur effect."),
    Entry<&I::EffectNoise>("EffectNoise", 205, kMethod,
                           {{"Completeness", kCompleteness}, {"Level", {1, 1000}}, {"Mono"}},
                           "Apply noisify effect."),
    Entry<&I::EffectDiffuse>("EffectDiffuse", 206, kMethod,
                             {{"Completeness", kCompleteness}, {"Distance", {1, 255}}},
                             "Apply diffusion effect."),
    Entry<&I::EffectMotionBlur>("EffectMotionBlur", 207, kMethod,
                                {{"Completeness", kCompleteness}, {"Angle", {-360, 360}},
                                 {"Distance", {1, 255}}},
                                "Apply motion blur effect."),
    Entry<&I::EffectEmboss>("EffectEmboss", 208, kMethod,
                            {{"Completeness", kCompleteness}, {"Angle", {-360, 360}},
                             {"Distance", {0, 100}}, {"Amount", {1, 100}}},
                            "Apply standard emboss effect."),
    Entry<&I::EffectMinimal>("EffectMinimal", 209, kMethod,
                             {{"Completeness", kCompleteness}, {"Size", kRadius}},
                             "Apply minimalities detection effect."),
    Entry<&I::EffectMaximal>("EffectMaximal", 210, kMethod,
                             {{"Completeness", kCompleteness}, {"Size", kRadius}},
                             "Apply maximalities detection effect."),

    Entry<&I::TransformFlip>("TransformFlip", 301, kMethod,
                             {{"Completeness", kCompleteness}, {"Vertical"}},
                             "Apply flip transform."),
    Entry<&I::TransformPerspective>("TransformPerspective", 302, kMethod,
                                    {{"Completeness", kCompleteness}, {"Vertical"},
                                     {"Angle", {-90, 90}}},
                                    "Apply perspective transform."),
    Entry<&I::TransformSkew>("TransformSkew", 303, kMethod,
                             {{"Completeness", kCompleteness}, {"Vertical"}, {"Angle", {-90, 90}}},
                             "Apply skew transform."),
    Entry<&I::TransformShift>("TransformShift", 304, kMethod,
                              {{"Completeness", kCompleteness}, {"X", kOffsetX}, {"Y", kOffsetY}},
                              "Apply shift transform."),
    Entry<&I::TransformRotate>("TransformRotate", 305, kMethod,
                               {{"Completeness", kCompleteness}, {"Angle", {-360, 360}}},
                               "Apply rotation transform."),
    Entry<&I::TransformResample>("TransformResample", 306, kMethod,
                                 {{"Completeness", kCompleteness},
                                  {"Times", {0, 1, {}, Extent::Side}}},
                                 "Apply resampling transform."),
    Entry<&I::TransformZoom>("TransformZoom", 307, kMethod,
                             {{"Completeness", kCompleteness}, {"Zoom", {-100, 100}}},
                             "Apply zooming transform."),
    Entry<&I::TransformMirror>("TransformMirror", 308, kMethod,
                               {{"Completeness", kCompleteness}, {"Level", {0, 100}},
                                {"Type", Codes(detail::kMirrorTypes)}},
                               "Apply mirror transform."),

    Entry<&I::DrawLine>("DrawLine", 1101, kMethod,
                        {{"Completeness", kCompleteness}, {"X1", kX}, {"Y1", kY}, {"X2", kX},
                         {"Y2", kY}, {"Color", kColor}, {"Alpha", kAlpha}, {"Size", kPen}},
                        "Draw line object."),
    Entry<&I::DrawRectangle>("DrawRectangle", 1102, kMethod,
                             {{"Completeness", kCompleteness}, {"Left", kX}, {"Top", kY},
                              {"Right", kX}, {"Bottom", kY}, {"Color", kColor}, {"Alpha", kAlpha}, {"Solid"}},
                             "Draw rectangle object."),
    Entry<&I::DrawEllipse>("DrawEllipse", 1103, kMethod,
                           {{"Completeness", kCompleteness}, {"Left", kX}, {"Top", kY},
                            {"Right", kX}, {"Bottom", kY}, {"Color", kColor}, {"Alpha", kAlpha}, {"Solid"}},
                           "Draw ellipse object."),
    Entry<&I::DrawInvRectangle>("DrawInvRectangle", 1105, kMethod,
                                {{"Completeness", kCompleteness}, {"Left", kX}, {"Top", kY},
                                 {"Right", kX}, {"Bottom", kY}, {"Color", kColor}, {"Alpha", kAlpha}},
                                "Draw ellipse object."),
    Entry<&I::DrawInvEllipse>("DrawInvEllipse", 1106, kMethod,
                              {{"Completeness", kCompleteness}, {"Left", kX}, {"Top", kY},
                               {"Right", kX}, {"Bottom", kY}, {"Color", kColor}, {"Alpha", kAlpha}},
                              "Draw ellipse object."),
    Entry<&I::DrawImage>("DrawImage", 1107, kMethod,
                         {{"Completeness", kCompleteness}, {"Left", kOffsetX}, {"Top", kOffsetY},
                          {"Image"}, {"Color", kColorKey}, {"Alpha", kAlpha}},
                         "Draw image object."),
    Entry<&I::DrawImagePtr>("DrawImagePtr", 1108, kMethod,
                            {{"Completeness", kCompleteness}, {"Left", kOffsetX}, {"Top", kOffsetY},
                             {"Image"}, {"Color", kColorKey}, {"Alpha", kAlpha}},
                            "Draw image object."),
    Entry<&I::DrawTextA>("DrawTextA", 1109, kMethod,
                         {{"Completeness", kCompleteness}, {"Left", kX}, {"Top", kY}, {"Text"},
                          {"Font"},
                          {"Color", kColor}, {"Alpha", kAlpha}},
                         "Draw text object."),
    Entry<&I::DrawCredits>("DrawCredits", 1110, kMethod,
                           {{"Completeness", kCompleteness}, {"Text"}, {"Font"},
                            {"Color", kColor}, {"Alpha", kAlpha},
                            {"Type", Codes(detail::kCreditsTypes)}},
                           "Draw credits text object."),
    Entry<&I::DrawBorder>("DrawBorder", 1111, kMethod,
                          {{"Completeness", kCompleteness}, {"Color", kColor},
                           {"Size", {0, 0.5, {}, Extent::Side}},
                           {"Type", Codes(detail::kBorderTypes)}},
                          "Draw border object."),
    Entry<&I::DrawMovObject>("DrawMovObject", 1201, kMethod,
                             {{"Completeness", kCompleteness}, {"Type", Codes(detail::kMovObjectTypes)},
                              {"Divisions", {0, 0.25, {}, Extent::Side}}, {"Color", kColor}, {"Alpha", kAlpha}},
                             "Draw movable objects."),
};

}  // namespace table_detail

inline constexpr std::span<const Member> kMembers{table_detail::kMembers};

// The interface-table entries of IUnknown and IDispatch that come first.
constexpr size_t kInheritedEntries = 7;
constexpr size_t kEntryCount = 49;
constexpr size_t kMemberCount = 48;  // UseMask counts once
static_assert(table_detail::kMembers.size() == kEntryCount, "one entry per interface-table slot");

// The member whose DISPID is `dispid` (for DISPID 0 the get entry), or null.
constexpr const Member* FindMember(DISPID dispid) {
  for (const Member& m : kMembers)
    if (m.dispid == dispid) return &m;
  return nullptr;
}

// The name table of GetIDsOfNames, in search order.
struct NameEntry {
  std::string_view name;
  DISPID dispid;
};
constexpr size_t kNameCount = 50;

namespace detail {
constexpr std::array<NameEntry, kNameCount> BuildNames() {
  std::array<NameEntry, kNameCount> names{};
  names[0] = {"UseMask", 0};
  names[1] = {"get_UseMask", 0};
  names[2] = {"put_UseMask", 0};
  size_t n = 3;
  for (const Member& m : kMembers)
    if (m.kind == MemberKind::Method) names[n++] = {m.name, m.dispid};
  return names;
}
constexpr size_t CountMethods() {
  size_t n = 0;
  for (const Member& m : kMembers) n += m.kind == MemberKind::Method ? 1 : 0;
  return n;
}
constexpr size_t CountDistinctDispids() {
  size_t n = 0;
  for (size_t i = 0; i < kMembers.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen = seen || kMembers[j].dispid == kMembers[i].dispid;
    n += seen ? 0 : 1;
  }
  return n;
}
}  // namespace detail

static_assert(detail::CountMethods() + 3 == kNameCount, "50 names: three for UseMask, one per method");
static_assert(detail::CountDistinctDispids() == kMemberCount, "48 members, one DISPID each");
inline constexpr std::array<NameEntry, kNameCount> kNames = detail::BuildNames();

// The DISPIDs handled apart by Invoke.
constexpr DISPID kUseMaskId = 0;
constexpr DISPID kGetSafeArrayId = 3;

}  // namespace vorlane::automation
