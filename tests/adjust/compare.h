// Runs an operation through the interface on random pictures of several sizes,
// with and without the mask, and compares the result with a reference
// transcription byte for byte.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "vorlane_test.h"

namespace vorlane::test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Completeness values every operation is checked with: inside, at and beyond
// the ends of [0, 1], and NaN.
inline const std::vector<double>& CompletenessValues() {
  static const std::vector<double> values = {0.0, -1.0, 1e-9, 0.3, 0.5, 0.77, 1.0, 2.5, -0.0, kNaN};
  return values;
}

using Call = std::function<HRESULT(IVideoTransform*)>;
using Reference = std::function<void(Picture&, bool useMask)>;

struct PictureSize {
  int32_t width, height;
};

// Small and odd sizes for every case; `large` adds one picture of 200 x 150.
inline void ExpectMatchesReference(const std::string& what, const Call& call, const Reference& reference,
                                   bool large = false) {
  std::vector<PictureSize> sizes = {{2, 2}, {3, 5}, {17, 9}, {64, 33}};
  if (large) sizes.push_back({200, 150});
  uint32_t seed = static_cast<uint32_t>(std::hash<std::string>{}(what));
  for (const PictureSize& size : sizes) {
    for (bool useMask : {false, true}) {
      const Picture input = RandomPictureWithMask(size.width, size.height, ++seed, useMask ? 0.3 : 0.0);
      Picture want = input;
      reference(want, useMask);
      const Picture got = Run(input, call, S_OK, useMask);
      EXPECT_PICTURE_EQ(got, want) << what << " on " << size.width << "x" << size.height
                                   << (useMask ? " with mask" : "");
    }
  }
}

inline std::string Describe(const char* name, std::initializer_list<double> args) {
  std::ostringstream out;
  out.precision(17);
  out << name << "(";
  const char* sep = "";
  for (double a : args) { out << sep << a; sep = ", "; }
  out << ")";
  return out.str();
}

}  // namespace vorlane::test
