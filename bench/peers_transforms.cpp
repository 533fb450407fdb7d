// Side by side: the geometric transforms against OpenCV: cv::warpAffine
// bilinear for rotate, skew and zoom (and cv::resize of the centre crop for
// zoom), cv::warpPerspective for the perspective, cv::flip, a copy of the
// shifted rectangle, cv::resize nearest with cv::repeat for the tiles of the
// resampling, and cv::flip, cv::resize and cv::blur of half the frame for the
// mirror.
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "peers.h"

namespace vorlane::bench {
namespace {

OpenCvCall Rotate(double degrees) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const double a = degrees * M_PI / 180;
    // Shrunk so that the turned frame fits, as the operation does.
    const double fit = std::min(in.cols / (in.cols * std::abs(std::cos(a)) + in.rows * std::abs(std::sin(a))),
                                in.rows / (in.cols * std::abs(std::sin(a)) + in.rows * std::abs(std::cos(a))));
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(in.cols * 0.5f, in.rows * 0.5f), degrees, fit);
    cv::warpAffine(in, out, m, in.size(), cv::INTER_LINEAR);
  };
}

OpenCvCall ZoomWarp(double s) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(in.cols * 0.5f, in.rows * 0.5f), 0, s);
    cv::warpAffine(in, out, m, in.size(), cv::INTER_LINEAR);
  };
}

OpenCvCall Flip(int code) {
  return [=](const cv::Mat& in, cv::Mat& out) { cv::flip(in, out, code); };
}

OpenCvCall Shift(int dx, int dy) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    out.setTo(cv::Scalar::all(0));
    const int w = in.cols - std::abs(dx), h = in.rows - std::abs(dy);
    in(cv::Rect(std::max(0, -dx), std::max(0, -dy), w, h)).copyTo(out(cv::Rect(std::max(0, dx), std::max(0, dy), w, h)));
  };
}

OpenCvCall Perspective(bool vertical, double degrees) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const float w = static_cast<float>(in.cols), h = static_cast<float>(in.rows);
    const float squeeze = static_cast<float>(std::tan(degrees * M_PI / 360)) * (vertical ? w : h) * 0.5f;
    const cv::Point2f from[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const std::array<cv::Point2f, 4> to =
        vertical ? std::array<cv::Point2f, 4>{{{squeeze, 0}, {w - squeeze, 0}, {w, h}, {0, h}}}
                 : std::array<cv::Point2f, 4>{{{0, squeeze}, {w, 0}, {w, h}, {0, h - squeeze}}};
    cv::warpPerspective(in, out, cv::getPerspectiveTransform(from, to.data()), in.size(), cv::INTER_LINEAR);
  };
}

OpenCvCall Skew(bool vertical, double degrees) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    const double t = std::tan(degrees * M_PI / 180) * 0.5;
    const cv::Mat m = vertical ? (cv::Mat_<double>(2, 3) << 1, 0, 0, t, 1, -t * in.cols * 0.5)
                               : (cv::Mat_<double>(2, 3) << 1, t, -t * in.rows * 0.5, 0, 1, 0);
    cv::warpAffine(in, out, m, in.size(), cv::INTER_LINEAR);
  };
}

OpenCvCall Tiles(double s) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    cv::Mat small, tiled;
    const int w = std::max(1, static_cast<int>(in.cols / s)), h = std::max(1, static_cast<int>(in.rows / s));
    cv::resize(in, small, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    cv::repeat(small, (in.rows + h - 1) / h, (in.cols + w - 1) / w, tiled);
    tiled(cv::Rect(0, 0, in.cols, in.rows)).copyTo(out);
  };
}

