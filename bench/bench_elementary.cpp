// The elementary functions' array forms on the arguments rotation gives them
// for a 1080p frame's rows (offsets from the centre, their ratios, angles), in
// each vector form; the time per value is 1 / items_per_second.  The power,
// which the tone curves call 258 times per table, one value at a time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/elementary.h"
#include "core/vector_unit.h"

namespace vorlane::bench {
namespace {

constexpr size_t kValues = 1 << 16;

struct Arguments {
  std::vector<double> dx, dy, ratio, angle, out, out2;
  Arguments() : dx(kValues), dy(kValues), ratio(kValues), angle(kValues), out(kValues), out2(kValues) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (size_t i = 0; i < kValues; ++i) {
      dx[i] = std::floor(u(rng) * 1920) - 960;
      dy[i] = std::floor(u(rng) * 1080) - 540;
      ratio[i] = dx[i] / std::sqrt(dx[i] * dx[i] + dy[i] * dy[i] + 1);
      angle[i] = (u(rng) * 2 - 1) * 3.5;
    }
  }
};

Arguments& Args() {
  static Arguments a;
  return a;
}

VectorUnit Form(const benchmark::State& state) { return static_cast<VectorUnit>(state.range(0)); }

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
  state.SetLabel(Form(state) == VectorUnit::Plain ? "plain" : Form(state) == VectorUnit::Avx2 ? "avx2" : "avx512");
}

void BM_ElementaryHypot(benchmark::State& state) {
  Arguments& a = Args();
  for (auto _ : state) math::Hypot(a.dx.data(), a.dy.data(), a.out.data(), kValues, Form(state));
  Finish(state);
}
void BM_ElementaryAcos(benchmark::State& state) {
  Arguments& a = Args();
  for (auto _ : state) math::Acos(a.ratio.data(), a.out.data(), kValues, Form(state));
  Finish(state);
}
void BM_ElementarySin(benchmark::State& state) {
  Arguments& a = Args();
  for (auto _ : state) math::Sin(a.angle.data(), a.out.data(), kValues, Form(state));
  Finish(state);
}
void BM_ElementaryCos(benchmark::State& state) {
  Arguments& a = Args();
  for (auto _ : state) math::Cos(a.angle.data(), a.out.data(), kValues, Form(state));
  Finish(state);
}
void BM_ElementarySinCos(benchmark::State& state) {
  Arguments& a = Args();
  for (auto _ : state) math::SinCos(a.angle.data(), a.out.data(), a.out2.data(), kValues, Form(state));
  Finish(state);
}
#define VORLANE_FORMS ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ElementaryHypot) VORLANE_FORMS;
BENCHMARK(BM_ElementaryAcos) VORLANE_FORMS;
BENCHMARK(BM_ElementarySin) VORLANE_FORMS;
BENCHMARK(BM_ElementaryCos) VORLANE_FORMS;
BENCHMARK(BM_ElementarySinCos) VORLANE_FORMS;
#undef VORLANE_FORMS

void BM_ElementaryPow(benchmark::State& state) {
  std::vector<double> g(256);
  for (int i = 0; i < 256; ++i) g[i] = 1.0 / (0.2 + i * 0.01);
  double sum = 0;
  for (auto _ : state)
    for (int i = 0; i < 256; ++i) sum += math::Pow(static_cast<double>(i), g[i]);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_ElementaryPow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlane::bench
