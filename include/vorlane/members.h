// The member table of IVideoTransform: every entry of the interface table
// after IUnknown and IDispatch, in that order, with its DISPID, kind,
// parameters, help string and a typed thunk that calls the method; and for
// each parameter what a host needs to offer it to a person: its role, the
// range in which it does something and that range's unit, the value a
// control starts at, and for a `Type` parameter its codes with their
// families; for each member an example call.
//
// This table is the one list of the interface's members.  GetIDsOfNames and
// Invoke, the type library stored in the module (which carries the hints as
// custom data, so a late-bound host sees them too), and the hosts (the
// command line, the Python wrapper, the video plugins) are all derived from
// it; nobody types the list, a range or a code again.  Parameter types are
// not written here either: they are read from the method's own C++
// signature, so the table cannot disagree with the interface.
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

// What a parameter is to a person choosing its value.
enum class ParamRole : uint8_t {
  Number,        // a plain number in its range
  Completeness,  // how far the operation has progressed, 0 to 1 (the first argument of an operation)
  Flag,          // an automation boolean: on (VARIANT_TRUE) or off
  Color,         // a colour, 0x00BBGGRR
  ColorKey,      // a colour to leave out, 0x00BBGGRR; a negative value means none
  Alpha,         // an opacity, 0 (transparent) to 255 (opaque)
  Code,          // a `Type` code: one of the listed codes selects a variant
  Font,          // a font object
  Text,          // a string drawn as text
  Picture,       // a picture (array or array descriptor)
};

// What a host needs beyond the type to offer a parameter to a user: its role,
// the range in which the argument does something (a slider's ends; values
// outside are clamped by the operation or wrap) with its unit, the value a
// control starts at, and for `Type` parameters the codes that select a
// variant.  `HasRange()` is false where no useful range is stated, and
// `HasDefault()` where no number is (pictures; text and fonts have
// `defaultText`).  With an `extent`, the range and the default are in
// multiples of that extent of the picture the call works on (low x extent to
// high x extent), and `unit` is the unit of the argument itself.
struct ParamHint {
  double low = std::numeric_limits<double>::quiet_NaN();
  double high = std::numeric_limits<double>::quiet_NaN();
  std::span<const CodeRange> codes{};
  Extent extent = Extent::None;
  ParamRole role = ParamRole::Number;
  std::string_view unit{};  // "degrees", "pixels", "levels"; empty for a plain number
  double byDefault = std::numeric_limits<double>::quiet_NaN();
  std::string_view defaultText{};  // for text and fonts: the words a control starts with
  constexpr bool HasRange() const { return low == low && high == high; }
  constexpr bool HasDefault() const { return byDefault == byDefault; }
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
  // The arguments of an example call as a host's words (the command line's
  // grammar, docs/operations.md), chosen to show the operation on a picture
  // of kExampleWidth x kExampleHeight; empty for the members that are not
  // operations.  `font` and `image` stand for the host's font and picture.
  std::string_view example{};

  constexpr std::span<const Param> Params() const { return {params.data(), paramCount}; }
};

// The picture size the example calls are written for.
constexpr int32_t kExampleWidth = 320;
constexpr int32_t kExampleHeight = 180;

// An image operation: a method whose first parameter is its Completeness.
// The others are the picture exchange and the UseMask property.
constexpr bool IsOperation(const Member& m) {
  return m.kind == MemberKind::Method && m.paramCount > 0 && m.params[0].hint.role == ParamRole::Completeness;
}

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

// The role a parameter's type gives it, where the type decides.
constexpr ParamRole RoleOfType(ParamType type, ParamRole written) {
  switch (type) {
    case ParamType::Double:
    case ParamType::Long: return written;
    case ParamType::Bool:
    case ParamType::BoolOut: return ParamRole::Flag;
    case ParamType::String: return ParamRole::Text;
    case ParamType::Font: return ParamRole::Font;
    case ParamType::ArrayRef:
    case ParamType::BytePointer: return ParamRole::Picture;
  }
  return written;
}

