// gallery --codes: for each member that takes a `Type` code, one sheet with a
// row per valid code (labelled with the code and what its run of codes has in
// common) and a column per Completeness, or with --animate a video that shows
// each code moving from Completeness 0 to 1.  The members and their codes come
// from the parameter hints of the component's type library; the other
// arguments are those of the member's example call.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "commands.h"
#include "testcard.h"
#include "text.h"
#include "transition_renderer.h"

namespace vorlane::cli {
namespace {

constexpr int32_t kTileWidth = 192;
constexpr int32_t kTileHeight = 108;
constexpr int32_t kLabelWidth = 300;
constexpr int32_t kHeaderHeight = 26;
constexpr int32_t kGap = 4;  // between the tiles, so that neighbouring tiles do not run together
constexpr double kStills[] = {0.1, 0.3, 0.5, 0.7, 0.9};
constexpr int32_t kColumns = static_cast<int32_t>(std::size(kStills));
// A transition sheet shows both ends: A at 0, B at 1.
constexpr double kTransitionStills[] = {0, 0.25, 0.5, 0.75, 1};
static_assert(std::size(kTransitionStills) == kColumns);
constexpr size_t kLabelLineChars = 44;  // what fits the label column at kTextFont
constexpr const char* kCodeFont = "DejaVu Sans 12 bold";
constexpr const char* kTextFont = "DejaVu Sans 8";
constexpr uint8_t kLabelGrey = 0x30;

// The video: a frame of the test card's own proportions, 2 seconds a code.
constexpr int32_t kVideoWidth = 640;
constexpr int32_t kVideoHeight = 360;
constexpr int kVideoRate = 25;
constexpr int kFramesPerCode = 2 * kVideoRate;

// A member that takes codes: its entry and the position of its `Type`.
struct CodedMember {
  const Member* member;
  size_t typeIndex;
};

std::vector<CodedMember> CodedMembers(const Catalog& catalog) {
  std::vector<CodedMember> found;
  for (const Member& m : catalog.members())
    for (size_t i = 0; i < m.params.size(); ++i)
      if (m.IsOperation() && !m.params[i].codes.empty()) found.push_back({&m, i});
  return found;
}

std::string MemberNames(const std::vector<CodedMember>& members) {
  std::string names;
  for (const CodedMember& c : members) {
    if (!names.empty()) names += ", ";
    names += c.member->name;
  }
  return names;
}

// Breaks `text` into lines of at most `width` characters at spaces.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The picture every tile starts from: the test card, or the input picture
// fitted to the tile by nearest sampling.
Image BasePicture(const std::string& input, int32_t width, int32_t height) {
  if (input.empty()) return MakeTestCard(width, height);
  const Image source = IsTestCard(input) ? MakeTestCard(input) : ReadPicture(input);
  Image fitted(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sy = static_cast<int32_t>(int64_t{y} * source.height() / height);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t sx = static_cast<int32_t>(int64_t{x} * source.width() / width);
      std::memcpy(fitted.Row(y) + static_cast<size_t>(x) * 4, source.Row(sy) + static_cast<size_t>(sx) * 4, 4);
    }
  }
  return fitted;
}

// Copies `tile` into `sheet` with its top-left corner at displayed (left, top).
void Place(Image& sheet, const Image& tile, int32_t left, int32_t top) {
  for (int32_t y = 0; y < tile.height(); ++y)
    std::memcpy(sheet.DisplayedRow(top + y) + static_cast<size_t>(left) * 4, tile.DisplayedRow(y),
                static_cast<size_t>(tile.width()) * 4);
}

// Draws text lines onto a bound picture through the component itself.
class Labeller {
 public:
  Labeller(const char* fontSpec, const Catalog& catalog) : transform_(resources_), catalog_(catalog) {
    resources_.fontSpec = fontSpec;
  }
  void Draw(Image& picture, int32_t left, int32_t top, const std::string& text, int32_t colour = 0xFFFFFF) {
    transform_.Bind(picture);
    std::vector<OperationCall> calls = PrepareOperations(
        {"DrawTextA 1 " + std::to_string(left) + " " + std::to_string(top) + " '' font " +
         std::to_string(colour) + " 255"},
        transform_.dispatch(), catalog_);
    calls[0].args[3] = Token{text, true};
    transform_.CallAll(calls, 1.0);
  }

