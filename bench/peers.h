// Side by side: each operation on the photographic-like picture, then the
// same work in the libraries a user would pick instead, registered one after
// the other so that they run interleaved in one process on one machine.
// Only ratios measured together carry over to another machine.
//
// Benchmark names, read by bench/report.py:
//   side:FAMILY:OPERATION:CASE:WHO     one object / one thread, 1920 x 1080
//   mt:FAMILY:OPERATION:CASE:WHO       all cores (ours: one object per thread,
//                                      frames per second as `vorlane stream
//                                      --jobs N` without the pipes; peers:
//                                      their default threads on one frame)
//   scale:OPERATION:WxH:WHO            one operation at three frame sizes
//   sweep:OPERATION:SIZE:WHO           one operation across its Size argument
//   content:FAMILY:OPERATION:CASE:CONTENT
//                                      ours (one object, one thread) on each of
//                                      five 1920 x 1080 contents: a photograph,
//                                      ffmpeg's testsrc2 and smptebars, grey
//                                      and noise (peers_contents.cpp)
//   pinned:WORK:CONTENT:WHO            rotate and zoom against their peers on
//                                      those contents, for a run pinned to one
//                                      core
// WHO is vorlane, a peer (opencv, cairo, pango) or yardstick.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>

#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "frame.h"
#include "picture.h"

namespace vorlane::bench {

struct FrameSize {
  int32_t width, height;
};
constexpr FrameSize kHd{1920, 1080};

// The cores this process may use: the thread count of the all-cores figures.
inline int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return 1;
}

// The photographic picture at a size; 1080p is made once.
inline std::vector<uint8_t> PhotoAt(FrameSize size) {
  if (size.width == kHd.width && size.height == kHd.height) return PhotoFrame();
  return PhotoPicture(size.width, size.height);
}

inline std::string BenchName(std::initializer_list<std::string> parts) {
  std::string name;
  for (const std::string& p : parts) name += (name.empty() ? "" : ":") + p;
  return name;
}

using OurCall = std::function<HRESULT(IVideoTransform*)>;
// An OpenCV peer: reads `in` (the picture, never changed), writes `out`
// (a frame-sized BGRA matrix made once).
using OpenCvCall = std::function<void(const cv::Mat& in, cv::Mat& out)>;

// TransformZoom's scale for a positive Zoom, and its peer: cv::resize of the
// centre crop that the zoom shows, bilinear, to the whole frame.
inline double ZoomScale(double completeness, double zoom, int smaller) {
  const double z = zoom * completeness * 0.01;
  return z * z * smaller * 0.5 + 1;
}
OpenCvCall ZoomCrop(double s);

// Ours on one object, the picture put back before each timed call.
inline void RegisterOurs(const std::string& name, FrameSize size, OurCall call, int threads = 1) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [size, call](benchmark::State& state) {
    FrameObject frame(size.width, size.height, PhotoAt(size));
    RunOnFrame(state, frame, [&](FrameObject& f) { return call(f.operator->()); });
  });
  b->Unit(benchmark::kMillisecond);
  if (threads > 1) b->Threads(threads)->UseRealTime();
}

// An OpenCV peer with one thread (threads 1) or its default threads (0).
inline void RegisterOpenCv(const std::string& name, FrameSize size, OpenCvCall call, int threads = 1) {
  benchmark::RegisterBenchmark(name.c_str(), [size, call, threads](benchmark::State& state) {
    cv::setNumThreads(threads == 1 ? 1 : -1);
    std::vector<uint8_t> pixels = PhotoAt(size);
    const cv::Mat in(size.height, size.width, CV_8UC4, pixels.data());
    cv::Mat out(size.height, size.width, CV_8UC4);
    for (auto _ : state) {
      call(in, out);
      benchmark::DoNotOptimize(out.data);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
    cv::setNumThreads(1);
  })->Unit(benchmark::kMillisecond)->UseRealTime();
}

// One case of an operation: ours, then each OpenCV peer, at 1080p, with one
// thread; and, when it has an OpenCV peer, the same again on all cores.
struct SideCase {
  const char* operation;
  const char* variant;  // "typical", "largest", ...
  OurCall ours;
  std::vector<std::pair<const char*, OpenCvCall>> opencv = {};  // (how, call)
};

// Ours on each of the five contents (peers_contents.cpp), where they are found.
void RegisterAcrossContents(const char* family, const char* operation, const char* variant, OurCall call);

// The first case of each operation is also timed on the five contents.
inline void RegisterSideCases(const char* family, const std::vector<SideCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const SideCase& c = cases[i];
    if (i == 0 || std::string(cases[i - 1].operation) != c.operation)
      RegisterAcrossContents(family, c.operation, c.variant, c.ours);
  }
  for (const SideCase& c : cases) {
    RegisterOurs(BenchName({"side", family, c.operation, c.variant, "vorlane"}), kHd, c.ours);
    for (const auto& [how, call] : c.opencv)
      RegisterOpenCv(BenchName({"side", family, c.operation, c.variant, std::string("opencv ") + how}), kHd, call);
  }
  for (const SideCase& c : cases) {
    if (c.opencv.empty()) continue;
    RegisterOurs(BenchName({"mt", family, c.operation, c.variant, "vorlane"}), kHd, c.ours, UsableCores());
    for (const auto& [how, call] : c.opencv)
      RegisterOpenCv(BenchName({"mt", family, c.operation, c.variant, std::string("opencv ") + how}), kHd, call, 0);
  }
}

}  // namespace vorlane::bench