template <auto Method>
constexpr Member Entry(std::string_view name, DISPID dispid, MemberKind kind,
                       std::initializer_list<ParamEntry> params, std::string_view help,
                       std::string_view example = {}) {
  using Traits = MethodTraits<Method>;
  if (params.size() != Traits::arity || Traits::arity > kMaxParams)
    ParameterNamesDoNotMatchTheMethod();
  Member m;
  m.name = name;
  m.dispid = dispid;
  m.kind = kind;
  m.help = help;
  m.example = example;
  m.paramCount = Traits::arity;
  size_t i = 0;
  for (const ParamEntry& given : params) {
    m.params[i] = Param{given.name, Traits::types[i], given.flags, given.hint};
    m.params[i].hint.role = RoleOfType(Traits::types[i], given.hint.role);
    ++i;
  }
  m.thunk = &Traits::Call;
  return m;
}

// A numeric parameter's range, control default and unit.
constexpr ParamHint Range(double low, double high, double byDefault, std::string_view unit = {},
                          Extent extent = Extent::None, ParamRole role = ParamRole::Number) {
  ParamHint h;
  h.low = low;
  h.high = high;
  h.extent = extent;
  h.role = role;
  h.unit = unit;
  h.byDefault = byDefault;
  return h;
}
// A shared hint with a default of its own.
constexpr ParamHint Starting(ParamHint h, double byDefault) {
  h.byDefault = byDefault;
  return h;
}
// A coordinate or size measured in the example picture's pixels, as a
// multiple of the picture's extent.
constexpr ParamHint Pixels(ParamHint h, double examplePixels) {
  const double size = h.extent == Extent::Width ? kExampleWidth : kExampleHeight;
  h.byDefault = examplePixels / size;
  return h;
}
constexpr ParamHint Flag(bool on) {
  ParamHint h;
  h.role = ParamRole::Flag;
  h.byDefault = on ? 1 : 0;
  return h;
}
constexpr ParamHint Words(ParamRole role, std::string_view text) {
  ParamHint h;
  h.role = role;
  h.defaultText = text;
  return h;
}

// Hints shared by many parameters.
inline constexpr ParamHint kCompleteness = Range(0.0, 1.0, 1.0, {}, Extent::None, ParamRole::Completeness);
inline constexpr ParamHint kAlpha = Range(0.0, 255.0, 255.0, {}, Extent::None, ParamRole::Alpha);
inline constexpr ParamHint kColor = Range(0.0, 16777215.0, 0.0, "0xBBGGRR", Extent::None, ParamRole::Color);
// The colour key of DrawImage: a negative value means no key.
inline constexpr ParamHint kColorKey = Range(-1.0, 16777215.0, -1.0, "0xBBGGRR", Extent::None, ParamRole::ColorKey);
// Picture coordinates (0 = left or top edge, 1 = right or bottom edge).
inline constexpr ParamHint kX = Range(0.0, 1.0, 0.0, "pixels", Extent::Width);
inline constexpr ParamHint kY = Range(0.0, 1.0, 0.0, "pixels", Extent::Height);
// Offsets of up to a whole picture either way.
inline constexpr ParamHint kOffsetX = Range(-1.0, 1.0, 0.0, "pixels", Extent::Width);
inline constexpr ParamHint kOffsetY = Range(-1.0, 1.0, 0.0, "pixels", Extent::Height);
// A pen width in pixels.
inline constexpr ParamHint kPen = Range(0.0, 100.0, 1.0, "pixels");
// The window radius of the rank filters, clamped by them to [1, 255].
inline constexpr ParamHint kRadius = Range(1.0, 255.0, 3.0, "pixels");
inline constexpr ParamHint kAngle = Range(-360, 360, 0, "degrees");
// A level of -100 to 100, 0 leaving the picture as it is.
inline constexpr ParamHint kLevel = Range(-100, 100, 0);
inline constexpr ParamHint kText = Words(ParamRole::Text, "Vorlane");
inline constexpr ParamHint kFont = Words(ParamRole::Font, "DejaVu Sans 24");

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

