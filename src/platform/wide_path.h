// File paths as the wide strings of the automation calls, and back.
#pragma once

#include <string>

#include "vorlane/automation.h"

namespace vorlane::platform {

// File paths are bytes, usually UTF-8.  They become UTF-16 with every byte
// that is not part of valid UTF-8 kept as a lone surrogate U+DC80 + byte, so
// that any path survives the round trip through a wide string.
std::u16string PathToWide(const std::string& path);
std::string WideToPath(const OLECHAR* wide);

}  // namespace vorlane::platform
