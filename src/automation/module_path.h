// The full path of the module file that holds the component's code, and the
// conversion between file paths and the wide strings of the automation calls.
#pragma once

#include <string>

#include "vorlane/automation.h"

namespace vorlane::automation {

// The path of the file holding this code: the shared library when the
// component is loaded as one, the executable when it is linked in statically.
// An HRESULT carrying the system error when the path cannot be had.
HRESULT ModulePath(std::string* path);
HRESULT ModulePathWide(std::u16string* path);

// File paths are bytes, usually UTF-8.  They become UTF-16 with every byte
// that is not part of valid UTF-8 kept as a lone surrogate U+DC80 + byte, so
// that any path survives the round trip through a wide string.
std::u16string PathToWide(const std::string& path);
std::string WideToPath(const OLECHAR* wide);

}  // namespace vorlane::automation
