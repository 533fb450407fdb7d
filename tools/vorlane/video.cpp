// video: a video file through the operations in one command.  ffprobe gives
// the size, the rate and the frame count; one ffmpeg decodes the first video
// stream into raw BGRA frames on a pipe, the stream workers (RunFrames, the
// same code as `vorlane stream`) work on them, and a second ffmpeg encodes
// them, with the input's audio copied, into a temporary file beside OUT that
// is renamed into place once it is complete.  Every program is run with its
// argument vector, never through a shell.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "commands.h"
#include "text.h"

namespace vorlane::cli {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Containers whose players expect 4:2:0 colour; from BGRA frames ffmpeg
// would keep 4:4:4, which many of them refuse.
bool IsPlayerContainer(const std::string& out) {
  const std::string name = Lower(out);
  return EndsWith(name, ".mp4") || EndsWith(name, ".m4v") || EndsWith(name, ".mov");
}

// A Matroska file with no codec asked for is written losslessly (FFV1,
// BGRA): the frames are then the stream's, byte for byte.
bool IsLossless(const CommandLine& line, const std::string& out) {
  return line.codec.empty() && EndsWith(Lower(out), ".mkv");
}

std::vector<std::string> EncoderOptions(const CommandLine& line, const std::string& out) {
  std::vector<std::string> options;
  if (!line.codec.empty()) options.insert(options.end(), {"-c:v", line.codec});
  else if (IsLossless(line, out)) options.insert(options.end(), {"-c:v", "ffv1"});
  if (!line.crf.empty()) options.insert(options.end(), {"-crf", line.crf});
  std::string format = line.pixelFormat;
  if (format.empty() && IsPlayerContainer(out)) format = "yuv420p";
  if (format.empty() && IsLossless(line, out)) format = "bgra";
  if (!format.empty()) options.insert(options.end(), {"-pix_fmt", format});
  return options;
}

void CheckCrf(const std::string& crf) {
  if (crf.empty()) return;
  char* end = nullptr;
  const double value = std::strtod(crf.c_str(), &end);
  if (*end != '\0' || !(value >= 0 && value <= 63))
    UsageError("--crf wants a number from 0 to 63 (lower is better), not '" + crf + "'");
}

}  // namespace

int Video(const CommandLine& line) {
  if (line.positional.size() < 2) UsageError("video needs IN and OUT (see vorlane video --help)");
  const std::string& in = line.positional[0];
  const std::string& out = line.positional[1];
  if (in == "-" || out == "-")
    UsageError("video reads and writes files; raw frames on pipes go through vorlane stream");
  if (line.positional.size() < 3) UsageError("video needs at least one operation, e.g. \"EffectBlur 1 30\"");
  CheckCrf(line.crf);
  for (const char* program : {"ffmpeg", "ffprobe"})
    if (!OnPath(program))
      Failure(std::string("video runs ") + program + ", which is not installed (apt-get install ffmpeg)");

  Job job;
  {
    Transform probe(job.resources);
    PrepareJob(line, {line.positional.begin() + 2, line.positional.end()}, true, probe, job);
  }
  const VideoInfo info = ProbeVideo(in);
  const std::string size = std::to_string(info.width) + "x" + std::to_string(info.height);

  TemporaryFile file(out);
  file.Close();
  // Decoded frames as they are stored, neither repeated nor dropped, so that
  // frame i here is frame i of the file.
  Child decoder({"ffmpeg", "-nostdin", "-v", "error", "-i", in, "-map", "0:v:0", "-frames:v",
                 std::to_string(info.frames), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra",
                 "pipe:1"},
                Child::kOutput);
  std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-s", size, "-framerate", info.rate,
                                     "-i", "pipe:0", "-i", in, "-map", "0:v:0", "-map", "1:a?", "-c:a", "copy"};
  for (const std::string& option : EncoderOptions(line, out)) encode.push_back(option);
  encode.insert(encode.end(), {"--", file.path()});
  Child encoder(encode, Child::kInput);

  FrameRun run = RunOf(line);
  run.input = decoder.output();
  run.output = encoder.input();
  run.inputName = "the decoded " + in;
  run.outputName = "the encoder of " + out + " (ffmpeg)";
  run.width = info.width;
  run.height = info.height;
  run.frames = info.frames;
  run.abandon = [&] {
    decoder.Kill();
    encoder.Kill();
    file.Remove();
  };
  try {
    RunFrames(job, run);
  } catch (...) {
    decoder.Kill();
    encoder.Kill();
    throw;
  }
  const bool decoded = decoder.Wait();
  if (!encoder.Wait()) Failure("ffmpeg could not encode " + out);
  if (!decoded) Failure("ffmpeg could not decode " + in);
  file.Commit();
  return 0;
}

}  // namespace vorlane::cli
