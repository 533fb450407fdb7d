// The frei0r plugins as a host loads them: every plugin file of the build
// folder opened with dlopen and driven through its entry points, with the
// values hosts really pass (NaN times, null strings, frames of any size,
// instances made on many threads at once).  The frames the hosts produce are
// compared with the command line in hosts_test.py.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_model.h"

extern "C" {
#include <frei0r.h>
}

namespace {

namespace fs = std::filesystem;
using vorlane::automation::kMembers;
using vorlane::automation::Member;
using namespace vorlane::frei0r;

// The entry points of one loaded plugin file.
struct Plugin {
  std::string name;
  void* handle = nullptr;
  int (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*info)(f0r_plugin_info_t*) = nullptr;
  void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
  f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
  void (*destruct)(f0r_instance_t) = nullptr;
  void (*set)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*get)(f0r_instance_t, f0r_param_t, int) = nullptr;
  void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*) = nullptr;

  f0r_plugin_info_t Info() const {
    f0r_plugin_info_t i{};
    info(&i);
    return i;
  }
  f0r_param_info_t Param(int index) const {
    f0r_param_info_t p{};
    paramInfo(&p, index);
    return p;
  }
  bool Mixer() const { return Info().plugin_type == F0R_PLUGIN_TYPE_MIXER2; }
  // One frame through the plugin, as the host of its type calls it.
  void Run(f0r_instance_t inst, double time, const uint32_t* in, const uint32_t* second, uint32_t* out) const {
    if (Mixer()) update2(inst, time, in, second, nullptr, out);
    else update(inst, time, in, out);
  }
};

template <class F>
void Bind(void* handle, const char* symbol, F& to) {
  to = reinterpret_cast<F>(dlsym(handle, symbol));
  ASSERT_NE(to, nullptr) << symbol;
}

const std::vector<Plugin>& Plugins() {
  static const std::vector<Plugin> plugins = [] {
    std::vector<Plugin> all;
    for (const Member& m : kMembers) {
      if (KindOfPlugin(m) == PluginKind::None) continue;
      Plugin p;
      p.name = std::string(NameOf(m).View());
      const std::string path = std::string(VORLANE_FREI0R_DIR) + "/" + p.name + ".so";
      p.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (p.handle == nullptr) {
        ADD_FAILURE() << dlerror();
        continue;
      }
      Bind(p.handle, "f0r_init", p.init);
      Bind(p.handle, "f0r_deinit", p.deinit);
      Bind(p.handle, "f0r_get_plugin_info", p.info);
      Bind(p.handle, "f0r_get_param_info", p.paramInfo);
      Bind(p.handle, "f0r_construct", p.construct);
      Bind(p.handle, "f0r_destruct", p.destruct);
      Bind(p.handle, "f0r_set_param_value", p.set);
      Bind(p.handle, "f0r_get_param_value", p.get);
      Bind(p.handle, "f0r_update", p.update);
      Bind(p.handle, "f0r_update2", p.update2);
      p.init();
      all.push_back(p);
    }
    return all;
  }();
  return plugins;
}

std::vector<uint32_t> RandomFrame(unsigned width, unsigned height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> frame(size_t{width} * height);
  for (uint32_t& px : frame) px = rng();
  return frame;
}

// The plugin files are exactly the members the model makes plugins of, each
// named after its member, with the filter/mixer type, colour model and
// parameters the model gives; GStreamer names its elements after the info's
// name, so it must equal the file's.
TEST(Frei0rPlugins, EveryPluginIsInTheBuildFolderAndDescribesItselfFromTheTable) {
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(VORLANE_FREI0R_DIR)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("vorlane-", 0) == 0) files.insert(file);
  }
  std::set<std::string> expected;
  for (const Plugin& p : Plugins()) expected.insert(p.name + ".so");
  expected.insert("vorlane-transition.so");  // the mixer of two inputs through a pattern, of no member of its own
  EXPECT_EQ(files, expected);
  EXPECT_EQ(Plugins().size(), 43u);  // 44 operations; DrawImagePtr is DrawImage's mixer

  for (const Plugin& p : Plugins()) {
    SCOPED_TRACE(p.name);
    const f0r_plugin_info_t info = p.Info();
    EXPECT_EQ(std::string(info.name), p.name);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_BGRA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_EQ(info.plugin_type, p.name == "vorlane-drawimage" ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER);
    ASSERT_GE(info.num_params, 2);
    const f0r_param_info_t first = p.Param(0);
    EXPECT_STREQ(first.name, "Completeness");
    EXPECT_EQ(first.type, F0R_PARAM_DOUBLE);
    const f0r_param_info_t last = p.Param(info.num_params - 1);
    EXPECT_STREQ(last.name, "use-alpha-as-mask");
    EXPECT_EQ(last.type, F0R_PARAM_BOOL);
    std::set<std::string> names;
    for (int i = 0; i < info.num_params; ++i) {
      const f0r_param_info_t param = p.Param(i);
      ASSERT_NE(param.name, nullptr);
      ASSERT_NE(param.explanation, nullptr);
      EXPECT_TRUE(names.insert(param.name).second) << "two parameters named " << param.name;
    }
  }
}

