// A 1920 x 1080 frame and an object holding it, shared by every benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/video_transform.h"

namespace vorlane::bench {

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;

// Random colours with MaskByte 0, the same every run.
inline const std::vector<uint8_t>& ReferenceFrame() {
  static const std::vector<uint8_t> frame = [] {
    std::vector<uint8_t> f(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    std::mt19937 rng(1080);
    for (size_t i = 0; i < f.size(); ++i) f[i] = (i % 4 == 3) ? 0 : static_cast<uint8_t>(rng() >> 24);
    return f;
  }();
  return frame;
}

// An object bound (SetSafeArrayPtr) to a private copy of a frame (the
// reference frame unless given); Reset() puts that frame back before each
// timed call.
class FrameObject {
 public:
  FrameObject() : FrameObject(kFrameWidth, kFrameHeight, ReferenceFrame()) {}
  FrameObject(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
      : object_(VideoTransform::Create()), frame_(pixels), width_(width), height_(height) {
    object_->AddRef();
    SAFEARRAYBOUND bounds[3] = {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    array_ = SafeArrayCreate(VT_UI1, 3, bounds);
    std::memcpy(array_->pvData, frame_.data(), frame_.size());
    object_->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(array_));
  }
  ~FrameObject() {
    object_->Release();
    SafeArrayDestroy(array_);
  }
  VideoTransform* operator->() { return object_; }
  void Reset() { std::memcpy(array_->pvData, frame_.data(), frame_.size()); }
  uint8_t* Pixels() { return static_cast<uint8_t*>(array_->pvData); }
  size_t Bytes() const { return frame_.size(); }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  VideoTransform* object_;
  std::vector<uint8_t> frame_;
  int32_t width_, height_;
  SAFEARRAY* array_ = nullptr;
};

// Times `call` on a fresh copy of the frame each iteration (the copy itself is
// not timed) and reports bytes per second of the frame.
template <class Call>
void RunOnFrame(benchmark::State& state, FrameObject& frame, Call&& call) {
  for (auto _ : state) {
    state.PauseTiming();
    frame.Reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(call(frame));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.Bytes()));
}
template <class Call>
void RunOnFrame(benchmark::State& state, Call&& call) {
  FrameObject frame;
  RunOnFrame(state, frame, call);
}

}  // namespace vorlane::bench
