// gallery: one contact sheet of the test card under each operation, every
// tile labelled with the operation's name, drawn by the component itself
// (DrawRectangle for the label's backing, DrawTextA for the name).
#include <cstdio>
#include <cstring>
#include <map>

#include "commands.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

constexpr int32_t kTileWidth = 320;
constexpr int32_t kTileHeight = 180;
constexpr int32_t kColumns = 6;

// Arguments that show each operation well on a 320 x 180 test card.  The
// operations themselves (names, order, parameters) come from the component.
const std::map<std::string, std::string>& Examples() {
  static const std::map<std::string, std::string> examples = {
      {"AdjustBrightness", "1 80"},
      {"AdjustBrightnessEx", "1 60 0 -60"},
      {"AdjustContrast", "1 60"},
      {"AdjustGamma", "1 50"},
      {"AdjustEqualize", "1"},
      {"AdjustGrayscale", "1 false"},
      {"AdjustInvert", "1"},
      {"AdjustAutocontrast", "1"},
      {"AdjustAutolevels", "1"},
      {"AdjustHue", "1 120"},
      {"AdjustSaturation", "1 -70"},
      {"AdjustPosterize", "1 4"},
      {"AdjustTemperature", "1 60"},
      {"AdjustColorize", "1 255 160 40"},
      {"AdjustThreshold", "1 128 true"},
      {"EffectBlur", "1 100"},
      {"EffectSharpen", "1 100"},
      {"EffectMosaic", "1 12 false"},
      {"EffectGaussianBlur", "1 6"},
      {"EffectNoise", "1 80 false"},
      {"EffectDiffuse", "1 6"},
      {"EffectMotionBlur", "1 30 20"},
      {"EffectEmboss", "1 45 2 50"},
      {"EffectMinimal", "1 3"},
      {"EffectMaximal", "1 3"},
      {"TransformFlip", "1 true"},
      {"TransformPerspective", "1 false 40"},
      {"TransformSkew", "1 false 25"},
      {"TransformShift", "1 60 30"},
      {"TransformRotate", "1 30"},
      {"TransformResample", "1 3"},
      {"TransformZoom", "1 10"},
      {"TransformMirror", "1 50 8100"},
      {"DrawLine", "1 20 40 300 160 0x0000FF 255 5"},
      {"DrawRectangle", "1 60 50 260 150 0x00FF00 160 true"},
      {"DrawEllipse", "1 60 40 260 160 0xFF0000 200 true"},
      {"DrawInvRectangle", "1 60 50 260 150 0 200"},
      {"DrawInvEllipse", "1 40 30 280 170 0 200"},
      {"DrawImage", "1 150 60 image 0xFFFFFFFF 220"},
      {"DrawImagePtr", "1 30 90 image 0xFFFFFFFF 140"},
      {"DrawTextA", "1 24 64 'Hello, world' font 0x000000 255"},
      {"DrawCredits", "0.5 'Vorlane\\nin the credits' font 0xFFFFFF 255 6101"},
      {"DrawBorder", "1 0x3080FF 20 10300"},
      {"DrawMovObject", "0.5 1305 2 0x202020 255"},
  };
  return examples;
}

}  // namespace

void PrepareGalleryJob(const CommandLine& line, int32_t tileWidth, int32_t tileHeight,
                       const Transform& probe, Job& job) {
  job.catalog.Load(probe.dispatch());
  if (job.catalog.members().empty()) Failure(job.catalog.error());
  job.resources.fontSpec = line.font.empty() ? kGalleryFont : line.font;
  // The overlay of DrawImage: a smaller test card.
  job.overlay = MakeTestCard(tileWidth / 2, tileHeight / 2);
  job.resources.overlay = &job.overlay;
}

const std::string& GalleryExample(const std::string& name) {
  const auto example = Examples().find(name);
  if (example == Examples().end()) Failure("the gallery has no example for " + name);
  return example->second;
}

