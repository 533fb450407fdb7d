// Every operation on five contents (ours alone), and rotate (by 22.5 and by
// 5 degrees) and zoom against their peers on each, for the run pinned to one
// core.  The contents are read from the folder VORLANE_BENCH_CONTENTS names
// (bench/make-contents writes them; bench/run does both); without it nothing
// here is registered.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "peers.h"
#include "transforms/transforms.h"

namespace vorlane::bench {

namespace {

struct Content {
  std::string name;
  std::vector<uint8_t> pixels;  // 1920 x 1080, bottom row first, MaskByte 0
};

// The contents in VORLANE_BENCH_CONTENTS, read once; none when it is unset.
const std::vector<Content>& Contents() {
  // Being a function-local static, the list is built on first call, so initialisers in other
  // source files can reach it in any order. It never changes after that, so the pixel pointers
  // handed to the registered benchmarks stay valid.
  static const std::vector<Content> contents = [] {
    std::vector<Content> found;
    const char* folder = std::getenv("VORLANE_BENCH_CONTENTS");
    if (folder == nullptr || *folder == '\0') return found;
    for (const char* name : {"photo", "testsrc2", "smptebars", "grey", "noise"}) {
      Content c{name, std::vector<uint8_t>(size_t(kHd.width) * kHd.height * 4)};
      const std::string path = std::string(folder) + "/" + name + ".bgra";
      FILE* f = std::fopen(path.c_str(), "rb");
      // A missing file fails before fread is tried, and a file under 8,294,400 bytes (1920 * 1080
      // * 4) fails on the count. Extra bytes at the end of a longer file are ignored.
      const bool whole = f != nullptr && std::fread(c.pixels.data(), 1, c.pixels.size(), f) == c.pixels.size();
      if (f != nullptr) std::fclose(f);
      if (!whole) {
        std::fprintf(stderr, "bench: %s is missing or short (bench/make-contents writes it)\n", path.c_str());
        // One bad file ends the process with status 2 while the statics are still being
        // initialised, so no benchmark runs on a partial set.
        std::exit(2);
      }
      found.push_back(std::move(c));
    }
    return found;
  }();
  return contents;
}

// Only the pointer is captured, so the pixels must outlive registration. FrameObject then copies
// them, which keeps the shared content unchanged by the operation under test.
void RegisterOursOn(const std::string& name, const std::vector<uint8_t>* pixels, OurCall call) {
  benchmark::RegisterBenchmark(name.c_str(), [pixels, call](benchmark::State& state) {
    FrameObject frame(kHd.width, kHd.height, *pixels);
    RunOnFrame(state, frame, [&](FrameObject& f) { return call(f.operator->()); });
  })->Unit(benchmark::kMillisecond);
}

void RegisterOpenCvOn(const std::string& name, const std::vector<uint8_t>* pixels, OpenCvCall call) {
  benchmark::RegisterBenchmark(name.c_str(), [pixels, call](benchmark::State& state) {
    cv::setNumThreads(1);
    std::vector<uint8_t> copy = *pixels;
    const cv::Mat in(kHd.height, kHd.width, CV_8UC4, copy.data());
    cv::Mat out(kHd.height, kHd.width, CV_8UC4);
    for (auto _ : state) {
      // Nothing is put back between iterations, unlike for our objects: the peer reads `in` and
      // writes to `out`, so each pass starts from the same picture.
      call(in, out);
      benchmark::DoNotOptimize(out.data);
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMillisecond)->UseRealTime();
}

// cv::warpAffine, bilinear, with TransformRotate's own mapping at
// Completeness 1: source = centre + k * R(theta) * (destination - centre),
// the fit factor k included, in the same memory rows.
OpenCvCall RotateSameMapping(double degrees) {
  const double theta = degrees * kDegreesToRadians;
  const double k = RotationFitFactor(kHd.width, kHd.height, theta);
  const double c = std::cos(theta), s = std::sin(theta);
  const double cx = kHd.width * 0.5, cy = kHd.height * 0.5;
  // The third column keeps the centre fixed: putting (960, 540) in as the destination gives (960,
  // 540) as the source, whatever k and the angle are.
  const cv::Mat m = (cv::Mat_<double>(2, 3) << k * c, -k * s, cx - k * (c * cx - s * cy), k * s, k * c,
                     cy - k * (s * cx + c * cy));
  return [m](const cv::Mat& in, cv::Mat& out) {
    // WARP_INVERSE_MAP makes OpenCV use m as the destination-to-source mapping it already is;
    // without the flag it would invert m first and turn the picture the other way.
    cv::warpAffine(in, out, m, in.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
  };
}

const bool kRegistered = [] {
  // Zoom 4 at Completeness 1 gives z = 0.04 and a scale of 0.0016 * 1080 * 0.5 + 1 = 1.864.
  const double zoom = ZoomScale(1, 4, kHd.height);
  for (const Content& c : Contents()) {
    RegisterOursOn(BenchName({"pinned", "TransformRotate (1, 22.5)", c.name, "vorlane"}), &c.pixels,
                   [](IVideoTransform* t) { return t->TransformRotate(1, 22.5); });
    RegisterOpenCvOn(BenchName({"pinned", "TransformRotate (1, 22.5)", c.name, "opencv warpAffine"}), &c.pixels,
                     RotateSameMapping(22.5));
    RegisterOursOn(BenchName({"pinned", "TransformRotate (1, 5)", c.name, "vorlane"}), &c.pixels,
                   [](IVideoTransform* t) { return t->TransformRotate(1, 5); });
    RegisterOpenCvOn(BenchName({"pinned", "TransformRotate (1, 5)", c.name, "opencv warpAffine"}), &c.pixels,
                     RotateSameMapping(5));
    RegisterOursOn(BenchName({"pinned", "TransformZoom (1, 4)", c.name, "vorlane"}), &c.pixels,
                   [](IVideoTransform* t) { return t->TransformZoom(1, 4); });
    RegisterOpenCvOn(BenchName({"pinned", "TransformZoom (1, 4)", c.name, "opencv resize crop"}), &c.pixels,
                     ZoomCrop(zoom));
  }
  return true;
}();

}  // namespace

OpenCvCall ZoomCrop(double s) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    // At scale 1.864 the crop is 1030 x 579, taken from (445, 250). The floor of 2 matters at
    // large scales: 541 gives 3 x 1 before it and 3 x 2 after. The scale must be at least 1, or
    // the crop would reach outside the picture.
    const int w = std::max(2, static_cast<int>(in.cols / s)), h = std::max(2, static_cast<int>(in.rows / s));
    const cv::Mat crop = in(cv::Rect((in.cols - w) / 2, (in.rows - h) / 2, w, h));
    cv::resize(crop, out, in.size(), 0, 0, cv::INTER_LINEAR);
  };
}

void RegisterAcrossContents(const char* family, const char* operation, const char* variant, OurCall call) {
  // With no contents loaded the loop does nothing, so callers need not check whether the folder is
  // set.
  for (const Content& c : Contents())
    RegisterOursOn(BenchName({"content", family, operation, variant, c.name}), &c.pixels, call);
}

}  // namespace vorlane::bench
