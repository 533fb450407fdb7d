// The effects on a 1080p frame, each with a typical and with its largest
// arguments, and the rows of the speed table on a photographic-like frame.
#include <cstring>

#include "frame.h"
#include "picture.h"

namespace vorlane::bench {
namespace {

// The photographic-like picture of the side-by-side benchmarks, at the
// frame's size.
const std::vector<uint8_t>& PhotographicFrame() {
  static const std::vector<uint8_t> frame = PhotoPicture(kFrameWidth, kFrameHeight);
  return frame;
}

// Times `call` on an object bound to a fresh copy of the photographic frame
// each iteration (the copy is not timed).
template <class Call>
void RunOnPhotograph(benchmark::State& state, Call&& call, VectorUnit form = kTopVectorUnit) {
  const std::vector<uint8_t>& photo = PhotographicFrame();
  FrameObject frame;
  frame->State().VectorLimit = form;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(frame.Pixels(), photo.data(), photo.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(call(frame));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(photo.size()));
}

// The rows of the speed table, on the photographic frame.
void BM_Photo_EffectBlur_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectBlur(1, 100); }); }
void BM_Photo_EffectBlur_05_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectBlur(0.5, 50); }); }
void BM_Photo_EffectSharpen_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectSharpen(1, 100); }); }
void BM_Photo_EffectGaussianBlur_1_10(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectGaussianBlur(1, 10); }); }
void BM_Photo_EffectGaussianBlur_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectGaussianBlur(1, 100); }); }
void BM_Photo_EffectMinimal_1_1(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(1, 1); }); }
void BM_Photo_EffectMinimal_1_2(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(1, 2); }); }
void BM_Photo_EffectMinimal_1_10(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(1, 10); }); }
void BM_Photo_EffectMinimal_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(1, 100); }); }
void BM_Photo_EffectMinimal_05_1(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(0.5, 1); }); }
void BM_Photo_EffectMaximal_1_1(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMaximal(1, 1); }); }
void BM_Photo_EffectMaximal_1_10(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMaximal(1, 10); }); }
void BM_Photo_EffectMaximal_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMaximal(1, 100); }); }
void BM_Photo_EffectNoise_1_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectNoise(1, 50, VARIANT_FALSE); }); }
void BM_Photo_EffectNoise_1_50_Mono(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectNoise(1, 50, VARIANT_TRUE); }); }
void BM_Photo_EffectDiffuse_05_5(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectDiffuse(0.5, 5); }); }
void BM_Photo_EffectDiffuse_1_5(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectDiffuse(1, 5); }); }
void BM_Photo_EffectDiffuse_1_255(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectDiffuse(1, 255); }); }
void BM_Photo_EffectEmboss_05_45_4_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectEmboss(0.5, 45, 4, 50); }); }
void BM_Photo_EffectEmboss_1_45_4_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectEmboss(1, 45, 4, 50); }); }
void BM_Photo_EffectMosaic_1_16(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMosaic(1, 16, VARIANT_FALSE); }); }
void BM_Photo_EffectMotionBlur_1_22_5_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMotionBlur(1, 22.5, 50); }); }