int Gallery(const CommandLine& line) {
  if (line.positional.empty()) UsageError("gallery needs OUT.png (see vorlane gallery --help)");
  // --transition A B: B is the one word after OUT.png.
  const size_t words = line.transition.empty() ? 1 : 2;
  if (line.positional.size() < words) UsageError("--transition takes two pictures, A and B");
  if (line.positional.size() > words)
    UsageError("gallery takes one OUT.png, not '" + line.positional[words] + "' too");
  if (!line.transition.empty() && line.codes.empty()) UsageError("--transition goes with --codes DrawMovObject");
  if (!line.codes.empty()) return CodeSheets(line);
  if (line.animate || !line.input.empty()) UsageError("--animate and --input go with --codes");
  const std::string& out = line.positional[0];
  OutputFormat(out);

  Job job;
  Transform transform(job.resources);
  PrepareGalleryJob(line, kTileWidth, kTileHeight, transform, job);

  std::vector<std::string> names{"testcard"};
  for (const Member& m : job.catalog.members())
    if (m.IsOperation()) names.push_back(m.name);
  const int32_t rows = static_cast<int32_t>((names.size() + kColumns - 1) / kColumns);
  Image sheet(kTileWidth * kColumns, kTileHeight * rows);
  const Image card = MakeTestCard(kTileWidth, kTileHeight);
  Image tile(kTileWidth, kTileHeight);
  transform.Bind(tile);

  std::vector<std::string> unavailable;
  bool labels = true;
  for (size_t n = 0; n < names.size(); ++n) {
    std::memcpy(tile.bytes(), card.bytes(), card.byteSize());
    const std::string& name = names[n];
    if (n > 0) {
      const std::string& example = GalleryExample(name);
      try {
        job.calls = PrepareOperations({name + " " + example}, transform.dispatch(), job.catalog);
        transform.CallAll(job.calls, 1.0);
      } catch (const CliError& e) {
        unavailable.push_back(name);
        std::memcpy(tile.bytes(), card.bytes(), card.byteSize());
      }
    }
    if (labels) {
      const std::string label = name == "testcard" ? "test card" : name;
      const std::string width = std::to_string(std::min<size_t>(kTileWidth - 1, 12 + 9 * label.size()));
      try {
        job.calls = PrepareOperations(
            {"DrawRectangle 1 0 0 " + width + " 21 0x000000 170 true",
             "DrawTextA 1 5 2 '" + label + "' font 0xFFFFFF 255"},
            transform.dispatch(), job.catalog);
        transform.CallAll(job.calls, 1.0);
      } catch (const CliError& e) {
        std::fprintf(stderr, "vorlane: warning: tiles are not labelled: %s\n", e.what());
        labels = false;
      }
    }
    // Copy the tile into its cell; displayed rows, so the sheet reads left
    // to right and top to bottom.
    const int32_t column = static_cast<int32_t>(n % kColumns), row = static_cast<int32_t>(n / kColumns);
    for (int32_t y = 0; y < kTileHeight; ++y)
      std::memcpy(sheet.DisplayedRow(row * kTileHeight + y) + static_cast<size_t>(column) * kTileWidth * 4,
                  tile.DisplayedRow(y), static_cast<size_t>(kTileWidth) * 4);
  }
  WritePicture(out, sheet);
  if (!unavailable.empty()) {
    std::string list;
    for (const std::string& name : unavailable) list += " " + name;
    std::fprintf(stderr, "vorlane: warning: %zu operations are not available and show the plain card:%s\n",
                 unavailable.size(), list.c_str());
  }
  // The sheet itself may be on standard output; the summary then goes to standard error.
  std::fprintf(out == "-" ? stderr : stdout, "%s: %zu tiles of %dx%d\n", out.c_str(), names.size(),
               kTileWidth, kTileHeight);
  return 0;
}

}  // namespace vorlane::cli
