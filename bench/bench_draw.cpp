// Shapes and text on a 1080p frame.
#include "frame.h"
#include "vorlane/font.h"

namespace vorlane::bench {
namespace {

void BM_DrawLine(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawLine(0.8, 10, 20, 1900, 1060, 0x3366CC, 255, 5); });
}
BENCHMARK(BM_DrawLine)->Unit(benchmark::kMillisecond);

// A short line at half opacity: the call costs what lies outside the library.
HRESULT DrawLine30(FrameObject& f) { return f->DrawLine(1, 945, 540, 975, 540, 0x3366CC, 128, 3); }
void BM_DrawLine30(benchmark::State& state) { RunOnFrame(state, DrawLine30); }
BENCHMARK(BM_DrawLine30)->Unit(benchmark::kMillisecond);

// The same on a frame whose every MaskByte is 255, as video frames carry
// them: the clear then writes every pixel.
void BM_DrawLine30OnMaskedFrame(benchmark::State& state) {
  FrameObject frame;
  for (auto _ : state) {
    state.PauseTiming();
    frame.Reset();
    for (size_t i = 3; i < frame.Bytes(); i += 4) frame.Pixels()[i] = 255;
    state.ResumeTiming();
    benchmark::DoNotOptimize(DrawLine30(frame));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.Bytes()));
}
BENCHMARK(BM_DrawLine30OnMaskedFrame)->Unit(benchmark::kMillisecond);

void BM_DrawRectangle(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawRectangle(0.8, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_TRUE); });
}
BENCHMARK(BM_DrawRectangle)->Unit(benchmark::kMillisecond);

void BM_DrawEllipse(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawEllipse(0.8, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_TRUE); });
}
BENCHMARK(BM_DrawEllipse)->Unit(benchmark::kMillisecond);

// An 800 x 600 ellipse, filled and outlined, at half opacity.
void BM_DrawEllipse800x600(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawEllipse(1, 560, 240, 1360, 840, 0x3366CC, 128, VARIANT_TRUE); });
}
BENCHMARK(BM_DrawEllipse800x600)->Unit(benchmark::kMillisecond);

void BM_DrawInvRectangle(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawInvRectangle(0.8, 400, 300, 1500, 800, 0x3366CC, 200); });
}
BENCHMARK(BM_DrawInvRectangle)->Unit(benchmark::kMillisecond);

void BM_DrawInvEllipse(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->DrawInvEllipse(0.8, 400, 300, 1500, 800, 0x3366CC, 200); });
}
BENCHMARK(BM_DrawInvEllipse)->Unit(benchmark::kMillisecond);

// A 36-point (48-pixel) title of two lines, with a font object as hosts pass it.
void BM_DrawTextA(benchmark::State& state) {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = const_cast<LPOLESTR>(u"DejaVu Sans");
  desc.cySize.int64 = 360000;
  desc.sWeight = FW_BOLD;
  IFontDisp* font = nullptr;
  OleCreateFontIndirect(&desc, IID_IFontDisp, reinterpret_cast<void**>(&font));
  BSTR text = SysAllocString(u"The Title of the Film\nsecond line");
  RunOnFrame(state, [&](FrameObject& f) { return f->DrawTextA(0.8, 200, 400, text, font, 0xFFFFFF, 255); });
  SysFreeString(text);
  if (font != nullptr) font->Release();
}
BENCHMARK(BM_DrawTextA)->Unit(benchmark::kMillisecond);

// Twenty lines of credits rolling up, in the default font.
void BM_DrawCredits(benchmark::State& state) {
  std::u16string lines;
  for (int i = 0; i < 20; ++i) lines += u"Director of Photography  Some Name\n";
  BSTR text = SysAllocStringLen(lines.data(), static_cast<UINT>(lines.size()));
  RunOnFrame(state, [&](FrameObject& f) { return f->DrawCredits(0.5, text, nullptr, 0xFFFFFF, 255, 6101); });
  SysFreeString(text);
}
BENCHMARK(BM_DrawCredits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlane::bench
