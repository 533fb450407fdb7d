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
