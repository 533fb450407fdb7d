// Late binding: an operation on a 1080p frame called by name (the way the
// command line calls it, every argument a string) next to the vtable call,
// and the cost of the dispatch itself, a conversion and a type-information
// load.
#include "frame.h"
#include "vorlane/typelib.h"

namespace vorlane::bench {
namespace {

VARIANT Text(const char16_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

// GetIDsOfNames and Invoke with string arguments, as a script host does.
HRESULT ByName(IDispatch* object, const char16_t* name, const char16_t* completeness,
               const char16_t* level) {
  std::u16string member = name;
  LPOLESTR names[] = {member.data()};
  DISPID id = 0;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  VARIANT args[2] = {Text(level), Text(completeness)};
  DISPPARAMS params{args, nullptr, 2, 0};
  hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  return hr;
}

void BM_EffectBlurDirect(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) { return f->EffectBlur(0.4, 50); });
}
BENCHMARK(BM_EffectBlurDirect)->Unit(benchmark::kMillisecond);

void BM_EffectBlurByName(benchmark::State& state) {
  RunOnFrame(state, [](FrameObject& f) {
    return ByName(f.operator->(), u"EffectBlur", u"0.4", u"50");
  });
}
BENCHMARK(BM_EffectBlurByName)->Unit(benchmark::kMillisecond);

// The dispatch alone: no picture, so the method returns at once.
void BM_InvokeOverhead(benchmark::State& state) {
  VideoTransform* object = VideoTransform::Create();
  object->AddRef();
  for (auto _ : state) benchmark::DoNotOptimize(ByName(object, u"EffectBlur", u"0.4", u"50"));
  object->Release();
}
BENCHMARK(BM_InvokeOverhead)->Unit(benchmark::kMicrosecond);

void BM_StringToDouble(benchmark::State& state) {
  VARIANT text = Text(u"-1,234.5678e-2");
  VARIANT out;
  VariantInit(&out);
  for (auto _ : state) benchmark::DoNotOptimize(VariantChangeType(&out, &text, 0, VT_R8));
  VariantClear(&text);
}
BENCHMARK(BM_StringToDouble)->Unit(benchmark::kMicrosecond);

// GetTypeInfo loads the library from the module file on every call.
void BM_GetTypeInfo(benchmark::State& state) {
  VideoTransform* object = VideoTransform::Create();
  object->AddRef();
  for (auto _ : state) {
    ITypeInfo* info = nullptr;
    benchmark::DoNotOptimize(object->GetTypeInfo(0, 0, &info));
    if (info != nullptr) info->Release();
  }
  object->Release();
}
BENCHMARK(BM_GetTypeInfo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlane::bench

namespace vorlane::bench {
namespace {

// The cost of one call itself: an operation on a 2 x 2 picture (a 256-entry
// table and four pixels), through the table of functions and through Invoke
// with typed arguments, the path of the Python host (bench/python/host.py
// times the same call from Python).
void BM_TinyCallVtable(benchmark::State& state) {
  FrameObject frame(2, 2, std::vector<uint8_t>(16, 7));
  for (auto _ : state) benchmark::DoNotOptimize(frame->AdjustBrightness(1.0, 1));
}
BENCHMARK(BM_TinyCallVtable)->Unit(benchmark::kNanosecond);

void BM_TinyCallInvoke(benchmark::State& state) {
  FrameObject frame(2, 2, std::vector<uint8_t>(16, 7));
  std::u16string member = u"AdjustBrightness";
  LPOLESTR names[] = {member.data()};
  DISPID id = 0;
  frame->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  for (auto _ : state) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I4;  // Level: arguments go last parameter first
    args[0].lVal = 1;
    args[1].vt = VT_R8;  // Completeness
    args[1].dblVal = 1.0;
    DISPPARAMS params{args, nullptr, 2, 0};
    UINT argErr = 0;
    benchmark::DoNotOptimize(frame->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                           nullptr, &argErr));
  }
}
BENCHMARK(BM_TinyCallInvoke)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace vorlane::bench
