// Side by side: the colour adjustments against OpenCV.  A per-channel table
// (cv::LUT) is what a user of OpenCV would write for the tone curves; the
// histogram adjustments add the histograms of B, G and R (cv::calcHist); hue
// and saturation take the HLS round trip.
#include <opencv2/imgproc.hpp>

#include "peers.h"

namespace vorlane::bench {
namespace {

// One 256-entry table for every channel (what a user writes for a tone
// curve), or one per channel for the colour-dependent adjustments.
void OneTable(const cv::Mat& in, cv::Mat& out) {
  static const cv::Mat table = [] {
    cv::Mat t(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) t.at<uint8_t>(i) = static_cast<uint8_t>((i * i) >> 8);
    return t;
  }();
  cv::LUT(in, table, out);
}

void TablePerChannel(const cv::Mat& in, cv::Mat& out) {
  static const cv::Mat table = [] {
    cv::Mat t(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) t.at<cv::Vec4b>(i) = cv::Vec4b(255 - i, i / 2 + 64, (i * i) >> 8, i);
    return t;
  }();
  cv::LUT(in, table, out);
}

void HistogramsAndTable(const cv::Mat& in, cv::Mat& out) {
  cv::Mat hist;
  const int histSize[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (int c = 0; c < 3; ++c) cv::calcHist(&in, 1, &c, cv::Mat(), hist, 1, histSize, ranges);
  OneTable(in, out);
}

void HlsRoundTrip(const cv::Mat& in, cv::Mat& out, const cv::Scalar& shift) {
  cv::Mat hls;
  cv::cvtColor(in, hls, cv::COLOR_BGR2HLS_FULL);
  cv::add(hls, shift, hls);
  cv::cvtColor(hls, out, cv::COLOR_HLS2BGR_FULL, 4);
}

void Grey(const cv::Mat& in, cv::Mat& out) {
  cv::Mat grey;
  cv::cvtColor(in, grey, cv::COLOR_BGRA2GRAY);
  cv::cvtColor(grey, out, cv::COLOR_GRAY2BGRA);
}

void Threshold(const cv::Mat& in, cv::Mat& out) { cv::threshold(in, out, 128, 255, cv::THRESH_BINARY); }

void GreyThreshold(const cv::Mat& in, cv::Mat& out) {
  cv::Mat grey;
  cv::cvtColor(in, grey, cv::COLOR_BGRA2GRAY);
  cv::threshold(grey, grey, 128, 255, cv::THRESH_BINARY);
  cv::cvtColor(grey, out, cv::COLOR_GRAY2BGRA);
}

const std::pair<const char*, OpenCvCall> kLut{"LUT", OneTable};
const std::pair<const char*, OpenCvCall> kLut3{"LUT per channel", TablePerChannel};
const std::pair<const char*, OpenCvCall> kHistLut{"calcHist + LUT", HistogramsAndTable};

const bool kRegistered = [] {
  RegisterSideCases(
      "Adjust",
      {
          {"AdjustBrightness", "typical", [](IVideoTransform* t) { return t->AdjustBrightness(0.5, 100); }, {kLut}},
          {"AdjustBrightness", "largest", [](IVideoTransform* t) { return t->AdjustBrightness(1, 255); }, {kLut}},
          {"AdjustBrightnessEx", "typical", [](IVideoTransform* t) { return t->AdjustBrightnessEx(0.5, 100, -50, 20); }, {kLut3}},
          {"AdjustBrightnessEx", "largest", [](IVideoTransform* t) { return t->AdjustBrightnessEx(1, 255, -255, 255); }, {kLut3}},
          {"AdjustContrast", "typical", [](IVideoTransform* t) { return t->AdjustContrast(0.7, 40); }, {kLut}},
          {"AdjustContrast", "largest", [](IVideoTransform* t) { return t->AdjustContrast(1, 100); }, {kLut}},
          {"AdjustGamma", "typical", [](IVideoTransform* t) { return t->AdjustGamma(0.7, -40); }, {kLut}},
          {"AdjustGamma", "largest", [](IVideoTransform* t) { return t->AdjustGamma(1, 100); }, {kLut}},
          {"AdjustEqualize", "typical", [](IVideoTransform* t) { return t->AdjustEqualize(0.7); }, {kHistLut}},
          {"AdjustEqualize", "full", [](IVideoTransform* t) { return t->AdjustEqualize(1); }, {kHistLut}},
          {"AdjustGrayscale", "typical", [](IVideoTransform* t) { return t->AdjustGrayscale(0.7, VARIANT_FALSE); }, {{"cvtColor GRAY", Grey}}},
          {"AdjustGrayscale", "desaturate", [](IVideoTransform* t) { return t->AdjustGrayscale(1, VARIANT_TRUE); }, {{"cvtColor GRAY", Grey}}},
          {"AdjustInvert", "typical", [](IVideoTransform* t) { return t->AdjustInvert(0.7); }, {kLut}},
          {"AdjustInvert", "full", [](IVideoTransform* t) { return t->AdjustInvert(1); }, {kLut}},
          {"AdjustAutocontrast", "typical", [](IVideoTransform* t) { return t->AdjustAutocontrast(0.7); }, {kHistLut}},
          {"AdjustAutocontrast", "full", [](IVideoTransform* t) { return t->AdjustAutocontrast(1); }, {kHistLut}},
          {"AdjustAutolevels", "typical", [](IVideoTransform* t) { return t->AdjustAutolevels(0.7); }, {kHistLut}},
          {"AdjustAutolevels", "full", [](IVideoTransform* t) { return t->AdjustAutolevels(1); }, {kHistLut}},
          {"AdjustHue", "typical", [](IVideoTransform* t) { return t->AdjustHue(0.7, 120); },
           {{"HLS round trip", [](const cv::Mat& in, cv::Mat& out) { HlsRoundTrip(in, out, cv::Scalar(60, 0, 0)); }}}},
          {"AdjustHue", "largest", [](IVideoTransform* t) { return t->AdjustHue(1, 359); },
           {{"HLS round trip", [](const cv::Mat& in, cv::Mat& out) { HlsRoundTrip(in, out, cv::Scalar(250, 0, 0)); }}}},
          {"AdjustSaturation", "typical", [](IVideoTransform* t) { return t->AdjustSaturation(0.7, 50); },
           {{"HLS round trip", [](const cv::Mat& in, cv::Mat& out) { HlsRoundTrip(in, out, cv::Scalar(0, 0, 40)); }}}},
          {"AdjustSaturation", "largest", [](IVideoTransform* t) { return t->AdjustSaturation(1, 100); },
           {{"HLS round trip", [](const cv::Mat& in, cv::Mat& out) { HlsRoundTrip(in, out, cv::Scalar(0, 0, 255)); }}}},
          {"AdjustPosterize", "typical", [](IVideoTransform* t) { return t->AdjustPosterize(0.7, 5); }, {kLut}},
          {"AdjustPosterize", "fewest", [](IVideoTransform* t) { return t->AdjustPosterize(1, 2); }, {kLut}},
          {"AdjustTemperature", "typical", [](IVideoTransform* t) { return t->AdjustTemperature(0.7, 60); }, {kLut3}},
          {"AdjustTemperature", "largest", [](IVideoTransform* t) { return t->AdjustTemperature(1, 100); }, {kLut3}},
          {"AdjustColorize", "typical", [](IVideoTransform* t) { return t->AdjustColorize(0.7, 200, 100, 30); }, {kLut3}},
          {"AdjustColorize", "full", [](IVideoTransform* t) { return t->AdjustColorize(1, 255, 0, 255); }, {kLut3}},
          {"AdjustThreshold", "typical", [](IVideoTransform* t) { return t->AdjustThreshold(0.7, 128, VARIANT_FALSE); }, {{"threshold", Threshold}}},
          {"AdjustThreshold", "grey", [](IVideoTransform* t) { return t->AdjustThreshold(1, 128, VARIANT_TRUE); }, {{"GRAY + threshold", GreyThreshold}}},
      });
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