// The codes of a `Type` parameter, the first code the default.
constexpr ParamHint Codes(std::span<const CodeRange> codes, int32_t byDefault) {
  ParamHint h;
  h.low = codes.front().first;
  h.high = codes.back().last;
  h.codes = codes;
  h.role = ParamRole::Code;
  h.byDefault = byDefault;
  return h;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The table, in interface-table order.

namespace table_detail {
using detail::Codes;
using detail::Entry;
using detail::Flag;
using detail::kAlpha;
using detail::kAngle;
using detail::kColor;
using detail::kColorKey;
using detail::kCompleteness;
using detail::kFont;
using detail::kLevel;
using detail::kOffsetX;
using detail::kOffsetY;
using detail::kPen;
using detail::kRadius;
using detail::kText;
using detail::kX;
using detail::kY;
using detail::Pixels;
using detail::Range;
using detail::Starting;
using I = IVideoTransform;
constexpr MemberKind kGet = MemberKind::PropertyGet;
constexpr MemberKind kPut = MemberKind::PropertyPut;
constexpr MemberKind kMethod = MemberKind::Method;
constexpr std::string_view kMaskHelp =
    "Gets or sets flag which controls whether to use mask in transforms.";
constexpr Extent kSide = Extent::Side;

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
                                {{"Completeness", kCompleteness}, {"Level", Range(-255, 255, 80, "levels")}},
                                "Apply brightness adjustment.", "1 80"),
    Entry<&I::AdjustBrightnessEx>("AdjustBrightnessEx", 102, kMethod,
                                  {{"Completeness", kCompleteness}, {"LevelR", Range(-255, 255, 60, "levels")},
                                   {"LevelG", Range(-255, 255, 0, "levels")},
                                   {"LevelB", Range(-255, 255, -60, "levels")}},
                                  "Apply advanced brightness adjustment.", "1 60 0 -60"),
    Entry<&I::AdjustContrast>("AdjustContrast", 103, kMethod,
                              {{"Completeness", kCompleteness}, {"Level", Starting(kLevel, 60)}},
                              "Apply contrast adjustment.", "1 60"),
    Entry<&I::AdjustGamma>("AdjustGamma", 104, kMethod,
                           {{"Completeness", kCompleteness}, {"Level", Starting(kLevel, 50)}},
                           "Apply gamma adjustment.", "1 50"),
    Entry<&I::AdjustEqualize>("AdjustEqualize", 105, kMethod, {{"Completeness", kCompleteness}},
                              "Apply equalize adjustment.", "1"),
    Entry<&I::AdjustGrayscale>("AdjustGrayscale", 106, kMethod,
                               {{"Completeness", kCompleteness}, {"Desaturate", Flag(false)}},
                               "Apply grayscaling adjustment.", "1 false"),
    Entry<&I::AdjustInvert>("AdjustInvert", 107, kMethod, {{"Completeness", kCompleteness}},
                            "Apply color inversion adjustment.", "1"),
    Entry<&I::AdjustAutocontrast>("AdjustAutocontrast", 108, kMethod,
                                  {{"Completeness", kCompleteness}},
                                  "Apply autocontrasting adjustment.", "1"),
    Entry<&I::AdjustAutolevels>("AdjustAutolevels", 109, kMethod, {{"Completeness", kCompleteness}},
                                "Apply autolevelling adjustment.", "1"),
    Entry<&I::AdjustHue>("AdjustHue", 110, kMethod,
                         {{"Completeness", kCompleteness}, {"Angle", Starting(kAngle, 120)}},
                         "Apply hue adjustment.", "1 120"),
    Entry<&I::AdjustSaturation>("AdjustSaturation", 111, kMethod,
                                {{"Completeness", kCompleteness}, {"Level", Starting(kLevel, -70)}},
                                "Apply saturation adjustment.", "1 -70"),
    Entry<&I::AdjustPosterize>("AdjustPosterize", 112, kMethod,
                               {{"Completeness", kCompleteness}, {"Levels", Range(2, 255, 4, "levels")}},
                               "Apply posterize adjustment.", "1 4"),
    Entry<&I::AdjustTemperature>("AdjustTemperature", 113, kMethod,
                                 {{"Completeness", kCompleteness}, {"Level", Starting(kLevel, 60)}},
                                 "Apply temperature adjustment.", "1 60"),
    Entry<&I::AdjustColorize>("AdjustColorize", 114, kMethod,
                              {{"Completeness", kCompleteness}, {"Red", Range(0, 255, 255, "levels")},
                               {"Green", Range(0, 255, 160, "levels")}, {"Blue", Range(0, 255, 40, "levels")}},
                              "Apply colorize adjustment.", "1 255 160 40"),
    Entry<&I::AdjustThreshold>("AdjustThreshold", 115, kMethod,
                               {{"Completeness", kCompleteness}, {"Level", Range(0, 256, 128, "levels")},
                                {"Grayscale", Flag(true)}},
                               "Apply threshold adjustment.", "1 128 true"),

    Entry<&I::EffectBlur>("EffectBlur", 201, kMethod,
                          {{"Completeness", kCompleteness}, {"Level", Range(0, 100, 100)}},
                          "Apply smoothing effect.", "1 100"),
    Entry<&I::EffectSharpen>("EffectSharpen", 202, kMethod,
                             {{"Completeness", kCompleteness}, {"Level", Range(0, 100, 100)}},
                             "Apply sharpening effect.", "1 100"),
    Entry<&I::EffectMosaic>("EffectMosaic", 203, kMethod,
                            {{"Completeness", kCompleteness}, {"Size", Range(1, 255, 12, "pixels")},
                             {"Simple", Flag(false)}},
                            "Apply mosaic effect.", "1 12 false"),
    Entry<&I::EffectGaussianBlur>("EffectGaussianBlur", 204, kMethod,
                                  {{"Completeness", kCompleteness}, {"Size", Range(1, 255, 6, "pixels")}},
                                  "Apply gaussian blur effect.", "1 6"),
    Entry<&I::EffectNoise>("EffectNoise", 205, kMethod,
                           {{"Completeness", kCompleteness}, {"Level", Range(1, 1000, 80)},
                            {"Mono", Flag(false)}},
                           "Apply noisify effect.", "1 80 false"),
    Entry<&I::EffectDiffuse>("EffectDiffuse", 206, kMethod,
                             {{"Completeness", kCompleteness}, {"Distance", Range(1, 255, 6, "pixels")}},
                             "Apply diffusion effect.", "1 6"),
    Entry<&I::EffectMotionBlur>("EffectMotionBlur", 207, kMethod,
                                {{"Completeness", kCompleteness}, {"Angle", Starting(kAngle, 30)},
                                 {"Distance", Range(1, 255, 20, "pixels")}},
                                "Apply motion blur effect.", "1 30 20"),
    Entry<&I::EffectEmboss>("EffectEmboss", 208, kMethod,
                            {{"Completeness", kCompleteness}, {"Angle", Starting(kAngle, 45)},
                             {"Distance", Range(0, 100, 2, "pixels")}, {"Amount", Range(1, 100, 50)}},
                            "Apply standard emboss effect.", "1 45 2 50"),
    Entry<&I::EffectMinimal>("EffectMinimal", 209, kMethod,
                             {{"Completeness", kCompleteness}, {"Size", kRadius}},
                             "Apply minimalities detection effect.", "1 3"),
    Entry<&I::EffectMaximal>("EffectMaximal", 210, kMethod,
                             {{"Completeness", kCompleteness}, {"Size", kRadius}},
                             "Apply maximalities detection effect.", "1 3"),

    Entry<&I::TransformFlip>("TransformFlip", 301, kMethod,
                             {{"Completeness", kCompleteness}, {"Vertical", Flag(true)}},
                             "Apply flip transform.", "1 true"),
    Entry<&I::TransformPerspective>("TransformPerspective", 302, kMethod,
                                    {{"Completeness", kCompleteness}, {"Vertical", Flag(false)},
                                     {"Angle", Range(-90, 90, 40, "degrees")}},
                                    "Apply perspective transform.", "1 false 40"),
    Entry<&I::TransformSkew>("TransformSkew", 303, kMethod,
                             {{"Completeness", kCompleteness}, {"Vertical", Flag(false)},
                              {"Angle", Range(-90, 90, 25, "degrees")}},
                             "Apply skew transform.", "1 false 25"),
    Entry<&I::TransformShift>("TransformShift", 304, kMethod,
                              {{"Completeness", kCompleteness}, {"X", Pixels(kOffsetX, 60)},
                               {"Y", Pixels(kOffsetY, 30)}},
                              "Apply shift transform.", "1 60 30"),
    Entry<&I::TransformRotate>("TransformRotate", 305, kMethod,
                               {{"Completeness", kCompleteness}, {"Angle", Starting(kAngle, 30)}},
                               "Apply rotation transform.", "1 30"),
    Entry<&I::TransformResample>("TransformResample", 306, kMethod,
                                 {{"Completeness", kCompleteness},
                                  {"Times", Pixels(Range(0, 1, 0, "copies", kSide), 3)}},
                                 "Apply resampling transform.", "1 3"),
    Entry<&I::TransformZoom>("TransformZoom", 307, kMethod,
                             {{"Completeness", kCompleteness}, {"Zoom", Starting(kLevel, 10)}},
                             "Apply zooming transform.", "1 10"),
    Entry<&I::TransformMirror>("TransformMirror", 308, kMethod,
                               {{"Completeness", kCompleteness}, {"Level", Range(0, 100, 50)},
                                {"Type", Codes(detail::kMirrorTypes, 8100)}},
                               "Apply mirror transform.", "1 50 8100"),

    Entry<&I::DrawLine>("DrawLine", 1101, kMethod,
                        {{"Completeness", kCompleteness}, {"X1", Pixels(kX, 20)}, {"Y1", Pixels(kY, 40)},
                         {"X2", Pixels(kX, 300)}, {"Y2", Pixels(kY, 160)}, {"Color", Starting(kColor, 0x0000FF)},
                         {"Alpha", kAlpha}, {"Size", Starting(kPen, 5)}},
                        "Draw line object.", "1 20 40 300 160 0x0000FF 255 5"),
    Entry<&I::DrawRectangle>("DrawRectangle", 1102, kMethod,
                             {{"Completeness", kCompleteness}, {"Left", Pixels(kX, 60)}, {"Top", Pixels(kY, 50)},
                              {"Right", Pixels(kX, 260)}, {"Bottom", Pixels(kY, 150)},
                              {"Color", Starting(kColor, 0x00FF00)}, {"Alpha", Starting(kAlpha, 160)},
                              {"Solid", Flag(true)}},
                             "Draw rectangle object.", "1 60 50 260 150 0x00FF00 160 true"),
    Entry<&I::DrawEllipse>("DrawEllipse", 1103, kMethod,
                           {{"Completeness", kCompleteness}, {"Left", Pixels(kX, 60)}, {"Top", Pixels(kY, 40)},
                            {"Right", Pixels(kX, 260)}, {"Bottom", Pixels(kY, 160)},
                            {"Color", Starting(kColor, 0xFF0000)}, {"Alpha", Starting(kAlpha, 200)},
                            {"Solid", Flag(true)}},
                           "Draw ellipse object.", "1 60 40 260 160 0xFF0000 200 true"),
    // "Draw ellipse object." is the interface's own help string for both
    // inverted shapes, the rectangle as well: kept as the interface has it.
    Entry<&I::DrawInvRectangle>("DrawInvRectangle", 1105, kMethod,
                                {{"Completeness", kCompleteness}, {"Left", Pixels(kX, 60)}, {"Top", Pixels(kY, 50)},
                                 {"Right", Pixels(kX, 260)}, {"Bottom", Pixels(kY, 150)}, {"Color", kColor},
                                 {"Alpha", Starting(kAlpha, 200)}},
                                "Draw ellipse object.", "1 60 50 260 150 0 200"),
    Entry<&I::DrawInvEllipse>("DrawInvEllipse", 1106, kMethod,
                              {{"Completeness", kCompleteness}, {"Left", Pixels(kX, 40)}, {"Top", Pixels(kY, 30)},
                               {"Right", Pixels(kX, 280)}, {"Bottom", Pixels(kY, 170)}, {"Color", kColor},
                               {"Alpha", Starting(kAlpha, 200)}},
                              "Draw ellipse object.", "1 40 30 280 170 0 200"),
    Entry<&I::DrawImage>("DrawImage", 1107, kMethod,
                         {{"Completeness", kCompleteness}, {"Left", Pixels(kOffsetX, 150)},
                          {"Top", Pixels(kOffsetY, 60)}, {"Image"}, {"Color", kColorKey},
                          {"Alpha", Starting(kAlpha, 220)}},
                         "Draw image object.", "1 150 60 image 0xFFFFFFFF 220"),
    Entry<&I::DrawImagePtr>("DrawImagePtr", 1108, kMethod,
                            {{"Completeness", kCompleteness}, {"Left", Pixels(kOffsetX, 30)},
                             {"Top", Pixels(kOffsetY, 90)}, {"Image"}, {"Color", kColorKey},
                             {"Alpha", Starting(kAlpha, 140)}},
                            "Draw image object.", "1 30 90 image 0xFFFFFFFF 140"),
    Entry<&I::DrawTextA>("DrawTextA", 1109, kMethod,
                         {{"Completeness", kCompleteness}, {"Left", Pixels(kX, 24)}, {"Top", Pixels(kY, 64)},
                          {"Text", kText}, {"Font", kFont}, {"Color", kColor}, {"Alpha", kAlpha}},
                         "Draw text object.", "1 24 64 'Hello, world' font 0x000000 255"),
    Entry<&I::DrawCredits>("DrawCredits", 1110, kMethod,
                           {{"Completeness", Starting(kCompleteness, 0.5)}, {"Text", kText}, {"Font", kFont},
                            {"Color", Starting(kColor, 0xFFFFFF)}, {"Alpha", kAlpha},
                            {"Type", Codes(detail::kCreditsTypes, 6101)}},
                           "Draw credits text object.", "0.5 'Vorlane\\nin the credits' font 0xFFFFFF 255 6101"),
    Entry<&I::DrawBorder>("DrawBorder", 1111, kMethod,
                          {{"Completeness", kCompleteness}, {"Color", Starting(kColor, 0x3080FF)},
                           {"Size", Pixels(Range(0, 0.5, 0, "pixels", kSide), 20)},
                           {"Type", Codes(detail::kBorderTypes, 10300)}},
                          "Draw border object.", "1 0x3080FF 20 10300"),
    Entry<&I::DrawMovObject>("DrawMovObject", 1201, kMethod,
                             {{"Completeness", Starting(kCompleteness, 0.5)},
                              {"Type", Codes(detail::kMovObjectTypes, 1305)},
                              {"Divisions", Pixels(Range(0, 0.25, 0, "cells", kSide), 2)},
                              {"Color", Starting(kColor, 0x202020)}, {"Alpha", kAlpha}},
                             "Draw movable objects.", "0.5 1305 2 0x202020 255"),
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

// The codes of the `Type` parameter of the member named `name`, for the
// kernels that select their variant by code; empty for any other name.
constexpr std::span<const CodeRange> CodesOf(std::string_view name) {
  for (const Member& m : kMembers)
    if (m.name == name)
      for (const Param& p : m.Params())
        if (p.hint.role == ParamRole::Code) return p.hint.codes;
  return {};
}

// The run of `codes` that holds `code`, or null.
constexpr const CodeRange* RunOf(std::span<const CodeRange> codes, int32_t code) {
  for (const CodeRange& r : codes)
    if (code >= r.first && code <= r.last) return &r;
  return nullptr;
}

// The words the type library spells roles and extents with.
constexpr std::string_view RoleName(ParamRole role) {
  switch (role) {
    case ParamRole::Number: return "number";
    case ParamRole::Completeness: return "completeness";
    case ParamRole::Flag: return "flag";
    case ParamRole::Color: return "color";
    case ParamRole::ColorKey: return "color key";
    case ParamRole::Alpha: return "alpha";
    case ParamRole::Code: return "code";
    case ParamRole::Font: return "font";
    case ParamRole::Text: return "text";
    case ParamRole::Picture: return "picture";
  }
  return "";
}
constexpr std::string_view ExtentName(Extent extent) {
  switch (extent) {
    case Extent::None: return "";
    case Extent::Width: return "width";
    case Extent::Height: return "height";
    case Extent::Side: return "side";
  }
  return "";
}

// The hints as the type library carries them, for late-bound hosts: custom
// data of each parameter (ITypeInfo2::GetParamCustData) and of each function
// (GetFuncCustData), one GUID per item; an item a parameter does not have is
// absent (VT_EMPTY).
//   Role     VT_BSTR  RoleName of the role (every parameter)
//   Low      VT_R8    the range's low end
//   High     VT_R8    the range's high end
//   Extent   VT_BSTR  ExtentName, when the range is in multiples of one
//   Unit     VT_BSTR  the unit, when there is one
//   Default  VT_R8 for a number, VT_BSTR for text and fonts
//   Codes    VT_BSTR  one line per run of codes: "first last family"
//   Example  VT_BSTR  (a function's) the arguments of the example call
enum class HintData : uint8_t { Role, Low, High, Extent, Unit, Default, Codes, Example };
constexpr size_t kHintDataCount = 8;
constexpr GUID HintGuid(HintData item) {
  return {0xBCD13575, 0x741E, 0x4DC6,
          {0x8C, 0x95, 0x79, 0x63, 0x2E, 0x58, 0xBE, static_cast<uint8_t>(0xB0 + static_cast<uint8_t>(item))}};
}

// The DISPIDs handled apart by Invoke.
constexpr DISPID kUseMaskId = 0;
constexpr DISPID kGetSafeArrayId = 3;

}  // namespace vorlane::automation
