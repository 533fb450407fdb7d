// The yardsticks beside the operations: a memcpy of the frame (one read and
// one write of every byte: what no operation in place can beat) and one pass
// of a 256-entry table over B, G and R (what a table-driven adjustment costs
// without vector gathers); at 1080p and at the sizes of the scaling runs.
// Then the scaling runs: a few operations at 640 x 360, 1920 x 1080 and
// 3840 x 2160, whose cost per pixel should stay flat; and the minimum,
// maximum and Gaussian blur across their Size argument.
#include <opencv2/imgproc.hpp>

#include "peers.h"

namespace vorlane::bench {
namespace {

void Memcpy(benchmark::State& state, FrameSize size) {
  const std::vector<uint8_t> source = PhotoAt(size);
  std::vector<uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void TablePass(benchmark::State& state, FrameSize size) {
  std::vector<uint8_t> pixels = PhotoAt(size);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  for (auto _ : state) {
    uint8_t* p = pixels.data();
    for (size_t i = 0; i < pixels.size(); i += 4) {
      p[i] = table[p[i]];
      p[i + 1] = table[p[i + 1]];
      p[i + 2] = table[p[i + 2]];
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

std::string SizeName(FrameSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("side:Yardstick:memcpy:frame:yardstick", Memcpy, kHd)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("side:Yardstick:table B G R:frame:yardstick", TablePass, kHd)->Unit(benchmark::kMillisecond);

  const FrameSize sizes[] = {{640, 360}, {1920, 1080}, {3840, 2160}};
  const std::pair<const char*, OurCall> scaled[] = {
      {"AdjustBrightness", [](IVideoTransform* t) { return t->AdjustBrightness(0.5, 100); }},
      {"AdjustHue", [](IVideoTransform* t) { return t->AdjustHue(0.7, 120); }},
      {"EffectBlur", [](IVideoTransform* t) { return t->EffectBlur(0.5, 50); }},
      {"EffectGaussianBlur", [](IVideoTransform* t) { return t->EffectGaussianBlur(1, 5); }},
      {"EffectMinimal", [](IVideoTransform* t) { return t->EffectMinimal(1, 15); }},
      {"TransformRotate", [](IVideoTransform* t) { return t->TransformRotate(1, 30); }},
      {"TransformFlip", [](IVideoTransform* t) { return t->TransformFlip(1, VARIANT_FALSE); }},
  };
  for (const FrameSize s : sizes) {
    benchmark::RegisterBenchmark(BenchName({"scale", "memcpy", SizeName(s), "yardstick"}).c_str(), Memcpy, s)
        ->Unit(benchmark::kMillisecond);
    for (const auto& [operation, call] : scaled) RegisterOurs(BenchName({"scale", operation, SizeName(s), "vorlane"}), s, call);
  }

  for (const int size : {1, 2, 4, 8, 16, 32, 64, 128, 255}) {
    const std::string n = std::to_string(size);
    RegisterOurs(BenchName({"sweep", "EffectMinimal", n, "vorlane"}), kHd,
                 [size](IVideoTransform* t) { return t->EffectMinimal(1, size); });
    RegisterOurs(BenchName({"sweep", "EffectMaximal", n, "vorlane"}), kHd,
                 [size](IVideoTransform* t) { return t->EffectMaximal(1, size); });
    RegisterOurs(BenchName({"sweep", "EffectGaussianBlur", n, "vorlane"}), kHd,
                 [size](IVideoTransform* t) { return t->EffectGaussianBlur(1, size); });
  }
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
