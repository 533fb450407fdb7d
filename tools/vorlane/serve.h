// What `vorlane serve` is made of besides its HTTP handling: the pictures it
// offers, a chain of operations as the page sends it, its rendering through
// the component, the member descriptions the page builds its controls from,
// and the same chain as commands that run elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"

namespace vorlane::cli::serve {

// The largest preview: pictures above it are scaled down to fit before the
// operations run on them.
constexpr int32_t kPreviewWidth = 1280;
constexpr int32_t kPreviewHeight = 720;

// A picture the page can work on, at full size and scaled to fit the preview.
struct Picture {
  std::string id;     // "given", "testcard" or "upload"
  std::string name;   // what a command line calls it: the path, testcard:WxH, or the upload's name
  Image full;
  Image preview;      // the full picture itself when it fits (empty then)
  const Image& PreviewImage() const { return preview.empty() ? full : preview; }
};
// Makes the preview of `full` and fills in the picture.
Picture MakePicture(std::string id, std::string name, Image full);

// The size that fits width x height into the preview, keeping the shape.
void FitPreview(int32_t width, int32_t height, int32_t& fitWidth, int32_t& fitHeight);
// A smaller copy: every pixel of the result is the rounded mean of the
// block of source pixels it covers (whole pixels, by integer division).
Image ScaleDown(const Image& source, int32_t width, int32_t height);

// The operations the page sends, one "Name arg ..." per line as `vorlane
// apply` takes them, the face behind the word `font` and the picture behind
// `image` (only the test card, `testcard:WxH`, so that no request names a file).
struct Chain {
  std::vector<std::string> operations;
  std::string font;
  std::string overlay;
};
// Reads the body's lines; an overlay other than the test card is a usage error.
Chain ReadChain(const std::string& body, const std::string& font, const std::string& overlay);

// Runs the chain on a copy of the picture, full size or the preview.  In the
// preview, arguments measured in the picture's width, height or side and the
// font's size are scaled with the picture, so that the preview looks like the
// full result.  Usage errors and failures are thrown as CliError.
Image Render(const Picture& picture, const Chain& chain, bool fullSize);

// Every operation as the page shows it: name, family, help, parameters with
// their types, ranges, extents and codes, and example arguments; JSON.
std::string MembersJson();

// The chain as a `vorlane apply` command, a Python program and an ffmpeg
// command (or why there is none); JSON with the keys "apply", "python",
// "ffmpeg" and "ffmpegNote".
std::string CommandsJson(const Picture& picture, const Chain& chain);

// The fewest digits that read back as exactly `value`.
std::string ShortestNumber(double value);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace vorlane::cli::serve
