// The yardstick: one read and one write of a 1080p frame.
#include "frame.h"

namespace vorlane::bench {
namespace {

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& source = ReferenceFrame();
  std::vector<uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlane::bench