// The mirror strip: the far side turned over, squeezed into the strip and
// blurred along the mirror line with a window of up to 21 pixels.
OpenCvCall HalfMirror(bool columns) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    in.copyTo(out);
    const cv::Mat far = columns ? in.colRange(0, in.cols / 2) : in.rowRange(0, in.rows / 2);
    cv::Mat strip = columns ? out.colRange(in.cols - in.cols / 2, in.cols) : out.rowRange(in.rows - in.rows / 2, in.rows);
    cv::Mat turned, squeezed;
    cv::flip(far, turned, columns ? 1 : 0);
    cv::resize(turned, squeezed, strip.size(), 0, 0, cv::INTER_LINEAR);
    cv::blur(squeezed, strip, columns ? cv::Size(1, 21) : cv::Size(21, 1));
  };
}

const bool kRegistered = [] {
  const double zoomTypical = ZoomScale(0.5, 60, kHd.height), zoomLargest = ZoomScale(1, 100, kHd.height);
  RegisterSideCases(
      "Transforms",
      {
          {"TransformFlip", "typical", [](IVideoTransform* t) { return t->TransformFlip(0.8, VARIANT_FALSE); }, {{"flip", Flip(1)}}},
          {"TransformFlip", "vertical", [](IVideoTransform* t) { return t->TransformFlip(1, VARIANT_TRUE); }, {{"flip", Flip(0)}}},
          {"TransformPerspective", "typical", [](IVideoTransform* t) { return t->TransformPerspective(0.5, VARIANT_TRUE, 30); }, {{"warpPerspective", Perspective(true, 15)}}},
          {"TransformPerspective", "largest", [](IVideoTransform* t) { return t->TransformPerspective(1, VARIANT_FALSE, 90); }, {{"warpPerspective", Perspective(false, 90)}}},
          {"TransformSkew", "typical", [](IVideoTransform* t) { return t->TransformSkew(0.5, VARIANT_TRUE, 30); }, {{"warpAffine", Skew(true, 15)}}},
          {"TransformSkew", "largest", [](IVideoTransform* t) { return t->TransformSkew(1, VARIANT_FALSE, 90); }, {{"warpAffine", Skew(false, 80)}}},
          {"TransformShift", "typical", [](IVideoTransform* t) { return t->TransformShift(1, 37, -21); }, {{"copy", Shift(37, -21)}}},
          {"TransformShift", "half", [](IVideoTransform* t) { return t->TransformShift(1, 960, 540); }, {{"copy", Shift(960, 540)}}},
          {"TransformRotate", "typical", [](IVideoTransform* t) { return t->TransformRotate(1, 30); }, {{"warpAffine", Rotate(30)}}},
          {"TransformRotate", "45", [](IVideoTransform* t) { return t->TransformRotate(1, 45); }, {{"warpAffine", Rotate(45)}}},
          {"TransformResample", "typical", [](IVideoTransform* t) { return t->TransformResample(0.5, 8); }, {{"resize nearest + repeat", Tiles(4.5)}}},
          {"TransformResample", "largest", [](IVideoTransform* t) { return t->TransformResample(1, 1080); }, {{"resize nearest + repeat", Tiles(1080)}}},
          {"TransformZoom", "typical", [](IVideoTransform* t) { return t->TransformZoom(0.5, 60); },
           {{"warpAffine", ZoomWarp(zoomTypical)}, {"resize crop", ZoomCrop(zoomTypical)}}},
          {"TransformZoom", "largest", [](IVideoTransform* t) { return t->TransformZoom(1, 100); },
           {{"warpAffine", ZoomWarp(zoomLargest)}, {"resize crop", ZoomCrop(zoomLargest)}}},
          {"TransformZoom", "shrink", [](IVideoTransform* t) { return t->TransformZoom(1, -50); }, {{"warpAffine", ZoomWarp(0.5)}}},
          {"TransformMirror", "rows", [](IVideoTransform* t) { return t->TransformMirror(1, 100, 8100); }, {{"flip + resize + blur", HalfMirror(false)}}},
          {"TransformMirror", "columns", [](IVideoTransform* t) { return t->TransformMirror(1, 100, 8103); }, {{"flip + resize + blur", HalfMirror(true)}}},
      });
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
