// The built-in test picture: colour bars, grey and hue ramps, fine lines, a
// checkerboard, text and a circle, so that every operation shows something.
#pragma once

#include <cstdint>
#include <string>

#include "picture.h"

namespace vorlane::cli {

constexpr int32_t kTestCardWidth = 640;
constexpr int32_t kTestCardHeight = 360;

// True for "testcard" and "testcard:WxH".
bool IsTestCard(const std::string& name);
// "testcard" (640 x 360) or "testcard:WxH"; a bad size is a usage error.
Image MakeTestCard(const std::string& name);
// The size "testcard" or "testcard:WxH" stands for, without drawing it.
void TestCardSize(const std::string& name, int32_t& width, int32_t& height);
Image MakeTestCard(int32_t width, int32_t height);

// Parses "WxH" (as in --size and testcard:WxH); a bad size is a usage error.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);

}  // namespace vorlane::cli
