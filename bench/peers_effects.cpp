// Side by side: the effects against OpenCV: cv::filter2D 3 x 3 for blur,
// sharpen and emboss, two cv::blur box passes at the same radius for the
// Gaussian blur, cv::erode / cv::dilate with a (2r + 1)^2 square for the
// minimum and maximum, cv::resize area then nearest for the mosaic,
// cv::filter2D with a line kernel for the motion blur, random numbers and an
// addition for the noise, a random cv::remap for the diffusion.
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "peers.h"

namespace vorlane::bench {
namespace {

OpenCvCall Filter3x3(float centre, float side) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << side, side, side, side, centre, side, side, side, side);
    cv::filter2D(in, out, -1, kernel);
  };
}

OpenCvCall TwoBoxes(int radius) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const cv::Size box(2 * radius + 1, 2 * radius + 1);
    cv::blur(in, out, box);
    cv::blur(out, out, box);
  };
}

OpenCvCall Rank(int radius, bool minimum) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1));
    if (minimum) cv::erode(in, out, square);
    else cv::dilate(in, out, square);
  };
}

OpenCvCall Mosaic(int cell) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    cv::Mat small;
    cv::resize(in, small, cv::Size((in.cols + cell - 1) / cell, (in.rows + cell - 1) / cell), 0, 0, cv::INTER_AREA);
    cv::resize(small, out, in.size(), 0, 0, cv::INTER_NEAREST);
  };
}

// n samples along a line at `degrees`, each weighing 1 / n.
OpenCvCall LineKernel(double degrees, int n) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const double a = degrees * M_PI / 180;
    const int w = static_cast<int>(std::lround(std::abs(std::cos(a)) * (n - 1))) + 1;
    const int h = static_cast<int>(std::lround(std::abs(std::sin(a)) * (n - 1))) + 1;
    cv::Mat kernel = cv::Mat::zeros(h, w, CV_32F);
    for (int i = 0; i < n; ++i) {
      const double t = n == 1 ? 0 : static_cast<double>(i) / (n - 1);
      kernel.at<float>(static_cast<int>(std::lround(t * (h - 1))), static_cast<int>(std::lround(t * (w - 1)))) += 1.0f / n;
    }
    cv::filter2D(in, out, -1, kernel);
  };
}

OpenCvCall Noise(double amplitude) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    cv::Mat noise(in.size(), CV_16SC4);
    cv::randu(noise, -amplitude, amplitude);
    cv::add(in, noise, out, cv::noArray(), CV_8U);
  };
}

OpenCvCall Diffuse(float distance) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    cv::Mat mapX(in.size(), CV_32F), mapY(in.size(), CV_32F);
    cv::randu(mapX, -distance, distance);
    cv::randu(mapY, -distance, distance);
    for (int y = 0; y < in.rows; ++y) {
      float* mx = mapX.ptr<float>(y);
      float* my = mapY.ptr<float>(y);
      for (int x = 0; x < in.cols; ++x) mx[x] += static_cast<float>(x), my[x] += static_cast<float>(y);
    }
    cv::remap(in, out, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_REPLICATE);
  };
}

const bool kRegistered = [] {
  RegisterSideCases(
      "Effects",
      {
          {"EffectBlur", "typical", [](IVideoTransform* t) { return t->EffectBlur(0.5, 50); }, {{"filter2D 3x3", Filter3x3(1 / 9.f, 1 / 9.f)}}},
          {"EffectBlur", "largest", [](IVideoTransform* t) { return t->EffectBlur(1, 100); }, {{"filter2D 3x3", Filter3x3(1 / 9.f, 1 / 9.f)}}},
          {"EffectSharpen", "typical", [](IVideoTransform* t) { return t->EffectSharpen(0.5, 50); }, {{"filter2D 3x3", Filter3x3(9, -1)}}},
          {"EffectSharpen", "largest", [](IVideoTransform* t) { return t->EffectSharpen(1, 100); }, {{"filter2D 3x3", Filter3x3(9, -1)}}},
          {"EffectGaussianBlur", "typical", [](IVideoTransform* t) { return t->EffectGaussianBlur(1, 5); }, {{"blur x2", TwoBoxes(5)}}},
          {"EffectGaussianBlur", "largest", [](IVideoTransform* t) { return t->EffectGaussianBlur(1, 255); }, {{"blur x2", TwoBoxes(255)}}},
          {"EffectMotionBlur", "typical", [](IVideoTransform* t) { return t->EffectMotionBlur(1, 30, 20); }, {{"filter2D line", LineKernel(30, 20)}}},
          {"EffectMotionBlur", "255 at 0", [](IVideoTransform* t) { return t->EffectMotionBlur(1, 0, 255); }, {{"filter2D line", LineKernel(0, 255)}}},
          {"EffectMotionBlur", "255 at 37", [](IVideoTransform* t) { return t->EffectMotionBlur(1, 37, 255); }, {{"filter2D line", LineKernel(37, 255)}}},
          {"EffectMotionBlur", "255 at 90", [](IVideoTransform* t) { return t->EffectMotionBlur(1, 90, 255); }, {{"filter2D line", LineKernel(90, 255)}}},
          {"EffectEmboss", "typical", [](IVideoTransform* t) { return t->EffectEmboss(0.5, 45, 4, 50); }, {{"filter2D 3x3", Filter3x3(1, 0)}}},
          {"EffectEmboss", "largest", [](IVideoTransform* t) { return t->EffectEmboss(1, 135, 1000, 100); }, {{"filter2D 3x3", Filter3x3(1, 0)}}},
          {"EffectMinimal", "typical", [](IVideoTransform* t) { return t->EffectMinimal(0.5, 1); }, {{"erode", Rank(1, true)}}},
          {"EffectMinimal", "largest", [](IVideoTransform* t) { return t->EffectMinimal(1, 255); }, {{"erode", Rank(255, true)}}},
          {"EffectMaximal", "typical", [](IVideoTransform* t) { return t->EffectMaximal(0.5, 3); }, {{"dilate", Rank(3, false)}}},
          {"EffectMaximal", "largest", [](IVideoTransform* t) { return t->EffectMaximal(1, 255); }, {{"dilate", Rank(255, false)}}},
          {"EffectMosaic", "typical", [](IVideoTransform* t) { return t->EffectMosaic(1, 8, VARIANT_FALSE); }, {{"resize area+nearest", Mosaic(8)}}},
          {"EffectMosaic", "simple", [](IVideoTransform* t) { return t->EffectMosaic(1, 8, VARIANT_TRUE); }, {{"resize area+nearest", Mosaic(8)}}},
          {"EffectMosaic", "largest", [](IVideoTransform* t) { return t->EffectMosaic(1, 255, VARIANT_FALSE); }, {{"resize area+nearest", Mosaic(255)}}},
          {"EffectNoise", "typical", [](IVideoTransform* t) { return t->EffectNoise(0.5, 100, VARIANT_FALSE); }, {{"randu + add", Noise(50)}}},
          {"EffectNoise", "largest mono", [](IVideoTransform* t) { return t->EffectNoise(1, 1000, VARIANT_TRUE); }, {{"randu + add", Noise(255)}}},
          {"EffectDiffuse", "typical", [](IVideoTransform* t) { return t->EffectDiffuse(0.5, 5); }, {{"randu + remap", Diffuse(2.5f)}}},
          {"EffectDiffuse", "largest", [](IVideoTransform* t) { return t->EffectDiffuse(1, 255); }, {{"randu + remap", Diffuse(255)}}},
      });
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