// Some of them in the AVX2 and the plain form, as a processor without
// AVX-512 (or without AVX2) runs them.
template <VectorUnit kForm>
void BM_Form_EffectBlur_1_100(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectBlur(1, 100); }, kForm); }
template <VectorUnit kForm>
void BM_Form_EffectGaussianBlur_1_10(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectGaussianBlur(1, 10); }, kForm); }
template <VectorUnit kForm>
void BM_Form_EffectMinimal_1_1(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectMinimal(1, 1); }, kForm); }
template <VectorUnit kForm>
void BM_Form_EffectNoise_1_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectNoise(1, 50, VARIANT_FALSE); }, kForm); }
template <VectorUnit kForm>
void BM_Form_EffectEmboss_05_45_4_50(benchmark::State& s) { RunOnPhotograph(s, [](FrameObject& f) { return f->EffectEmboss(0.5, 45, 4, 50); }, kForm); }
BENCHMARK_TEMPLATE(BM_Form_EffectBlur_1_100, VectorUnit::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectBlur_1_100, VectorUnit::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectGaussianBlur_1_10, VectorUnit::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectGaussianBlur_1_10, VectorUnit::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectMinimal_1_1, VectorUnit::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectMinimal_1_1, VectorUnit::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectNoise_1_50, VectorUnit::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectNoise_1_50, VectorUnit::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectEmboss_05_45_4_50, VectorUnit::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Form_EffectEmboss_05_45_4_50, VectorUnit::Plain)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Photo_EffectBlur_1_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectBlur_05_50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectSharpen_1_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectGaussianBlur_1_10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectGaussianBlur_1_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMinimal_1_1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMinimal_1_2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMinimal_1_10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMinimal_1_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMinimal_05_1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMaximal_1_1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMaximal_1_10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMaximal_1_100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectNoise_1_50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectNoise_1_50_Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectDiffuse_05_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectDiffuse_1_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectDiffuse_1_255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectEmboss_05_45_4_50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectEmboss_1_45_4_50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMosaic_1_16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo_EffectMotionBlur_1_22_5_50)->Unit(benchmark::kMillisecond);

void BM_EffectBlur(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectBlur(0.5, 50); });
}
void BM_EffectBlurFull(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectBlur(1, 100); });
}
void BM_EffectSharpen(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectSharpen(0.5, 50); });
}
void BM_EffectSharpenFull(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectSharpen(1, 100); });
}
void BM_EffectGaussianBlur(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectGaussianBlur(1, 5); });
}
void BM_EffectGaussianBlurLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectGaussianBlur(1, 255); });
}
void BM_EffectMotionBlur(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMotionBlur(1, 30, 20); });
}
void BM_EffectMotionBlurLargestHorizontal(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMotionBlur(1, 0, 255); });
}
void BM_EffectMotionBlurLargestDiagonal(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMotionBlur(1, 37, 255); });
}
void BM_EffectMotionBlurLargestVertical(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMotionBlur(1, 90, 255); });
}
void BM_EffectEmboss(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectEmboss(0.5, 45, 4, 50); });
}
void BM_EffectEmbossLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectEmboss(1, 135, 1000, 100); });
}
void BM_EffectMinimal(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMinimal(0.5, 1); });
}
void BM_EffectMinimalLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMinimal(1, 255); });
}
// The same blend as BM_EffectMinimal, with the largest radius.
void BM_EffectMinimalLargestRadius(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMinimal(0.5, 255); });
}
void BM_EffectMaximal(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMaximal(0.5, 3); });
}
void BM_EffectMaximalLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMaximal(1, 255); });
}
void BM_EffectMosaic(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMosaic(1, 8, VARIANT_FALSE); });
}
void BM_EffectMosaicSimple(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMosaic(1, 8, VARIANT_TRUE); });
}
void BM_EffectMosaicLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectMosaic(1, 255, VARIANT_FALSE); });
}
void BM_EffectNoise(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectNoise(0.5, 100, VARIANT_FALSE); });
}
void BM_EffectNoiseMono(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectNoise(1, 1000, VARIANT_TRUE); });
}
void BM_EffectDiffuse(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectDiffuse(0.5, 5); });
}
void BM_EffectDiffuseLargest(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectDiffuse(1, 255); });
}

BENCHMARK(BM_EffectBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectBlurFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectSharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectSharpenFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectGaussianBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectGaussianBlurLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMotionBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMotionBlurLargestHorizontal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMotionBlurLargestDiagonal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMotionBlurLargestVertical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectEmboss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectEmbossLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMinimal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMinimalLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMinimalLargestRadius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMaximal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMaximalLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMosaic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMosaicSimple)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectMosaicLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectNoiseMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectDiffuse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectDiffuseLargest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlane::bench
