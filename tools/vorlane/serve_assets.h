// The files of `vorlane serve`'s page (tools/vorlane/web/), built into the
// program so that it serves them without opening any file.
#pragma once

#include <cstddef>

namespace vorlane::cli::serve {

struct WebAsset {
  const char* name;  // the file name, e.g. "page.js"
  const char* type;  // its media type
  const char* data;
  size_t size;
};

extern const WebAsset kWebAssets[];
extern const size_t kWebAssetCount;

}  // namespace vorlane::cli::serve
