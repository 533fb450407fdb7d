// The frei0r entry points, the same code for every plugin: each plugin file
// links this code with the name of its member (member_name.cpp), and all it
// offers is read from the member table (plugin_model.h states the rules).
//
// An instance owns one VideoTransform object, given as many threads as the
// cores the process may use (VORLANE_THREADS, a whole number from 1, says
// otherwise).  f0r_update binds the host's output frame as the object's
// picture where it lies, rows top-down (BindFrame), filled from the input
// frame when the two differ, and calls the member with the instance's
// arguments through the interface table: the frame's alpha goes in as the
// MaskByte only with use-alpha-as-mask, and comes out as it went in.  Nothing
// is kept from one frame to the next but the parameters, so a host may call
// update more than once for a frame, and the host's time is never read (its
// unit differs from host to host).
//
// Every entry point catches everything; a frame the component cannot work on
// (too small, no memory) leaves the plugin as a copy of its input.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "escape.h"
#include "font_description.h"
#include "plugin_model.h"
#include "utf.h"
#include "vorlane/font.h"
#include "vorlane/vorlane.h"

extern "C" {
#include <frei0r.h>
}

namespace vorlane::frei0r {

// The member this plugin file offers (member_name.cpp, one per plugin).
extern const char* const kPluginMember;

namespace {

constexpr unsigned kChannels = 4;
constexpr uint32_t kColourBytes = 0x00FFFFFFu;  // B, G, R of a little-endian BGRA pixel

std::string FormatNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string DescribeRange(const Param& p) {
  const ParamHint& h = p.hint;
  const char* extent = "";
  switch (h.extent) {
    case Extent::None: break;
    case Extent::Width: extent = " x the frame width"; break;
    case Extent::Height: extent = " x the frame height"; break;
    case Extent::Side: extent = " x the smaller of frame width and height"; break;
  }
  std::string text = "0..1 maps linearly onto " + FormatNumber(h.low) + extent + " .. " + FormatNumber(h.high) + extent;
  if (p.type == ParamType::Long) text += ", rounded to the nearest integer";
  return text;
}

// What the plugin tells hosts, built once from the member table.
struct PluginInfo {
  const Member* member = nullptr;
  PluginKind kind = PluginKind::None;
  PluginLayout layout{};
  std::string name;
  std::string explanation;
  std::array<std::string, kMaxPluginParams> paramNames{};
  std::array<std::string, kMaxPluginParams> paramExplanations{};
};

PluginInfo BuildInfo() {
  PluginInfo info;
  info.member = FindPlugin(kPluginMember);
  if (info.member == nullptr) return info;  // the build only names plugins
  const Member& m = *info.member;
  info.kind = KindOfPlugin(m);
  info.layout = LayoutOf(m);
  info.name = std::string(NameOf(m).View());
  info.explanation = std::string(m.help) + " (the " + std::string(m.name) + " member of Vorlane's VideoTransform" +
                     (info.kind == PluginKind::Mixer ? "; the second input is the overlay)" : ")");
  for (size_t i = 0; i < info.layout.count; ++i) {
    const PluginParam& pp = info.layout.params[i];
    const Param& p = m.params[pp.arg];
    std::string& name = info.paramNames[i];
    std::string& text = info.paramExplanations[i];
    name = std::string(p.name);
    switch (pp.role) {
      case Role::Completeness:
        text = "How far the operation has progressed, 0 to 1; animate it with the host's keyframes or controllers";
        break;
      case Role::Number: text = name + ": " + DescribeRange(p); break;
      case Role::Bool: text = name + " (on or off)"; break;
      case Role::Code: text = name + " code, written as a number: " + DescribeCodes(p.hint); break;
      case Role::Text: text = name + " to draw, UTF-8; \\n is a line break, \\t a tab, \\\\ a backslash"; break;
      case Role::Font:
        text = "Font: face, size in points and style words (bold, italic, underline, strikethrough), "
               "for example \"DejaVu Sans 24 bold\"";
        break;
      case Role::Color: text = name + " (red, green, blue)"; break;
      case Role::ColorKey:
        name = "use-color-key";
        text = "Leave out the overlay's pixels of colour " + std::string(p.name) +
               " (off: every overlay pixel is drawn)";
        break;
      case Role::AlphaAsMask:
        name = "use-alpha-as-mask";
        text = "Protect every pixel whose input alpha is not 0 (alpha goes in as the MaskByte, with UseMask set)";
        break;
    }
  }
  return info;
}

const PluginInfo& Info() {
  static const PluginInfo info = BuildInfo();
  return info;
}

// The value a host set for one frei0r parameter.
struct Value {
  double number = 0;            // DOUBLE and BOOL (0 or 1)
  f0r_param_color_t color{0, 0, 0};
  LONG code = 0;
  std::string text;             // STRING as last accepted
  std::u16string wide;          // Text in UTF-16
  IDispatch* font = nullptr;    // Font: the object made from `text`
  std::string warned;           // the text last warned about, so that a host that sets it every frame hears once
};

// Names a value that does not do what it seems to ask, once for each text
// in a row (hosts such as ffmpeg's sendcmd and MLT set values every frame).
void Warn(Value& v, const char* text, const std::string& why) {
  if (v.warned == text) return;
  v.warned = text;
  std::fprintf(stderr, "%s: warning: %s\n", Info().name.c_str(), why.c_str());
}

struct Instance {
  unsigned width = 0;
  unsigned height = 0;
  IVideoTransform* object = nullptr;
  IVideoTransformFrames* frames = nullptr;  // the same object's frame binding
  SAFEARRAY* overlay = nullptr;  // mixers only
  std::array<Value, kMaxPluginParams> values{};

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() {
    for (Value& v : values)
      if (v.font != nullptr) v.font->Release();
    if (frames != nullptr) frames->Release();
    if (object != nullptr) object->Release();
    if (overlay != nullptr) SafeArrayDestroy(overlay);
  }
};

// A picture of the frame size, or null when the component cannot hold one.
SAFEARRAY* MakePicture(unsigned width, unsigned height) {
  if (width < 2 || height < 2) return nullptr;
  const uint64_t bytes = uint64_t{width} * height * kChannels;
  if (bytes > uint64_t{0x7FFFFFFF}) return nullptr;
  SAFEARRAYBOUND bounds[3] = {{kChannels, 0}, {width, 0}, {height, 0}};
  return SafeArrayCreate(VT_UI1, 3, bounds);
}

IVideoTransform* MakeObject() {
  IClassFactory* factory = nullptr;
  if (FAILED(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
      factory == nullptr)
    return nullptr;
  IVideoTransform* object = nullptr;
  if (FAILED(factory->CreateInstance(nullptr, IID_IVideoTransform, reinterpret_cast<void**>(&object))))
    object = nullptr;
  factory->Release();
  return object;
}

// The threads an instance's object gets: VORLANE_THREADS when it is a whole
// number from 1, else 0 (the cores the process may use).
LONG ThreadsWanted() {
  const char* given = std::getenv("VORLANE_THREADS");
  if (given == nullptr || *given == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(given, &end, 10);
  if (*end != '\0' || errno != 0 || n < 1) return 0;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(n);
}

// The object's frame binding with its threads set, or null.
IVideoTransformFrames* FramesOf(IVideoTransform* object) {
  if (object == nullptr) return nullptr;
  IVideoTransformThreads* threads = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IVideoTransformThreads, reinterpret_cast<void**>(&threads))) &&
      threads != nullptr) {
    threads->put_Threads(ThreadsWanted());  // on failure the object keeps its one thread
    threads->Release();
  }
  IVideoTransformFrames* frames = nullptr;
  if (FAILED(object->QueryInterface(IID_IVideoTransformFrames, reinterpret_cast<void**>(&frames)))) return nullptr;
  return frames;
}

// STRING parameters: a text is taken as it is, a code when it is one of the
// parameter's codes (read back in its plain form), a font when its
// description reads; otherwise the last good value stays.
void SetText(Value& v, Role role, const Param& p, const char* text) {
  if (text == nullptr) return;
  switch (role) {
    case Role::Text:
      v.text = text;
      v.wide = hosts::Utf8ToUtf16(hosts::Unescape(v.text));
      return;
    case Role::Code: {
      char* end = nullptr;
      errno = 0;
      const long code = std::strtol(text, &end, 10);
      bool known = false;
      std::string runs;
      for (const automation::CodeRange& r : p.hint.codes) {
        known = known || (end != text && *end == '\0' && errno == 0 && code >= r.first && code <= r.last);
        if (!runs.empty()) runs += ", ";
        runs += std::to_string(r.first);
        if (r.last != r.first) {
          runs += '-';
          runs += std::to_string(r.last);
        }
      }
      if (!known) {
        Warn(v, text, std::string(p.name) + " '" + text + "' is none of its codes (" + runs + "); " + v.text + " stays");
        return;
      }
      v.code = static_cast<LONG>(code);
      v.text = std::to_string(code);
      v.warned.clear();
      return;
    }
    case Role::Font: {
      hosts::FontDescription wanted;
      std::string error;
      if (!hosts::ParseFontDescription(text, wanted, error)) {
        Warn(v, text, std::string(p.name) + " '" + text + "': " + error + "; '" + v.text + "' stays");
        return;
      }
      if (const std::string why = hosts::FontWarning(wanted); !why.empty()) Warn(v, text, std::string(p.name) + " '" + text + "': " + why);
      else v.warned.clear();
      IDispatch* font = nullptr;
      if (FAILED(hosts::CreateFontObject(wanted, &font)) || font == nullptr) return;
      if (v.font != nullptr) v.font->Release();
      v.font = font;
      v.text = text;
      return;
    }
    default: return;
  }
}

// Every parameter at the member table's default.
void SetDefaults(Instance& inst) {
  const PluginInfo& info = Info();
  for (size_t i = 0; i < info.layout.count; ++i) {
    const PluginParam& pp = info.layout.params[i];
    const ParamHint& h = info.member->params[pp.arg].hint;
    Value& v = inst.values[i];
    switch (pp.role) {
      case Role::Completeness:
      case Role::Bool: v.number = h.byDefault; break;
      case Role::Number: v.number = (h.byDefault - h.low) / (h.high - h.low); break;
      case Role::Code:
        SetText(v, pp.role, info.member->params[pp.arg], std::to_string(static_cast<LONG>(h.byDefault)).c_str());
        break;
      case Role::Text:
      case Role::Font: SetText(v, pp.role, info.member->params[pp.arg], std::string(h.defaultText).c_str()); break;
      case Role::Color: {
        const auto colour = static_cast<uint32_t>(std::max(0.0, h.byDefault));
        v.color = {(colour & 0xFFu) / 255.0f, ((colour >> 8) & 0xFFu) / 255.0f, ((colour >> 16) & 0xFFu) / 255.0f};
        break;
      }
      case Role::ColorKey: v.number = h.byDefault >= 0 ? 1 : 0; break;
      case Role::AlphaAsMask: v.number = 0; break;
    }
  }
}

// The member's arguments from the instance's values, on this frame size.
struct Arguments {
  std::array<VARIANT, automation::kMaxParams> variants{};
  std::array<VARIANT*, automation::kMaxParams> pointers{};
  BSTR text = nullptr;  // freed after the call
  ~Arguments() {
    if (text != nullptr) SysFreeString(text);
  }
};

bool UsesColorKey(const Instance& inst, size_t arg) {
  const PluginLayout& layout = Info().layout;
  for (size_t i = 0; i < layout.count; ++i)
    if (layout.params[i].role == Role::ColorKey && layout.params[i].arg == arg) return inst.values[i].number != 0;
  return true;
}

bool AlphaAsMask(const Instance& inst) {
  const PluginLayout& layout = Info().layout;
  return inst.values[layout.count - 1].number != 0;
}

bool FillArguments(Instance& inst, Arguments& args) {
  const PluginInfo& info = Info();
  const Member& m = *info.member;
  for (size_t i = 0; i < m.paramCount; ++i) args.pointers[i] = &args.variants[i];
  for (size_t i = 0; i < info.layout.count; ++i) {
    const PluginParam& pp = info.layout.params[i];
    const Param& p = m.params[pp.arg];
    const Value& v = inst.values[i];
    VARIANT& out = args.variants[pp.arg];
    switch (pp.role) {
      case Role::Completeness:
        out.vt = VT_R8;
        out.dblVal = v.number;
        break;
      case Role::Number: {
        const double x = MapUnit(v.number, RangeOf(p.hint, inst.width, inst.height));
        if (p.type == ParamType::Long) {
          out.vt = VT_I4;
          out.lVal = NearestLong(x);
        } else {
          out.vt = VT_R8;
          out.dblVal = x;
        }
        break;
      }
      case Role::Bool:
        out.vt = VT_BOOL;
        out.boolVal = v.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case Role::Code:
        out.vt = VT_I4;
        out.lVal = v.code;
        break;
      case Role::Text:
        args.text = SysAllocStringLen(v.wide.data(), static_cast<UINT>(v.wide.size()));
        if (args.text == nullptr) return false;
        out.vt = VT_BSTR;
        out.bstrVal = args.text;
        break;
      case Role::Font:
        if (v.font == nullptr) return false;
        out.vt = VT_DISPATCH;
        out.pdispVal = v.font;
        break;
      case Role::Color:
        out.vt = VT_I4;
        out.lVal = UsesColorKey(inst, pp.arg) ? PackColor(v.color.r, v.color.g, v.color.b) : -1;
        break;
      case Role::ColorKey:
      case Role::AlphaAsMask: break;
    }
  }
  if (info.layout.imageArg < m.paramCount) {
    if (inst.overlay == nullptr) return false;
    VARIANT& out = args.variants[info.layout.imageArg];
    out.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    out.pparray = &inst.overlay;
  }
  return true;
}

// Host rows run top-down, the picture's bottom-up: row y of the frame is
// memory row height − 1 − y.
uint32_t* PictureRow(SAFEARRAY* picture, unsigned width, unsigned height, unsigned y) {
  return static_cast<uint32_t*>(picture->pvData) + size_t{height - 1 - y} * width;
}

// The mixer's overlay: a picture of its own, alpha cleared.
void CopyIn(SAFEARRAY* picture, unsigned width, unsigned height, const uint32_t* frame) {
  for (unsigned y = 0; y < height; ++y) {
    const uint32_t* from = frame + size_t{y} * width;
    uint32_t* to = PictureRow(picture, width, height, y);
    for (unsigned x = 0; x < width; ++x) to[x] = from[x] & kColourBytes;
  }
}

void PassThrough(const Instance& inst, const uint32_t* in, uint32_t* out) {
  if (in == nullptr || out == nullptr || in == out) return;
  std::memmove(out, in, size_t{inst.width} * inst.height * sizeof(uint32_t));
}

void Update(Instance& inst, const uint32_t* in, const uint32_t* second, uint32_t* out) {
  if (in == nullptr || out == nullptr) return;
  Arguments args;
  const bool mask = AlphaAsMask(inst);
  if (inst.frames == nullptr || (Info().kind == PluginKind::Mixer && (inst.overlay == nullptr || second == nullptr))) {
    PassThrough(inst, in, out);
    return;
  }
  if (inst.overlay != nullptr) CopyIn(inst.overlay, inst.width, inst.height, second);
  if (!FillArguments(inst, args)) {
    PassThrough(inst, in, out);
    return;
  }
  // The picture's row 0 is the frame's last row.
  const size_t last = size_t{inst.height - 1} * inst.width;
  const LONG step = -static_cast<LONG>(inst.width * kChannels);
  if (inst.frames->BindFrame(reinterpret_cast<const unsigned char*>(in + last), reinterpret_cast<unsigned char*>(out + last),
                             static_cast<LONG>(inst.width), static_cast<LONG>(inst.height), step) != S_OK ||
      FAILED(inst.object->put_UseMask(mask ? VARIANT_TRUE : VARIANT_FALSE))) {
    PassThrough(inst, in, out);
    return;
  }
  const HRESULT hr = Info().member->thunk(inst.object, args.pointers.data());
  // The object lets go of the host's frame at once.
  inst.frames->BindFrame(nullptr, nullptr, 0, 0, 0);
  if (hr != S_OK) PassThrough(inst, in, out);
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace
}  // namespace vorlane::frei0r

using namespace vorlane::frei0r;

extern "C" {

int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* out) {
  if (out == nullptr) return;
  try {
    const PluginInfo& info = Info();
    out->name = info.name.c_str();
    out->author = "Vorlane";
    out->plugin_type = info.kind == PluginKind::Mixer ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER;
    out->color_model = F0R_COLOR_MODEL_BGRA8888;
    out->frei0r_version = FREI0R_MAJOR_VERSION;
    out->major_version = VORLANE_VERSION_MAJOR;
    out->minor_version = VORLANE_VERSION_MINOR;
    out->num_params = static_cast<int>(info.layout.count);
    out->explanation = info.explanation.c_str();
  } catch (...) {
  }
}

void f0r_get_param_info(f0r_param_info_t* out, int index) {
  if (out == nullptr) return;
  try {
    const PluginInfo& info = Info();
    if (index < 0 || static_cast<size_t>(index) >= info.layout.count) return;
    out->name = info.paramNames[index].c_str();
    out->explanation = info.paramExplanations[index].c_str();
    switch (info.layout.params[index].role) {
      case Role::Completeness:
      case Role::Number: out->type = F0R_PARAM_DOUBLE; break;
      case Role::Bool:
      case Role::ColorKey:
      case Role::AlphaAsMask: out->type = F0R_PARAM_BOOL; break;
      case Role::Code:
      case Role::Text:
      case Role::Font: out->type = F0R_PARAM_STRING; break;
      case Role::Color: out->type = F0R_PARAM_COLOR; break;
    }
  } catch (...) {
  }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    if (Info().member == nullptr) return nullptr;
    auto* inst = new Instance;
    inst->width = width;
    inst->height = height;
    inst->object = MakeObject();
    // Sizes the component cannot hold are refused by BindFrame at the first
    // frame; the plugin then copies its input.
    if (width <= 0x7FFFFFFFu / kChannels && height <= 0x7FFFFFFFu / kChannels) inst->frames = FramesOf(inst->object);
    // Without an overlay the mixer cannot run; it copies its first input.
    if (Info().kind == PluginKind::Mixer) inst->overlay = MakePicture(width, height);
    SetDefaults(*inst);
    return inst;
  } catch (...) {
    return nullptr;
  }
}

