// The commands of `vorlane` and what they share: the parsed command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client.h"

namespace vorlane::cli {

struct CommandLine {
  std::vector<std::string> positional;
  std::string mask;      // --mask
  std::string maskOut;   // --mask-out
  std::string font;      // --font
  std::string image;     // --image
  std::string size;      // --size
  std::string codes;     // --codes: a member that takes Type codes, or all
  std::string input;     // --input: the picture of the code sheets
  bool animate = false;  // --animate
  bool useMask = false;  // --use-mask
  bool unregister = false;  // --unregister
  bool progress = false;  // --progress
  std::string codec;        // --codec: ffmpeg's video encoder
  std::string crf;          // --crf: the encoder's constant quality
  std::string pixelFormat;  // --pix-fmt: ffmpeg's pixel format of the output
  int64_t frames = -1;   // --frames, -1 when not given
  int64_t jobs = 0;      // --jobs, 0 when not given (stream: the usable cores)
  int64_t threads = 0;   // --threads, 0 when not given (apply, animate: the usable cores)
  bool maskAlpha = false;  // --mask-alpha: stream writes the MaskBytes as alpha
  int64_t port = 0;      // --port, 0 for any free port
  std::string listen = "127.0.0.1";  // --listen
  std::string type;      // --type: a DrawMovObject pattern code
  std::string divisions; // --divisions
  std::string duration;  // --duration, seconds
  std::string offset;    // --offset, seconds
  std::string transition;  // gallery --transition A (B follows OUT)
};

// A picture file, the test card, or - for standard input, with --mask applied.
Image ReadInput(const std::string& in, const CommandLine& line);

// A printf-style frame pattern with exactly one %d conversion (flags 0 and
// a width allowed) and %% for a percent sign; a usage error otherwise.
class FramePattern {
 public:
  explicit FramePattern(const std::string& pattern);
  std::string Name(int64_t frame) const;

 private:
  static std::string Unescape(const std::string& s);
  std::string pattern_, spec_;
  size_t start_ = 0, end_ = 0;
};

// Frame i of n as animate counts it: from 0 in the first to 1 in the last.
double FrameProgress(int64_t frame, int64_t frames);

int Apply(const CommandLine& line);
// transition: from one picture or video to another through a pattern.
int Transition(const CommandLine& line);
int Animate(const CommandLine& line);
int Stream(const CommandLine& line);
// video: a video file through the operations, ffmpeg on both sides.
int Video(const CommandLine& line);
int List(const CommandLine& line);
int Gallery(const CommandLine& line);
// gallery --codes: the sheets (or with --animate the videos) of the codes.
int CodeSheets(const CommandLine& line);
int Register(const CommandLine& line);
int Serve(const CommandLine& line);

// What every picture command sets up: one object (for the look-ups), the
// catalog, the checked operations, the overlay and the font words.
struct Job {
  CallResources resources;
  Image overlay;
  Catalog catalog;
  std::vector<OperationCall> calls;
};
// Loads the catalog from `probe`, prepares the operation texts and the
// resources they need; `progressAllowed` says whether `@` may be used.
void PrepareJob(const CommandLine& line, const std::vector<std::string>& operations,
                bool progressAllowed, Transform& probe, Job& job);

// A run of raw frames (4 bytes per pixel, B, G, R, A, rows top-down) from
// one descriptor to another through the operations, on J objects on J
// threads; the frames leave in input order and are the same for any J.
struct FrameRun {
  int input = 0;   // standard input
  int output = 1;  // standard output
  std::string inputName = "standard input";    // for messages
  std::string outputName = "standard output";
  int32_t width = 0, height = 0;
  int64_t frames = -1;   // read at most this many (-1: to the end); `@` is i / (frames - 1)
  int64_t jobs = 0;      // 0: the usable cores
  std::string mask;      // a grey PNG whose values replace A in every frame
  bool useMask = false;
  // The fourth byte written out: the input frame's alpha (false), as the
  // video plugins give it, or the final MaskBytes.
  bool maskAlpha = false;
  bool progress = false;  // progress on standard error even when it is no terminal
  // A failure that leaves a thread waiting on a descriptor ends the process
  // at once: this runs first (ending other programs, removing files).
  std::function<void()> abandon;
};
// The options of `line` that a run takes (jobs, mask, progress).
FrameRun RunOf(const CommandLine& line);
// Runs the frames through `job`'s operations; returns how many were written.
int64_t RunFrames(const Job& job, const FrameRun& run);

// The example call of an operation as the component states it ("Name args"),
// which shows it well on the test card; a failure for a member without one.
std::string ExampleCall(const Member& member);
// The face of the gallery's labels and of its `font` word.
constexpr const char* kGalleryFont = "DejaVu Sans 11 bold";
// Loads the catalog from `probe` and sets the gallery's font and its overlay
// (a test card of half the tile's size).
void PrepareGalleryJob(const CommandLine& line, int32_t tileWidth, int32_t tileHeight,
                       const Transform& probe, Job& job);

// The operations as `--help` lists them, from the catalog.
std::string OperationSummary(const Catalog& catalog);

}  // namespace vorlane::cli
