// The colour adjustments on a 1080p frame, one benchmark per operation.
#include "frame.h"

namespace vorlane::bench {
namespace {

#define VORLANE_ADJUST_BENCH(name, call)                                              \
  void BM_##name(benchmark::State& state) {                                          \
    RunOnFrame(state, [](FrameObject& f) { return f->call; });                       \
  }                                                                                  \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

VORLANE_ADJUST_BENCH(AdjustBrightness, AdjustBrightness(0.5, 100));
VORLANE_ADJUST_BENCH(AdjustBrightnessEx, AdjustBrightnessEx(0.5, 100, -50, 20));
VORLANE_ADJUST_BENCH(AdjustContrast, AdjustContrast(0.7, 40));
VORLANE_ADJUST_BENCH(AdjustGamma, AdjustGamma(0.7, -40));
VORLANE_ADJUST_BENCH(AdjustEqualize, AdjustEqualize(0.7));
VORLANE_ADJUST_BENCH(AdjustInvert, AdjustInvert(0.7));
VORLANE_ADJUST_BENCH(AdjustPosterize, AdjustPosterize(0.7, 5));
VORLANE_ADJUST_BENCH(AdjustTemperature, AdjustTemperature(0.7, 60));
VORLANE_ADJUST_BENCH(AdjustThreshold, AdjustThreshold(0.7, 128, VARIANT_FALSE));
VORLANE_ADJUST_BENCH(AdjustThresholdGray, AdjustThreshold(0.7, 128, VARIANT_TRUE));
VORLANE_ADJUST_BENCH(AdjustAutocontrast, AdjustAutocontrast(0.7));
VORLANE_ADJUST_BENCH(AdjustAutolevels, AdjustAutolevels(0.7));
VORLANE_ADJUST_BENCH(AdjustGrayscale, AdjustGrayscale(0.7, VARIANT_FALSE));
VORLANE_ADJUST_BENCH(AdjustGrayscaleDesaturate, AdjustGrayscale(0.7, VARIANT_TRUE));
VORLANE_ADJUST_BENCH(AdjustColorize, AdjustColorize(0.7, 200, 100, 30));
VORLANE_ADJUST_BENCH(AdjustHue, AdjustHue(0.7, 120));
VORLANE_ADJUST_BENCH(AdjustSaturation, AdjustSaturation(0.7, 50));

}  // namespace
}  // namespace vorlane::bench

// The plain one-pixel-at-a-time kernels behind AdjustHue and AdjustSaturation,
// for comparison with the vector forms the methods use.
#include "adjust/colour_space.h"

namespace vorlane::bench {
namespace {

void BM_HuePlainKernel(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) {
    adjust::HuePixelsPlain(ImageView{f.Pixels(), kFrameWidth, kFrameHeight, false}, 0.7, 120);
    return 0;
  });
}
BENCHMARK(BM_HuePlainKernel)->Unit(benchmark::kMillisecond);

void BM_SaturationPlainKernel(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) {
    adjust::SaturationPixelsPlain(ImageView{f.Pixels(), kFrameWidth, kFrameHeight, false}, 0.35);
    return 0;
  });
}
BENCHMARK(BM_SaturationPlainKernel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlane::bench