void f0r_destruct(f0r_instance_t instance) {
  try {
    delete static_cast<Instance*>(instance);
  } catch (...) {
  }
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr) return;
  try {
    const PluginInfo& info = Info();
    if (index < 0 || static_cast<size_t>(index) >= info.layout.count) return;
    auto& inst = *static_cast<Instance*>(instance);
    const PluginParam& pp = info.layout.params[index];
    Value& v = inst.values[index];
    switch (pp.role) {
      case Role::Completeness:
      case Role::Number: {
        const double x = *static_cast<const double*>(param);
        if (x == x) v.number = Clamp01(x);
        break;
      }
      case Role::Bool:
      case Role::ColorKey:
      case Role::AlphaAsMask: {
        const double x = *static_cast<const double*>(param);
        if (x == x) v.number = x >= 0.5 ? 1 : 0;
        break;
      }
      case Role::Color: {
        const auto& c = *static_cast<const f0r_param_color_t*>(param);
        if (c.r == c.r && c.g == c.g && c.b == c.b)
          v.color = {static_cast<float>(Clamp01(c.r)), static_cast<float>(Clamp01(c.g)),
                     static_cast<float>(Clamp01(c.b))};
        break;
      }
      case Role::Code:
      case Role::Text:
      case Role::Font:
        SetText(v, pp.role, info.member->params[pp.arg], *static_cast<const char* const*>(param));
        break;
    }
  } catch (...) {
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr) return;
  try {
    const PluginInfo& info = Info();
    if (index < 0 || static_cast<size_t>(index) >= info.layout.count) return;
    auto& inst = *static_cast<Instance*>(instance);
    Value& v = inst.values[index];
    switch (info.layout.params[index].role) {
      case Role::Completeness:
      case Role::Number:
      case Role::Bool:
      case Role::ColorKey:
      case Role::AlphaAsMask: *static_cast<double*>(param) = v.number; break;
      case Role::Color: *static_cast<f0r_param_color_t*>(param) = v.color; break;
      case Role::Code:
      case Role::Text:
      case Role::Font: *static_cast<const char**>(param) = v.text.c_str(); break;
    }
  } catch (...) {
  }
}

void f0r_update(f0r_instance_t instance, double, const uint32_t* inframe, uint32_t* outframe) {
  if (instance == nullptr) return;
  try {
    auto& inst = *static_cast<Instance*>(instance);
    if (Info().kind == PluginKind::Mixer) PassThrough(inst, inframe, outframe);
    else Update(inst, inframe, nullptr, outframe);
  } catch (...) {
  }
}

void f0r_update2(f0r_instance_t instance, double, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t*, uint32_t* outframe) {
  if (instance == nullptr) return;
  try {
    auto& inst = *static_cast<Instance*>(instance);
    if (Info().kind == PluginKind::Mixer) Update(inst, inframe1, inframe2, outframe);
    else Update(inst, inframe1, nullptr, outframe);
  } catch (...) {
  }
}

}  // extern "C"