// The parameters of a few plugins, in the host's terms: the roles the model
// gives, with ranges spelled out in the explanations.
TEST(Frei0rPlugins, ParametersFollowTheMappingRules) {
  struct Case {
    const char* plugin;
    std::vector<std::pair<std::string, int>> params;
  };
  const Case cases[] = {
      {"vorlane-adjusthue", {{"Completeness", F0R_PARAM_DOUBLE}, {"Angle", F0R_PARAM_DOUBLE},
                             {"use-alpha-as-mask", F0R_PARAM_BOOL}}},
      {"vorlane-adjustgrayscale", {{"Completeness", F0R_PARAM_DOUBLE}, {"Desaturate", F0R_PARAM_BOOL},
                                   {"use-alpha-as-mask", F0R_PARAM_BOOL}}},
      {"vorlane-transformmirror", {{"Completeness", F0R_PARAM_DOUBLE}, {"Level", F0R_PARAM_DOUBLE},
                                   {"Type", F0R_PARAM_STRING}, {"use-alpha-as-mask", F0R_PARAM_BOOL}}},
      {"vorlane-drawtexta", {{"Completeness", F0R_PARAM_DOUBLE}, {"Left", F0R_PARAM_DOUBLE},
                             {"Top", F0R_PARAM_DOUBLE}, {"Text", F0R_PARAM_STRING}, {"Font", F0R_PARAM_STRING},
                             {"Color", F0R_PARAM_COLOR}, {"Alpha", F0R_PARAM_DOUBLE},
                             {"use-alpha-as-mask", F0R_PARAM_BOOL}}},
      {"vorlane-drawimage", {{"Completeness", F0R_PARAM_DOUBLE}, {"Left", F0R_PARAM_DOUBLE},
                             {"Top", F0R_PARAM_DOUBLE}, {"Color", F0R_PARAM_COLOR}, {"Alpha", F0R_PARAM_DOUBLE},
                             {"use-color-key", F0R_PARAM_BOOL}, {"use-alpha-as-mask", F0R_PARAM_BOOL}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const Plugin* plugin = nullptr;
    for (const Plugin& p : Plugins())
      if (p.name == c.plugin) plugin = &p;
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Info().num_params, static_cast<int>(c.params.size()));
    for (size_t i = 0; i < c.params.size(); ++i) {
      const f0r_param_info_t param = plugin->Param(static_cast<int>(i));
      EXPECT_EQ(param.name, c.params[i].first);
      EXPECT_EQ(param.type, c.params[i].second) << param.name;
    }
  }
  const Plugin* hue = nullptr;
  for (const Plugin& p : Plugins())
    if (p.name == "vorlane-adjusthue") hue = &p;
  ASSERT_NE(hue, nullptr);
  EXPECT_STREQ(hue->Param(1).explanation, "Angle: 0..1 maps linearly onto -360 .. 360");
}

TEST(Frei0rPlugins, NumbersMapLinearlyOntoTheRangeAndIntegersRoundToNearest) {
  EXPECT_EQ(MapUnit(0.75, {-360, 360}), 180);
  EXPECT_EQ(MapUnit(0, {2, 255}), 2);
  EXPECT_EQ(MapUnit(1, {2, 255}), 255);
  vorlane::automation::ParamHint width{0, 1, {}, Extent::Width};
  EXPECT_EQ(MapUnit(0.25, RangeOf(width, 64, 48)), 16);
  vorlane::automation::ParamHint side{0, 0.5, {}, Extent::Side};
  EXPECT_EQ(MapUnit(1, RangeOf(side, 64, 48)), 24);
  EXPECT_EQ(NearestLong(127.5), 128);
  EXPECT_EQ(NearestLong(-127.5), -128);
  EXPECT_EQ(NearestLong(2.4999), 2);
  EXPECT_EQ(NearestLong(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(NearestLong(1e300), 2147483647);
  EXPECT_EQ(NearestLong(-1e300), -2147483647 - 1);
  EXPECT_EQ(PackColor(1, 0.5f, 0), 0x0080FF);
  EXPECT_EQ(PackColor(0, 0, 1), 0xFF0000);
}

// A new instance's parameters start at the member table's defaults: a
// number where its default lies in its range, a colour's channels, a code,
// text and font as written, the colour key and the mask off.
TEST(Frei0rPlugins, ParametersStartAtTheTablesDefaults) {
  const struct {
    const char* plugin;
    int index;
    std::variant<double, std::string, f0r_param_color_t> value;
  } cases[] = {
      {"vorlane-adjustcontrast", 0, 1.0},
      {"vorlane-adjustcontrast", 1, 0.8},  // Level 60 on -100..100
      {"vorlane-adjustbrightnessex", 3, 195.0 / 510},  // LevelB -60 on -255..255
      {"vorlane-transformflip", 1, 1.0},  // Vertical on
      {"vorlane-drawline", 1, 0.0625},  // X1 20 of 320
      {"vorlane-drawline", 5, f0r_param_color_t{1, 0, 0}},
      {"vorlane-drawline", 6, 1.0},  // Alpha 255
      {"vorlane-drawmovobject", 0, 0.5},
      {"vorlane-drawmovobject", 1, std::string("1305")},
      {"vorlane-drawmovobject", 3, f0r_param_color_t{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f}},
      {"vorlane-drawtexta", 3, std::string("Vorlane")},
      {"vorlane-drawtexta", 4, std::string("DejaVu Sans 24")},
      {"vorlane-drawimage", 4, 220.0 / 255},  // Alpha 220 (the overlay is no parameter)
      {"vorlane-drawimage", 5, 0.0},  // use-color-key
      {"vorlane-drawimage", 6, 0.0},  // use-alpha-as-mask
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + std::to_string(c.index));
    const Plugin* plugin = nullptr;
    for (const Plugin& p : Plugins())
      if (p.name == c.plugin) plugin = &p;
    ASSERT_NE(plugin, nullptr);
    f0r_instance_t inst = plugin->construct(32, 24);
    ASSERT_NE(inst, nullptr);
    if (const double* number = std::get_if<double>(&c.value)) {
      double v = -99;
      plugin->get(inst, &v, c.index);
      EXPECT_DOUBLE_EQ(v, *number);
    } else if (const std::string* text = std::get_if<std::string>(&c.value)) {
      const char* v = nullptr;
      plugin->get(inst, &v, c.index);
      EXPECT_EQ(std::string(v == nullptr ? "(null)" : v), *text);
    } else {
      const f0r_param_color_t want = std::get<f0r_param_color_t>(c.value);
      f0r_param_color_t v{-1, -1, -1};
      plugin->get(inst, &v, c.index);
      EXPECT_EQ(v.r, want.r);
      EXPECT_EQ(v.g, want.g);
      EXPECT_EQ(v.b, want.b);
    }
    plugin->destruct(inst);
  }
}

// The loaded plugin of that name, or null.
const Plugin* Named(const std::string& name) {
  for (const Plugin& p : Plugins())
    if (p.name == name) return &p;
  return nullptr;
}

// Every value a host may set: bad ones are clamped or leave the last good
// value in place; a later good value is taken.
TEST(Frei0rPlugins, BadValuesAreClampedOrIgnored) {
  const Plugin* mirror = Named("vorlane-transformmirror");
  const Plugin* text = Named("vorlane-drawtexta");
  ASSERT_NE(mirror, nullptr);
  ASSERT_NE(text, nullptr);
  f0r_instance_t inst = mirror->construct(16, 16);
  ASSERT_NE(inst, nullptr);
  auto getDouble = [&](const Plugin& p, f0r_instance_t i, int index) {
    double v = -99;
    p.get(i, &v, index);
    return v;
  };
  auto getString = [&](const Plugin& p, f0r_instance_t i, int index) {
    const char* s = nullptr;
    p.get(i, &s, index);
    return std::string(s == nullptr ? "(null)" : s);
  };
  EXPECT_EQ(getDouble(*mirror, inst, 0), 1);  // Completeness defaults to 1
  double v = 0.3;
  mirror->set(inst, &v, 0);
  v = std::numeric_limits<double>::quiet_NaN();
  mirror->set(inst, &v, 0);
  EXPECT_EQ(getDouble(*mirror, inst, 0), 0.3);
  v = 7;
  mirror->set(inst, &v, 0);
  EXPECT_EQ(getDouble(*mirror, inst, 0), 1);
  v = -std::numeric_limits<double>::infinity();
  mirror->set(inst, &v, 1);
  EXPECT_EQ(getDouble(*mirror, inst, 1), 0);

  EXPECT_EQ(getString(*mirror, inst, 2), "8100");  // the first code
  for (const char* bad : {"abc", "99999", "8104", "", "8101x", "-8101", "99999999999999999999"}) {
    const char* s = bad;
    mirror->set(inst, &s, 2);
    EXPECT_EQ(getString(*mirror, inst, 2), "8100") << bad;
  }
  const char* good = " 8103";
  mirror->set(inst, &good, 2);
  EXPECT_EQ(getString(*mirror, inst, 2), "8103");
  const char* none = nullptr;
  mirror->set(inst, &none, 2);
  EXPECT_EQ(getString(*mirror, inst, 2), "8103");
  mirror->set(inst, nullptr, 2);
  mirror->set(inst, &v, -1);
  mirror->set(inst, &v, 1000);
  mirror->get(inst, &v, 1000);
  mirror->destruct(inst);

  inst = text->construct(40, 20);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(getString(*text, inst, 4), "DejaVu Sans 24");
  for (const char* bad : {"DejaVu Sans 0", "Sans -3", "Sans 20000", "Sans -0.0"}) {
    const char* s = bad;
    text->set(inst, &s, 4);
    EXPECT_EQ(getString(*text, inst, 4), "DejaVu Sans 24") << bad;
  }
  const char* font = "DejaVu Serif 9 italic";
  text->set(inst, &font, 4);
  EXPECT_EQ(getString(*text, inst, 4), font);
  f0r_param_color_t colour{std::numeric_limits<float>::quiet_NaN(), 1, 1};
  text->set(inst, &colour, 5);
  f0r_param_color_t read{-1, -1, -1};
  text->get(inst, &read, 5);
  EXPECT_EQ(read.r, 0);
  colour = {2, -1, 0.5f};
  text->set(inst, &colour, 5);
  text->get(inst, &read, 5);
  EXPECT_EQ(read.r, 1);
  EXPECT_EQ(read.g, 0);
  EXPECT_EQ(read.b, 0.5f);
  text->destruct(inst);
}

// What the plugins write on standard error while `work` runs.
std::string StandardError(const std::function<void()>& work) {
  std::fflush(stderr);
  char name[] = "/tmp/vorlane-stderr-XXXXXX";
  const int file = mkstemp(name);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  work();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char chunk[4096];
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(file);
  unlink(name);
  return text;
}

// A code that is none of the parameter's codes and a font that is not drawn
// as written are named on standard error, once while a host sets the same
// text frame after frame; the last good code stays, a face no font has is
// drawn in the face fontconfig gives.
TEST(Frei0rPlugins, BadCodesAndFontsAreNamedOnce) {
  const Plugin* mirror = Named("vorlane-transformmirror");
  const Plugin* text = Named("vorlane-drawtexta");
  ASSERT_NE(mirror, nullptr);
  ASSERT_NE(text, nullptr);
  f0r_instance_t inst = mirror->construct(16, 16);
  const std::string codes = StandardError([&] {
    for (const char* code : {"9999", "9999", "9999", "8101", "8104"}) mirror->set(inst, &code, 2);
  });
  mirror->destruct(inst);
  EXPECT_EQ(codes,
            "vorlane-transformmirror: warning: Type '9999' is none of its codes (8100, 8101, 8102, 8103); 8100 stays\n"
            "vorlane-transformmirror: warning: Type '8104' is none of its codes (8100, 8101, 8102, 8103); 8101 stays\n");
  inst = text->construct(40, 20);
  const std::string fonts = StandardError([&] {
    for (const char* font : {"Nonexistent Face 40", "Nonexistent Face 40", "DejaVu Sans 0", "dejavu sans 9 Bold"})
      text->set(inst, &font, 4);
  });
  const char* now = nullptr;
  text->get(inst, &now, 4);
  EXPECT_STREQ(now, "dejavu sans 9 Bold");
  text->destruct(inst);
  std::istringstream lines(fonts);
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_FALSE(std::getline(lines, more)) << fonts;
  EXPECT_EQ(first.rfind("vorlane-drawtexta: warning: Font 'Nonexistent Face 40': no installed font is called "
                        "'Nonexistent Face'; the text is drawn in ", 0), 0u) << fonts;
  EXPECT_EQ(second, "vorlane-drawtexta: warning: Font 'DejaVu Sans 0': the size must be above 0 and at most 10000 points; "
                    "'Nonexistent Face 40' stays");
}

// Frames of every size, every time value a host passes, every plugin with
// its defaults and with random slider values: no crash, the input's alpha in
// every output pixel, a frame the component cannot work on (under 2 × 2)
// copied through; the same bytes whether the host passes one buffer for
// input and output or two.
TEST(Frei0rPlugins, AnyFrameSizeAndTimeValue) {
  const std::pair<unsigned, unsigned> sizes[] = {{0, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {17, 9}, {33, 20}};
  const double times[] = {0, 1.5, -1e300, -9.2e18, 1e300, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  std::mt19937 rng(7);
  for (const Plugin& p : Plugins()) {
    SCOPED_TRACE(p.name);
    const int count = p.Info().num_params;
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      f0r_instance_t inst = p.construct(w, h);
      ASSERT_NE(inst, nullptr);
      for (int i = 0; i < count; ++i) {
        const f0r_param_info_t param = p.Param(i);
        if (param.type == F0R_PARAM_DOUBLE || param.type == F0R_PARAM_BOOL) {
          double v = std::uniform_real_distribution<double>(-0.2, 1.2)(rng);
          p.set(inst, &v, i);
        } else if (param.type == F0R_PARAM_COLOR) {
          f0r_param_color_t c{0.25f, 0.5f, 1};
          p.set(inst, &c, i);
        }
      }
      const std::vector<uint32_t> in = RandomFrame(w, h, rng());
      const std::vector<uint32_t> second = RandomFrame(w, h, rng());
      for (const double time : times) {
        std::vector<uint32_t> out(in.size(), 0xDEADBEEF);
        p.Run(inst, time, in.data(), second.data(), out.data());
        for (size_t k = 0; k < in.size(); ++k) ASSERT_EQ(out[k] >> 24, in[k] >> 24) << "alpha of pixel " << k;
        if (w < 2 || h < 2) {
          EXPECT_EQ(out, in);
        }
        std::vector<uint32_t> inPlace = in;
        p.Run(inst, time, inPlace.data(), second.data(), inPlace.data());
        if (p.name != "vorlane-effectnoise" && p.name != "vorlane-effectdiffuse") {
          EXPECT_EQ(inPlace, out) << "time " << time;
        }
      }
      p.destruct(inst);
    }
  }
}

// An instance runs on the cores the process may use unless VORLANE_THREADS
// says otherwise; the frames are the same for every count (values that are
// not a whole number from 1 mean the default).
TEST(Frei0rPlugins, ThreadsFromTheEnvironmentChangeNoByte) {
  constexpr unsigned w = 37, h = 29;
  const char* before = std::getenv("VORLANE_THREADS");
  const std::string saved = before != nullptr ? before : "";
  for (const Plugin& p : Plugins()) {
    if (p.name == "vorlane-effectnoise" || p.name == "vorlane-effectdiffuse") continue;  // random by design
    SCOPED_TRACE(p.name);
    const std::vector<uint32_t> in = RandomFrame(w, h, 11), second = RandomFrame(w, h, 12);
    std::vector<uint32_t> want;
    for (const char* threads : {"1", "", "3", "8", "0", "x"}) {
      setenv("VORLANE_THREADS", threads, 1);
      f0r_instance_t inst = p.construct(w, h);
      unsetenv("VORLANE_THREADS");
      std::vector<uint32_t> out(in.size(), 0xDEADBEEF);
      p.Run(inst, 0, in.data(), second.data(), out.data());
      p.destruct(inst);
      if (want.empty()) want = out;
      EXPECT_EQ(out, want) << "VORLANE_THREADS=" << threads;
    }
  }
  if (!saved.empty()) setenv("VORLANE_THREADS", saved.c_str(), 1);
}

// An instance keeps nothing from one frame to the next: a frame gives the
// same bytes after another frame as on a fresh instance, and when it is
// given twice (as MLT does with the last frame).
TEST(Frei0rPlugins, NoStateAcrossFrames) {
  constexpr unsigned w = 24, h = 18;
  for (const Plugin& p : Plugins()) {
    if (p.name == "vorlane-effectnoise" || p.name == "vorlane-effectdiffuse") continue;  // random by design
    SCOPED_TRACE(p.name);
    const std::vector<uint32_t> a = RandomFrame(w, h, 1), b = RandomFrame(w, h, 2), o = RandomFrame(w, h, 3);
    f0r_instance_t fresh = p.construct(w, h);
    f0r_instance_t used = p.construct(w, h);
    std::vector<uint32_t> expected(a.size()), got(a.size()), again(a.size());
    p.Run(fresh, 0, b.data(), o.data(), expected.data());
    p.Run(used, 0, a.data(), a.data(), got.data());
    p.Run(used, 0, b.data(), o.data(), got.data());
    p.Run(used, 0, b.data(), o.data(), again.data());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(again, expected);
    p.destruct(fresh);
    p.destruct(used);
  }
}

// Hosts make and drop instances on several threads at once (GStreamer and
// MLT pipelines, ffmpeg's filter threads).
TEST(Frei0rPlugins, InstancesMadeAndDestroyedConcurrently) {
  const Plugin* plugins[3] = {};
  for (const Plugin& p : Plugins()) {
    if (p.name == "vorlane-drawtexta") plugins[0] = &p;
    if (p.name == "vorlane-effectblur") plugins[1] = &p;
    if (p.name == "vorlane-drawimage") plugins[2] = &p;
  }
  for (const Plugin* p : plugins) ASSERT_NE(p, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const Plugin& p = *plugins[(t + round) % 3];
        const unsigned w = 8 + static_cast<unsigned>(t), h = 6 + static_cast<unsigned>(round % 5);
        f0r_instance_t inst = p.construct(w, h);
        const std::vector<uint32_t> in = RandomFrame(w, h, static_cast<uint32_t>(round));
        std::vector<uint32_t> out(in.size());
        p.Run(inst, round, in.data(), in.data(), out.data());
        p.destruct(inst);
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

// The transition mixer: two inputs, its three parameters, the pattern codes
// and families of DrawMovObject's entry in its description, and a code that
// names no pattern refused.
TEST(Frei0rPlugins, TransitionMixerDescribesItsCodes) {
  const std::string path = std::string(VORLANE_FREI0R_DIR) + "/vorlane-transition.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  Plugin p;
  p.name = "vorlane-transition";
  Bind(handle, "f0r_get_plugin_info", p.info);
  Bind(handle, "f0r_get_param_info", p.paramInfo);
  Bind(handle, "f0r_construct", p.construct);
  Bind(handle, "f0r_destruct", p.destruct);
  Bind(handle, "f0r_set_param_value", p.set);
  Bind(handle, "f0r_get_param_value", p.get);
  const f0r_plugin_info_t info = p.Info();
  EXPECT_STREQ(info.name, "vorlane-transition");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
  ASSERT_EQ(info.num_params, 3);
  const char* names[] = {"Completeness", "Type", "Divisions"};
  const int types[] = {F0R_PARAM_DOUBLE, F0R_PARAM_STRING, F0R_PARAM_DOUBLE};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(p.Param(i).name, names[i]);
    EXPECT_EQ(p.Param(i).type, types[i]);
  }
  const std::string typeText = p.Param(1).explanation;
  for (const Member& m : kMembers)
    if (m.name == "DrawMovObject")
      for (const vorlane::automation::CodeRange& r : m.params[1].hint.codes) {
        EXPECT_NE(typeText.find(std::to_string(r.first) + "-" + std::to_string(r.last)), std::string::npos);
        EXPECT_NE(typeText.find(std::string(r.family)), std::string::npos);
      }
  f0r_instance_t inst = p.construct(8, 6);
  ASSERT_NE(inst, nullptr);
  const char* code = "1305";
  p.set(inst, &code, 1);
  const char* none = "1208";
  p.set(inst, &none, 1);
  const char* now = nullptr;
  p.get(inst, &now, 1);
  EXPECT_STREQ(now, "1305");
  p.destruct(inst);
}

}  // namespace
