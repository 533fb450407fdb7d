// The overlay, borders and movable objects on a 1080p frame.
#include <algorithm>

#include "draw/border_scale.h"
#include "frame.h"

namespace vorlane::bench {
namespace {

// A 1280 x 720 overlay of random colours, laid at (320, 180) so that it lies
// wholly inside the frame, or wholly over it when full-frame.
struct OverlayArray {
  SAFEARRAY* array;
  explicit OverlayArray(int32_t width, int32_t height) {
    SAFEARRAYBOUND bounds[3] = {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    array = SafeArrayCreate(VT_UI1, 3, bounds);
    // Colours taken from a little way into the reference frame, so that the
    // overlay differs from the picture under it, without reading past its end.
    const std::vector<uint8_t>& frame = ReferenceFrame();
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const size_t offset = std::min<size_t>(4096, frame.size() - bytes);
    std::memcpy(array->pvData, frame.data() + offset, bytes);
  }
  ~OverlayArray() { SafeArrayDestroy(array); }
};

void BM_DrawImage(benchmark::State& state) {
  OverlayArray overlay(kFrameWidth, kFrameHeight);
  const LONG key = static_cast<LONG>(state.range(0));
  RunOnFrame(state, [&](FrameObject& f) { return f->DrawImage(0.7, 0, 0, &overlay.array, key, 200); });
}
BENCHMARK(BM_DrawImage)->Arg(-1)->Arg(0x123456)->Unit(benchmark::kMillisecond);

void BM_DrawImagePtrQuarter(benchmark::State& state) {
  OverlayArray overlay(960, 540);
  RunOnFrame(state, [&](FrameObject& f) {
    return f->DrawImagePtr(0.7, 480, 270, reinterpret_cast<unsigned char*>(overlay.array), -1, 200);
  });
}
BENCHMARK(BM_DrawImagePtrQuarter)->Unit(benchmark::kMillisecond);

// Size 40 on all sides (solid, soft, light), and on the left only (dark).
void BM_DrawBorder(benchmark::State& state) {
  const LONG type = static_cast<LONG>(state.range(0));
  RunOnFrame(state, [&](FrameObject& f) { return f->DrawBorder(1, 0x3366CC, 40, type); });
}
BENCHMARK(BM_DrawBorder)->Arg(10100)->Arg(10200)->Arg(10300)->Arg(10401)->Unit(benchmark::kMillisecond);

// The border's scaling pass alone (the inner rectangle of a 40-pixel band on
// all sides), in each vector form: 0 plain, 3 AVX-512 with VBMI.
void BM_BorderScalingPass(benchmark::State& state) {
  const auto form = static_cast<VectorUnit>(state.range(0));
  const std::vector<uint8_t>& scratch = ReferenceFrame();
  std::vector<uint8_t> pixels = scratch;
  const ImageView image{pixels.data(), kFrameWidth, kFrameHeight, false};
  const InnerRect inner{40, kFrameWidth - 41, 40, kFrameHeight - 41};
  for (auto _ : state) {
    ScaleIntoInner(image, scratch.data(), inner, form);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scratch.size()));
}
BENCHMARK(BM_BorderScalingPass)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// One code of each family, 4 × 4 cells, halfway; and the whole-picture tint.
void BM_DrawMovObject(benchmark::State& state) {
  const LONG type = static_cast<LONG>(state.range(0));
  const double completeness = type == 0 ? 1.0 : 0.5;
  RunOnFrame(state, [&](FrameObject& f) { return f->DrawMovObject(completeness, type == 0 ? 1200 : type, 4, 0x3366CC, 160); });
}
BENCHMARK(BM_DrawMovObject)
    ->Arg(1100)->Arg(1200)->Arg(1305)->Arg(1400)->Arg(2100)->Arg(2200)->Arg(2300)->Arg(3106)->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlane::bench
