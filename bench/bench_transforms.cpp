// The eight geometric transforms on a 1080p frame.
#include <string>

#include "core/vector_unit.h"
#include "frame.h"

namespace vorlane::bench {
namespace {

void BM_TransformFlip(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformFlip(0.8, VARIANT_FALSE); });
}
void BM_TransformFlipMirrored(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformFlip(1, VARIANT_FALSE); });
}
void BM_TransformFlipVertical(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformFlip(1, VARIANT_TRUE); });
}
void BM_TransformShift(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformShift(1, 37, -21); });
}
void BM_TransformShiftWithinRows(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformShift(1, 37, 0); });
}
void BM_TransformRotate(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformRotate(1, 30); });
}
void BM_TransformRotateEighth(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformRotate(1, 22.5); });
}
void BM_TransformZoom(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformZoom(0.5, 60); });
}
void BM_TransformZoomSmall(benchmark::State& state) {
  // Zoom 4 at full Completeness: a scale of 1.864 on a 1080-row frame.
  RunOnFrame(state, [](FrameObject& f) { return f->TransformZoom(1, 4); });
}
void BM_TransformZoomOut(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformZoom(1, -40); });
}
void BM_TransformResample(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformResample(1, 1000); });
}
void BM_TransformPerspective(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformPerspective(1, VARIANT_TRUE, 45); });
}
void BM_TransformPerspectiveHorizontal(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformPerspective(1, VARIANT_FALSE, 45); });
}
void BM_TransformSkew(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformSkew(1, VARIANT_TRUE, 45); });
}
void BM_TransformMirror(benchmark::State& state) {
  // A strip of nearly the whole frame: the heaviest case.
  RunOnFrame(state, [](FrameObject& f) { return f->TransformMirror(1, 100, 8100); });
}
void BM_TransformMirrorColumns(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->TransformMirror(1, 100, 8103); });
}

BENCHMARK(BM_TransformFlip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformFlipMirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformFlipVertical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformShift)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformShiftWithinRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformRotate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformRotateEighth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformZoomSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformZoomOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformResample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPerspective)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPerspectiveHorizontal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformMirror)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformMirrorColumns)->Unit(benchmark::kMillisecond);

// The rows of the speed table, each in every vector form this processor has:
// "TransformRotate(1,22.5)/plain" and so on.
struct FormRow {
  const char* name;
  HRESULT (*call)(FrameObject&);
};
const FormRow kFormRows[] = {
    {"TransformFlip(1,false)", [](FrameObject& f) { return f->TransformFlip(1, VARIANT_FALSE); }},
    {"TransformFlip(1,true)", [](FrameObject& f) { return f->TransformFlip(1, VARIANT_TRUE); }},
    {"TransformFlip(0.8,false)", [](FrameObject& f) { return f->TransformFlip(0.8, VARIANT_FALSE); }},
    {"TransformRotate(1,22.5)", [](FrameObject& f) { return f->TransformRotate(1, 22.5); }},
    {"TransformZoom(1,4)", [](FrameObject& f) { return f->TransformZoom(1, 4); }},
    {"TransformZoom(1,-40)", [](FrameObject& f) { return f->TransformZoom(1, -40); }},
    {"TransformResample(1,1000)", [](FrameObject& f) { return f->TransformResample(1, 1000); }},
    {"TransformPerspective(1,true,45)", [](FrameObject& f) { return f->TransformPerspective(1, VARIANT_TRUE, 45); }},
    {"TransformPerspective(1,false,45)", [](FrameObject& f) { return f->TransformPerspective(1, VARIANT_FALSE, 45); }},
    {"TransformSkew(1,true,45)", [](FrameObject& f) { return f->TransformSkew(1, VARIANT_TRUE, 45); }},
    {"TransformSkew(1,false,45)", [](FrameObject& f) { return f->TransformSkew(1, VARIANT_FALSE, 45); }},
    {"TransformMirror(1,100,8100)", [](FrameObject& f) { return f->TransformMirror(1, 100, 8100); }},
    {"TransformMirror(1,100,8103)", [](FrameObject& f) { return f->TransformMirror(1, 100, 8103); }},
    {"TransformShift(1,37,-21)", [](FrameObject& f) { return f->TransformShift(1, 37, -21); }},
};

const bool kFormRowsRegistered = [] {
  const struct { VectorUnit unit; const char* name; } forms[] = {
      {VectorUnit::Plain, "plain"}, {VectorUnit::Avx2, "avx2"}, {VectorUnit::Avx512, "avx512"}};
  for (const FormRow& row : kFormRows)
    for (const auto& form : forms) {
      if (form.unit > ProcessorVectorUnit()) continue;
      benchmark::RegisterBenchmark((std::string(row.name) + "/" + form.name).c_str(),
                                   [row, unit = form.unit](benchmark::State& state) {
                                     RunOnFrame(state, [&](FrameObject& f) {
                                       f->State().VectorLimit = unit;
                                       return row.call(f);
                                     });
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
