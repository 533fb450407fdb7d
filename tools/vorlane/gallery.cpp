// gallery: one contact sheet of the test card under each operation, every
// tile labelled with the operation's name, drawn by the component itself
// (DrawRectangle for the label's backing, DrawTextA for the name).
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

constexpr int32_t kTileWidth = 320;
constexpr int32_t kTileHeight = 180;
constexpr int32_t kColumns = 6;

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

std::string ExampleCall(const Member& member) {
  if (member.example.empty()) Failure("the component states no example call for " + member.name);
  return member.name + " " + member.example;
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

  // The first tile is the plain card, then one per operation in table order.
  std::vector<const Member*> operations{nullptr};
  for (const Member& m : job.catalog.members())
    if (m.IsOperation()) operations.push_back(&m);
  const int32_t rows = static_cast<int32_t>((operations.size() + kColumns - 1) / kColumns);
  Image sheet(kTileWidth * kColumns, kTileHeight * rows);
  const Image card = MakeTestCard(kTileWidth, kTileHeight);
  Image tile(kTileWidth, kTileHeight);
  transform.Bind(tile);

  // A failing operation or label fails the gallery: a sheet with a tile
  // quietly left plain would hide a broken member.
  for (size_t n = 0; n < operations.size(); ++n) {
    std::memcpy(tile.bytes(), card.bytes(), card.byteSize());
    const std::string label = operations[n] == nullptr ? "test card" : operations[n]->name;
    try {
      if (operations[n] != nullptr) {
        job.calls = PrepareOperations({ExampleCall(*operations[n])}, transform.dispatch(), job.catalog);
        transform.CallAll(job.calls, 1.0);
      }
      const std::string width = std::to_string(std::min<size_t>(kTileWidth - 1, 12 + 9 * label.size()));
      job.calls = PrepareOperations(
          {"DrawRectangle 1 0 0 " + width + " 21 0x000000 170 true",
           "DrawTextA 1 5 2 '" + label + "' font 0xFFFFFF 255"},
          transform.dispatch(), job.catalog);
      transform.CallAll(job.calls, 1.0);
    } catch (const CliError& e) {
      Failure("the gallery's tile of " + label + " failed: " + e.what());
    }
    // Copy the tile into its cell; displayed rows, so the sheet reads left
    // to right and top to bottom.
    const int32_t column = static_cast<int32_t>(n % kColumns), row = static_cast<int32_t>(n / kColumns);
    for (int32_t y = 0; y < kTileHeight; ++y)
      std::memcpy(sheet.DisplayedRow(row * kTileHeight + y) + static_cast<size_t>(column) * kTileWidth * 4,
                  tile.DisplayedRow(y), static_cast<size_t>(kTileWidth) * 4);
  }
  WritePicture(out, sheet);
  // The sheet itself may be on standard output; the summary then goes to standard error.
  std::fprintf(out == "-" ? stderr : stdout, "%s: %zu tiles of %dx%d\n", out.c_str(), operations.size(),
               kTileWidth, kTileHeight);
  return 0;
}

}  // namespace vorlane::cli
