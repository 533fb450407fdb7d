// The colour adjustments on a 1080p frame, one benchmark per operation, and
// the plain one-pixel-at-a-time kernels behind AdjustHue and AdjustSaturation
// for comparison with the vector forms the methods use.
#include <functional>

#include "adjust/colour_space.h"
#include "frame.h"

namespace vorlane::bench {
namespace {

struct AdjustBenchmark {
  const char* name;
  std::function<HRESULT(FrameObject&)> call;
};

ImageView FrameView(FrameObject& f) { return ImageView{f.Pixels(), kFrameWidth, kFrameHeight, false}; }

const AdjustBenchmark kAdjustBenchmarks[] = {
    {"BM_AdjustBrightness", [](FrameObject& f) { return f->AdjustBrightness(0.5, 100); }},
    {"BM_AdjustBrightnessEx", [](FrameObject& f) { return f->AdjustBrightnessEx(0.5, 100, -50, 20); }},
    {"BM_AdjustContrast", [](FrameObject& f) { return f->AdjustContrast(0.7, 40); }},
    {"BM_AdjustGamma", [](FrameObject& f) { return f->AdjustGamma(0.7, -40); }},
    {"BM_AdjustEqualize", [](FrameObject& f) { return f->AdjustEqualize(0.7); }},
    {"BM_AdjustInvert", [](FrameObject& f) { return f->AdjustInvert(0.7); }},
    {"BM_AdjustPosterize", [](FrameObject& f) { return f->AdjustPosterize(0.7, 5); }},
    {"BM_AdjustTemperature", [](FrameObject& f) { return f->AdjustTemperature(0.7, 60); }},
    {"BM_AdjustThreshold", [](FrameObject& f) { return f->AdjustThreshold(0.7, 128, VARIANT_FALSE); }},
    {"BM_AdjustThresholdGray", [](FrameObject& f) { return f->AdjustThreshold(0.7, 128, VARIANT_TRUE); }},
    {"BM_AdjustAutocontrast", [](FrameObject& f) { return f->AdjustAutocontrast(0.7); }},
    {"BM_AdjustAutolevels", [](FrameObject& f) { return f->AdjustAutolevels(0.7); }},
    {"BM_AdjustGrayscale", [](FrameObject& f) { return f->AdjustGrayscale(0.7, VARIANT_FALSE); }},
    {"BM_AdjustGrayscaleDesaturate", [](FrameObject& f) { return f->AdjustGrayscale(0.7, VARIANT_TRUE); }},
    {"BM_AdjustColorize", [](FrameObject& f) { return f->AdjustColorize(0.7, 200, 100, 30); }},
    {"BM_AdjustHue", [](FrameObject& f) { return f->AdjustHue(0.7, 120); }},
    {"BM_AdjustSaturation", [](FrameObject& f) { return f->AdjustSaturation(0.7, 50); }},
    {"BM_HuePlainKernel",
     [](FrameObject& f) {
       adjust::HuePixelsPlain(FrameView(f), 0.7, 120);
       return S_OK;
     }},
    {"BM_SaturationPlainKernel",
     [](FrameObject& f) {
       adjust::SaturationPixelsPlain(FrameView(f), (50 * 0.7) * 0.01);
       return S_OK;
     }},
};

const bool kRegistered = [] {
  for (const AdjustBenchmark& b : kAdjustBenchmarks) {
    benchmark::RegisterBenchmark(b.name, [&b](benchmark::State& state) { RunOnFrame(state, b.call); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
