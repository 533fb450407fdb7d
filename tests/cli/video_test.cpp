// video: a file through the operations with ffmpeg on both sides gives the
// frames `vorlane stream` gives on the same decoded frames, and a file
// players take.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace vorlane::test {
namespace {

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

// What a command (of the test's own fixed words and folders) writes.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  pclose(pipe);
  return text;
}

// ffmpeg's moving test picture, `frames` of `size` (WxH: odd sizes are cut
// from the next even one, which the source needs), encoded as `options` say.
void MakeClip(const std::string& path, const std::string& size, int frames, const std::string& options) {
  const int width = std::stoi(size), height = std::stoi(size.substr(size.find('x') + 1));
  const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=" +
                              std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2) +
                              ":rate=25,format=bgra,crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0 " +
                              options + " -frames:v " + std::to_string(frames) + " '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string DecodeRaw(const std::string& path) {
  return Output("ffmpeg -v error -nostdin -i '" + path + "' -f rawvideo -pix_fmt bgra -");
}

std::string Probe(const std::string& path, const std::string& stream, const std::string& entries) {
  return Output("ffprobe -v error -select_streams " + stream + " -count_frames -show_entries stream=" + entries +
                " -of csv=p=0 '" + path + "'");
}

// The same frames, animated by @ over the whole clip, on 3 jobs and through
// `stream` on 2: a lossless .mkv holds exactly the stream's bytes, for sizes
// odd and even.
TEST(CliVideo, EqualsStreamFrameForFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<std::string> chain = {"--font", "DejaVu Sans 9", "EffectBlur 0.8 40", "AdjustHue @ 90",
                                          "DrawMovObject @ 1305 4 0x00FF00 255",
                                          "DrawTextA 1 4 4 'frame @' font 0xFFFFFF 255"};
  for (const auto& [size, frames] : {std::pair<std::string, int>{"71x45", 13}, {"96x64", 6}}) {
    SCOPED_TRACE(size);
    TempDir dir;
    MakeClip(dir / "in.mkv", size, frames, "-c:v ffv1 -pix_fmt bgra");
    std::vector<std::string> video = {"video", dir / "in.mkv", dir / "out.mkv", "--jobs", "3"};
    video.insert(video.end(), chain.begin(), chain.end());
    const ToolResult made = RunTool(video);
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> stream = {"stream", "--size", size, "--frames", std::to_string(frames), "--jobs", "2"};
    stream.insert(stream.end(), chain.begin(), chain.end());
    const ToolResult reference = RunTool(stream, DecodeRaw(dir / "in.mkv"));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string produced = DecodeRaw(dir / "out.mkv");
    EXPECT_EQ(produced.size(), reference.out.size());
    EXPECT_TRUE(produced == reference.out);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.mkv", "out.mkv"}));  // no temporary file left
  }
}

// An MP4 is yuv420p unless asked otherwise, keeps every frame and the audio;
// --codec and --pix-fmt reach the encoder.
TEST(CliVideo, Mp4ForPlayersWithTheAudioCopied) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  MakeClip(dir / "in.mp4", "64x48", 10,
           "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.4 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  const std::string audio = Probe(dir / "in.mp4", "a:0", "codec_name");
  ASSERT_EQ(audio, "aac\n");
  const ToolResult plain = RunTool({"video", dir / "in.mp4", dir / "out.mp4", "--crf", "30", "AdjustInvert 1"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Probe(dir / "out.mp4", "v:0", "codec_name,pix_fmt,nb_read_frames"), "h264,yuv420p,10\n");
  EXPECT_EQ(Probe(dir / "out.mp4", "a:0", "codec_name"), audio);
  const ToolResult asked = RunTool({"video", dir / "in.mp4", dir / "asked.mp4", "--codec", "mpeg4", "--pix-fmt",
                                    "yuv420p", "--jobs", "2", "EffectBlur 1 30"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(Probe(dir / "asked.mp4", "v:0", "codec_name,nb_read_frames"), "mpeg4,10\n");
  const ToolResult full = RunTool({"video", dir / "in.mp4", dir / "full.mkv", "--codec", "libx264", "--pix-fmt",
                                   "yuv444p", "EffectBlur 1 30"});
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(Probe(dir / "full.mkv", "v:0", "pix_fmt"), "yuv444p\n");
}

struct VideoError {
  const char* name;
  std::vector<std::string> args;  // "DIR/" is the test folder
  int status;
  const char* message;
};

// Failures leave nothing behind: no output and no temporary file.
TEST(CliVideo, ErrorsLeaveNoFile) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const VideoError cases[] = {
      {"missing input", {"video", "DIR/none.mkv", "DIR/out.mkv", "AdjustInvert 1"}, 1,
       "cannot open DIR/none.mkv: No such file or directory"},
      {"no video in it", {"video", "DIR/junk.mkv", "DIR/out.mkv", "AdjustInvert 1"}, 1, "ffprobe cannot read it"},
      {"an encoder that does not exist", {"video", "DIR/in.mkv", "DIR/out.mp4", "--codec", "no-such", "AdjustInvert 1"},
       1, "Unknown encoder 'no-such'"},  // ffmpeg's own words come through
      {"no operation", {"video", "DIR/in.mkv", "DIR/out.mkv"}, 2, "at least one operation"},
      {"bad crf", {"video", "DIR/in.mkv", "DIR/out.mkv", "--crf", "best", "AdjustInvert 1"}, 2, "--crf"},
      {"pipes", {"video", "-", "DIR/out.mkv", "AdjustInvert 1"}, 2, "vorlane stream"},
      {"unknown operation", {"video", "DIR/in.mkv", "DIR/out.mkv", "AdjustInvrt 1"}, 2, "AdjustInvert"},
  };
  for (const VideoError& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeClip(dir / "in.mkv", "32x24", 3, "-c:v ffv1");
    WriteFile(dir / "junk.mkv", "no video here");
    const std::vector<std::string> before = dir.Names();
    std::vector<std::string> args;
    for (std::string a : c.args) args.push_back(a.rfind("DIR/", 0) == 0 ? dir / a.substr(4) : a);
    std::string message = c.message;
    if (message.find("DIR/") != std::string::npos) message.replace(message.find("DIR/"), 4, dir / "");
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(dir.Names(), before);
  }
}

}  // namespace
}  // namespace vorlane::test
