// The frei0r mixer vorlane-transition: from the first input to the second
// through a DrawMovObject pattern, each frame made by the shared transition
// renderer (transition.h), so that it gives the command line's and Python's
// frames.  The host's top-down frames are read and written in place, with
// no copy of its own; the fourth byte is blended like the colour.
//
// Parameters: Completeness (0 shows the first input, 1 the second), Type (a
// pattern code, written as a number) and Divisions (0 to 1 onto 0 to a
// quarter of the frame's smaller side, as the DrawMovObject plugin maps it).
// Their descriptions come from DrawMovObject's entry in the member table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "plugin_model.h"
#include "transition.h"

extern "C" {
#include <frei0r.h>
}

namespace vorlane::frei0r {
namespace {

constexpr double kDefaultCompleteness = 0;
constexpr double kDefaultDivisions = 0;  // one cell: the pattern spans the frame
enum ParamIndex { kCompleteness, kType, kDivisions, kParamCount };

const Member& MovObject() {
  static const Member* member = [] {
    for (const Member& m : automation::kMembers)
      if (m.name == std::string_view("DrawMovObject")) return &m;
    return static_cast<const Member*>(nullptr);
  }();
  return *member;
}

const Param& MemberParam(std::string_view name) {
  for (const Param& p : MovObject().Params())
    if (p.name == name) return p;
  return MovObject().params[0];
}

struct Texts {
  std::string explanation, completeness, type, divisions;
};

const Texts& Descriptions() {
  static const Texts texts = [] {
    Texts t;
    t.explanation = "From the first input to the second through one of the patterns of DrawMovObject (the " +
                    std::string(MovObject().help) +
                    " member of Vorlane's VideoTransform): the second input where the pattern covers the "
                    "frame, the first elsewhere";
    t.completeness = "How far the transition has gone, 0 (the first input) to 1 (the second); animate it with "
                     "the host's keyframes or controllers";
    t.type = "Type code of the pattern, written as a number: " + DescribeCodes(MemberParam("Type").hint);
    const Range r = RangeOf(MemberParam("Divisions").hint, 1, 1);
    char range[64];
    std::snprintf(range, sizeof range, "%g .. %g", r.low, r.high);
    t.divisions = "Divisions, cells across and down: 0..1 maps linearly onto " + std::string(range) +
                  " x the smaller of frame width and height, rounded to the nearest integer (below 1: one cell)";
    return t;
  }();
  return texts;
}

struct Instance {
  unsigned width = 0, height = 0;
  VorlaneTransition* renderer = nullptr;
  double completeness = kDefaultCompleteness;
  double divisions = kDefaultDivisions;
  LONG type = 0;
  std::string typeText;
  ~Instance() { VorlaneTransitionDestroy(renderer); }
};

double Clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

void SetType(Instance& inst, const char* text) {
  if (text == nullptr) return;
  char* end = nullptr;
  errno = 0;
  const long code = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || code < INT32_MIN || code > INT32_MAX ||
      !VorlaneTransitionIsPattern(static_cast<int32_t>(code)))
    return;  // a code that names no pattern keeps the one before
  inst.type = static_cast<LONG>(code);
  inst.typeText = std::to_string(code);
}

}  // namespace
}  // namespace vorlane::frei0r

using namespace vorlane::frei0r;

extern "C" {

int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* out) {
  if (out == nullptr) return;
  try {
    out->name = "vorlane-transition";
    out->author = "Vorlane";
    out->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    out->color_model = F0R_COLOR_MODEL_BGRA8888;
    out->frei0r_version = FREI0R_MAJOR_VERSION;
    out->major_version = VORLANE_VERSION_MAJOR;
    out->minor_version = VORLANE_VERSION_MINOR;
    out->num_params = kParamCount;
    out->explanation = Descriptions().explanation.c_str();
  } catch (...) {
  }
}

void f0r_get_param_info(f0r_param_info_t* out, int index) {
  if (out == nullptr) return;
  try {
    const Texts& t = Descriptions();
    switch (index) {
      case kCompleteness: *out = {"Completeness", F0R_PARAM_DOUBLE, t.completeness.c_str()}; break;
      case kType: *out = {"Type", F0R_PARAM_STRING, t.type.c_str()}; break;
      case kDivisions: *out = {"Divisions", F0R_PARAM_DOUBLE, t.divisions.c_str()}; break;
      default: break;
    }
  } catch (...) {
  }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    auto* inst = new Instance;
    inst->width = width;
    inst->height = height;
    inst->renderer = VorlaneTransitionCreate();
    SetType(*inst, std::to_string(MemberParam("Type").hint.codes.front().first).c_str());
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
    auto& inst = *static_cast<Instance*>(instance);
    switch (index) {
      case kCompleteness:
      case kDivisions: {
        const double x = *static_cast<const double*>(param);
        if (x == x) (index == kCompleteness ? inst.completeness : inst.divisions) = Clamp01(x);
        break;
      }
      case kType: SetType(inst, *static_cast<const char* const*>(param)); break;
      default: break;
    }
  } catch (...) {
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance == nullptr || param == nullptr) return;
  try {
    auto& inst = *static_cast<Instance*>(instance);
    switch (index) {
      case kCompleteness: *static_cast<double*>(param) = inst.completeness; break;
      case kDivisions: *static_cast<double*>(param) = inst.divisions; break;
      case kType: *static_cast<const char**>(param) = inst.typeText.c_str(); break;
      default: break;
    }
  } catch (...) {
  }
}

// A mixer called as a filter has no second input: the frame passes.
void f0r_update(f0r_instance_t instance, double, const uint32_t* inframe, uint32_t* outframe) {
  if (instance == nullptr || inframe == nullptr || outframe == nullptr) return;
  const auto& inst = *static_cast<Instance*>(instance);
  if (inframe != outframe) std::memmove(outframe, inframe, static_cast<size_t>(inst.width) * inst.height * 4);
}

void f0r_update2(f0r_instance_t instance, double, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t*, uint32_t* outframe) {
  if (instance == nullptr || inframe1 == nullptr || outframe == nullptr) return;
  try {
    auto& inst = *static_cast<Instance*>(instance);
    const size_t bytes = static_cast<size_t>(inst.width) * inst.height * 4;
    if (inframe2 == nullptr || inst.renderer == nullptr || inst.width > 0x7FFFFFFF || inst.height > 0x7FFFFFFF ||
        VorlaneTransitionRender(inst.renderer, reinterpret_cast<const uint8_t*>(inframe1),
                                reinterpret_cast<const uint8_t*>(inframe2), reinterpret_cast<uint8_t*>(outframe),
                                static_cast<int32_t>(inst.width), static_cast<int32_t>(inst.height),
                                VORLANE_ROWS_TOP_DOWN, inst.completeness, inst.type,
                                NearestLong(MapUnit(inst.divisions, RangeOf(MemberParam("Divisions").hint,
                                                                            inst.width, inst.height)))) < 0) {
      // What cannot be drawn shows the first input.
      if (reinterpret_cast<const void*>(inframe1) != outframe) std::memmove(outframe, inframe1, bytes);
    }
  } catch (...) {
  }
}

}  // extern "C"
