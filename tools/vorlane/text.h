// Small text helpers shared by the tool's files.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace vorlane::cli {

// ASCII lower case, for names compared without regard to case.
inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace vorlane::cli
