// The colour adjustments on a 1080p frame, one benchmark per operation, each
// called through the interface on the photographic-like picture (a table
// lookup or a histogram runs faster on a flat or a noise picture than on a
// photograph), and the kernels behind them in each vector form this
// processor has, for comparison of the forms.
#include <functional>
#include <string>

#include "adjust/colour_space.h"
#include "adjust/lut.h"
#include "frame.h"
#include "picture.h"

namespace vorlane::bench {
namespace {

struct AdjustBenchmark {
  const char* name;
  std::function<HRESULT(FrameObject&)> call;
};

const AdjustBenchmark kAdjustBenchmarks[] = {
    {"BM_AdjustBrightness", [](FrameObject& f) { return f->AdjustBrightness(0.5, 100); }},
    {"BM_AdjustBrightnessEx", [](FrameObject& f) { return f->AdjustBrightnessEx(0.5, 100, -50, 20); }},
    {"BM_AdjustContrast", [](FrameObject& f) { return f->AdjustContrast(0.7, 40); }},
    {"BM_AdjustGamma", [](FrameObject& f) { return f->AdjustGamma(0.7, -40); }},
    {"BM_AdjustEqualize", [](FrameObject& f) { return f->AdjustEqualize(0.7); }},
    {"BM_AdjustInvert", [](FrameObject& f) { return f->AdjustInvert(1); }},
    {"BM_AdjustPosterize", [](FrameObject& f) { return f->AdjustPosterize(0.7, 5); }},
    {"BM_AdjustTemperature", [](FrameObject& f) { return f->AdjustTemperature(0.7, 60); }},
    {"BM_AdjustThreshold", [](FrameObject& f) { return f->AdjustThreshold(0.7, 128, VARIANT_FALSE); }},
    {"BM_AdjustThresholdGray", [](FrameObject& f) { return f->AdjustThreshold(0.7, 128, VARIANT_TRUE); }},
    {"BM_AdjustAutocontrast", [](FrameObject& f) { return f->AdjustAutocontrast(0.7); }},
    {"BM_AdjustAutolevels", [](FrameObject& f) { return f->AdjustAutolevels(0.7); }},
    {"BM_AdjustGrayscale", [](FrameObject& f) { return f->AdjustGrayscale(0.7, VARIANT_FALSE); }},
    {"BM_AdjustGrayscaleDesaturate", [](FrameObject& f) { return f->AdjustGrayscale(0.7, VARIANT_TRUE); }},
    {"BM_AdjustColorize", [](FrameObject& f) { return f->AdjustColorize(0.7, 200, 100, 30); }},
    {"BM_AdjustHue", [](FrameObject& f) { return f->AdjustHue(1, 30); }},
    {"BM_AdjustSaturation", [](FrameObject& f) { return f->AdjustSaturation(0.7, 50); }},
};

ImageView FrameView(FrameObject& f) { return ImageView{f.Pixels(), f.Width(), f.Height(), false}; }

// The kernels, called directly with one vector form.
struct KernelBenchmark {
  const char* name;
  std::function<void(const ImageView&, VectorUnit)> run;
};

const KernelBenchmark kKernelBenchmarks[] = {
    {"BM_TableKernel",
     [](const ImageView& v, VectorUnit unit) {
       uint8_t table[256];
       for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
       adjust::ApplyTable(v, table, unit);
     }},
    {"BM_GrayscaleKernel", [](const ImageView& v, VectorUnit unit) { adjust::GrayscalePixels(v, 0.7, false, unit); }},
    {"BM_ColorizeKernel",
     [](const ImageView& v, VectorUnit unit) {
       adjust::ColorizeTables tables;
       for (int32_t i = 0; i < 256; ++i) {
         tables.red[i] = LowByte(MulDiv(200, i, 255));
         tables.green[i] = LowByte(MulDiv(100, i, 255));
         tables.blue[i] = LowByte(MulDiv(30, i, 255));
       }
       adjust::ColorizePixels(v, 0.7, tables, unit);
     }},
    {"BM_HueKernel", [](const ImageView& v, VectorUnit unit) { adjust::HuePixels(v, 1.0, 30.0, unit); }},
    {"BM_SaturationKernel",
     [](const ImageView& v, VectorUnit unit) { adjust::SaturationPixels(v, (50 * 0.7) * 0.01, unit); }},
};

const char* UnitName(VectorUnit unit) {
  switch (unit) {
    case VectorUnit::Plain: return "plain";
    case VectorUnit::Avx2: return "avx2";
    case VectorUnit::Avx512: return "avx512";
    case VectorUnit::Avx512Vbmi: return "avx512vbmi";
  }
  return "?";
}

const bool kRegistered = [] {
  for (const AdjustBenchmark& b : kAdjustBenchmarks) {
    benchmark::RegisterBenchmark(b.name, [&b](benchmark::State& state) {
      FrameObject frame(kFrameWidth, kFrameHeight, PhotoFrame());
      RunOnFrame(state, frame, b.call);
    })->Unit(benchmark::kMillisecond);
  }
  for (const KernelBenchmark& b : kKernelBenchmarks) {
    // The AVX-512 forms here need VBMI; AVX-512 without it runs the AVX2 ones.
    for (VectorUnit unit : {VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512Vbmi}) {
      if (unit > ProcessorVectorUnit()) continue;
      const std::string name = std::string(b.name) + "/" + UnitName(unit);
      benchmark::RegisterBenchmark(name.c_str(), [&b, unit](benchmark::State& state) {
        FrameObject frame(kFrameWidth, kFrameHeight, PhotoFrame());
        RunOnFrame(state, frame, [&](FrameObject& f) {
          b.run(FrameView(f), unit);
          return S_OK;
        });
      })->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