 private:
  CallResources resources_;
  Transform transform_;
  const Catalog& catalog_;
};

// The calls that show `coded` with one code: the member's example call with
// Completeness as @ and the code in place of its `Type`.
std::vector<OperationCall> CodeCalls(const CodedMember& coded, Transform& transform, const Catalog& catalog) {
  std::vector<OperationCall> calls =
      PrepareOperations({ExampleCall(*coded.member)}, transform.dispatch(), catalog);
  calls[0].args[0] = Token{"@", false};
  return calls;
}

void SetCode(std::vector<OperationCall>& calls, const CodedMember& coded, int32_t code) {
  calls[0].args[coded.typeIndex] = Token{std::to_string(code), false};
}

std::vector<std::pair<int32_t, const CodeRun*>> Codes(const CodedMember& coded) {
  std::vector<std::pair<int32_t, const CodeRun*>> codes;
  for (const CodeRun& range : coded.member->params[coded.typeIndex].codes)
    for (int32_t code = range.first; code <= range.last; ++code) codes.emplace_back(code, &range);
  return codes;
}

// The sheet of `coded` on `input`, or with `second` the sheet of
// DrawMovObject's codes as transitions from `input` to `second`.
Image Sheet(const CodedMember& coded, const std::string& input, Job& job, const std::string& second = "") {
  const bool transition = !second.empty();
  const double* stills = transition ? kTransitionStills : kStills;
  const auto codes = Codes(coded);
  const int32_t rows = static_cast<int32_t>(codes.size());
  Image sheet(kLabelWidth + kColumns * (kTileWidth + kGap), kHeaderHeight + rows * (kTileHeight + kGap));
  std::memset(sheet.bytes(), kLabelGrey, sheet.byteSize());
  Labeller codeText(kCodeFont, job.catalog), plainText(kTextFont, job.catalog);
  codeText.Draw(sheet, 8, 4, std::string(coded.member->name) + " Type");
  for (int32_t c = 0; c < kColumns; ++c) {
    char heading[32];
    std::snprintf(heading, sizeof heading, transition ? "Completeness %.2f" : "Completeness %.1f", stills[c]);
    plainText.Draw(sheet, kLabelWidth + c * (kTileWidth + kGap) + 8, 8, heading);
  }

  const Image base = BasePicture(input, kTileWidth, kTileHeight);
  Image tile(kTileWidth, kTileHeight);
  Transform transform(job.resources);
  transform.Bind(tile);
  std::vector<OperationCall> calls = CodeCalls(coded, transform, job.catalog);
  const Image other = transition ? BasePicture(second, kTileWidth, kTileHeight) : Image();
  std::optional<TransitionRenderer> renderer;
  int32_t divisions = 0;
  if (transition) {
    renderer.emplace();
    for (size_t i = 0; i < coded.member->params.size(); ++i)
      if (coded.member->params[i].name == "Divisions") divisions = std::stoi(calls[0].args[i].text);
  }
  Image label(kLabelWidth, kTileHeight);
  for (int32_t row = 0; row < rows; ++row) {
    const auto [code, range] = codes[static_cast<size_t>(row)];
    const int32_t top = kHeaderHeight + row * (kTileHeight + kGap);
    SetCode(calls, coded, code);
    for (int32_t c = 0; c < kColumns; ++c) {
      if (transition) {
        renderer->Render(base, other, tile, stills[c], code, divisions);
      } else {
        std::memcpy(tile.bytes(), base.bytes(), base.byteSize());
        transform.CallAll(calls, stills[c]);
      }
      Place(sheet, tile, kLabelWidth + c * (kTileWidth + kGap), top);
    }
    std::memset(label.bytes(), kLabelGrey, label.byteSize());
    codeText.Draw(label, 8, 6, std::to_string(code));
    int32_t y = 30;
    for (const std::string& line : Wrap(range->family, kLabelLineChars)) {
      plainText.Draw(label, 8, y, line, 0xD0D0D0);
      y += 13;
    }
    Place(sheet, label, 0, top);
  }
  return sheet;
}

// Writes raw frames into ffmpeg, which encodes them into a temporary file
// beside `out`, renamed into place once ffmpeg has finished: an interrupt or
// a failure leaves no half-written video.
class VideoEncoder {
 public:
  VideoEncoder(const std::string& out, int32_t width, int32_t height)
      : file_(out),
        ffmpeg_({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                 std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(kVideoRate),
                 "-i", "pipe:0", "-pix_fmt", "yuv420p", "--", file_.path()},
                Child::kInput),
        frame_(static_cast<size_t>(width) * height * 4) {
    file_.Close();
  }
  void Write(const Image& image) {
    FrameToRaw(image, frame_.data());
    for (size_t done = 0; done < frame_.size();) {
      const ssize_t n = write(ffmpeg_.input(), frame_.data() + done, frame_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Failure("ffmpeg stopped taking frames");
      done += static_cast<size_t>(n);
    }
  }
  // Waits for ffmpeg and fails unless it encoded everything.
  void Finish() {
    if (!ffmpeg_.Wait()) Failure("ffmpeg could not encode the video");
    file_.Commit();
  }

 private:
  TemporaryFile file_;
  Child ffmpeg_;
  std::vector<uint8_t> frame_;
};

size_t Animate(const CodedMember& coded, const std::string& input, const std::string& out, Job& job) {
  const auto codes = Codes(coded);
  const Image base = BasePicture(input, kVideoWidth, kVideoHeight);
  Image frame(kVideoWidth, kVideoHeight);
  Transform transform(job.resources);
  transform.Bind(frame);
  std::vector<OperationCall> calls = CodeCalls(coded, transform, job.catalog);
  Labeller codeText(kCodeFont, job.catalog);
  CallResources backing;
  Transform labelBox(backing);
  std::vector<OperationCall> box =
      PrepareOperations({"DrawRectangle 1 0 0 " + std::to_string(kVideoWidth - 1) + " 24 0x000000 170 true"},
                        labelBox.dispatch(), job.catalog);
  VideoEncoder encoder(out, kVideoWidth, kVideoHeight);
  for (const auto& [code, range] : codes) {
    SetCode(calls, coded, code);
    for (int f = 0; f < kFramesPerCode; ++f) {
      std::memcpy(frame.bytes(), base.bytes(), base.byteSize());
      transform.CallAll(calls, static_cast<double>(f) / (kFramesPerCode - 1));
      labelBox.Bind(frame);
      labelBox.CallAll(box, 1.0);
      codeText.Draw(frame, 6, 3, std::to_string(code) + "  " + std::string(range->family));
      encoder.Write(frame);
    }
  }
  encoder.Finish();
  return codes.size() * kFramesPerCode;
}

// OUT with "-Member" before its extension, for --codes all.
std::string SheetPath(const std::string& out, std::string_view member) {
  const size_t slash = out.find_last_of('/');
  const size_t dot = out.find_last_of('.');
  const size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? out.size() : dot;
  return out.substr(0, at) + "-" + std::string(member) + out.substr(at);
}

}  // namespace

int CodeSheets(const CommandLine& line) {
  const std::string& out = line.positional[0];
  Job job;
  Transform probe(job.resources);
  PrepareGalleryJob(line, kTileWidth, kTileHeight, probe, job);
  const std::vector<CodedMember> all = CodedMembers(job.catalog);
  std::vector<CodedMember> chosen;
  for (const CodedMember& c : all)
    // Member names are matched without regard to case, as operations are.
    if (Lower(line.codes) == "all" || Lower(line.codes) == Lower(std::string(c.member->name))) chosen.push_back(c);
  if (chosen.empty())
    UsageError("--codes takes all or a member that takes a Type code (" + MemberNames(all) + "), not '" +
               line.codes + "'");
  if (chosen.size() > 1 && out == "-") UsageError("--codes all writes one file per member; give OUT, not -");
  const bool transition = !line.transition.empty();
  if (transition && (chosen.size() != 1 || chosen[0].member->name != "DrawMovObject" || line.animate ||
                     !line.input.empty()))
    UsageError("--transition A B draws DrawMovObject's codes as transitions: --codes DrawMovObject, "
               "without --animate or --input");
  if (line.animate) {
    if (out == "-") UsageError("--animate writes a video file; give OUT.mp4, not -");
    if (!OnPath("ffmpeg"))
      Failure("--animate encodes through ffmpeg, which is not installed (apt-get install ffmpeg)");
  } else {
    OutputFormat(out);
  }

  FILE* summary = out == "-" ? stderr : stdout;
  for (const CodedMember& coded : chosen) {
    const std::string path = chosen.size() > 1 ? SheetPath(out, coded.member->name) : out;
    std::string codes;
    for (const auto& [code, range] : Codes(coded)) {
      codes += ' ';
      codes += std::to_string(code);
    }
    if (line.animate) {
      const size_t frames = Animate(coded, line.input, path, job);
      std::fprintf(summary, "%s: %s, %zu frames at %d fps; codes%s\n", path.c_str(),
                   std::string(coded.member->name).c_str(), frames, kVideoRate, codes.c_str());
    } else {
      WritePicture(path, transition ? Sheet(coded, line.transition, job, line.positional[1])
                                    : Sheet(coded, line.input, job));
      std::fprintf(summary, "%s: %s, tiles of %dx%d; codes%s\n", path.c_str(),
                   std::string(coded.member->name).c_str(), kTileWidth, kTileHeight, codes.c_str());
    }
  }
  return 0;
}

}  // namespace vorlane::cli
