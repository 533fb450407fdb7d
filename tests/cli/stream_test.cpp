// stream: raw bgra frames through J objects on J threads, in input order.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>

#include "tool.h"

namespace vorlane::test {
namespace {

std::string Frames(int32_t w, int32_t h, int count, uint32_t seed) {
  std::string raw;
  for (int i = 0; i < count; ++i) raw += ToRaw(RandomPicture(w, h, seed + i));
  return raw;
}

TEST(CliStream, FramesPassThroughInOrderForAnyNumberOfJobs) {
  const std::string input = Frames(9, 5, 11, 100);
  for (const char* jobs : {"1", "4"}) {
    const ToolResult r = RunTool({"stream", "--size", "9x5", "--jobs", jobs}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, input) << "jobs " << jobs;  // A carried as the MaskByte and back
  }
}

// Eight jobs give what one job gives, frame for frame, with operations of
// every family (text included) and the frame's progress in an argument.
TEST(CliStream, EightJobsGiveWhatOneJobGives) {
  const std::string input = Frames(64, 40, 24, 300);
  std::string one;
  for (const char* jobs : {"1", "8"}) {
    const ToolResult r = RunTool({"stream", "--size", "64x40", "--frames", "24", "--jobs", jobs, "--font",
                                  "DejaVu Sans 9 bold", "AdjustHue 1 40", "EffectBlur 1 30", "TransformRotate @ 30",
                                  "DrawEllipse 1 3 3 30 20 0x00FF00 128 true",
                                  "DrawTextA 1 2 2 'Vorlane @' font 0x0000FF 255"},
                                 input);
    ASSERT_EQ(r.status, 0) << "jobs " << jobs << ": " << r.err;
    ASSERT_EQ(r.out.size(), input.size());
    if (one.empty()) one = r.out;
    else EXPECT_TRUE(r.out == one) << "jobs " << jobs;
  }
}

TEST(CliStream, FramesOptionStopsAfterN) {
  const std::string input = Frames(4, 4, 5, 7);
  const ToolResult r = RunTool({"stream", "--size", "4x4", "--frames", "3", "--jobs", "2"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, input.substr(0, 3 * 64));
}

// A file on standard input that is not a whole number of frames (a wrong
// --size, a cut file) is refused before any frame is written.
TEST(CliStream, FileOfPartFramesIsRefusedBeforeAnyFrame) {
  const std::string input = Frames(6, 4, 3, 9);
  for (const auto& [size, data] : {std::pair<const char*, std::string>{"7x3", input}, {"6x4", input.substr(5)}}) {
    SCOPED_TRACE(size);
    const ToolResult r = RunTool({"stream", "--size", size, "AdjustInvert 1"}, data);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a whole number of " + std::string(size) + " BGRA frames"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// --progress reports frames on standard error also when it is a file, as
// lines (no carriage returns), the last with the total; without it a run
// whose standard error is no terminal says nothing.
TEST(CliStream, ProgressOnRequest) {
  const std::string input = Frames(8, 6, 5, 3);
  const ToolResult shown = RunTool({"stream", "--size", "8x6", "--frames", "5", "--progress", "AdjustInvert 1"}, input);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.err.find("vorlane: [##############################] 5/5 frames"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find('\r'), std::string::npos);
  const ToolResult unknown = RunTool({"stream", "--size", "8x6", "--progress", "AdjustInvert 1"}, input);
  EXPECT_NE(unknown.err.find("vorlane: 5 frames"), std::string::npos) << unknown.err;
  const ToolResult quiet = RunTool({"stream", "--size", "8x6", "--frames", "5", "AdjustInvert 1"}, input);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, shown.out);
}

// More frames than the pool holds, with an operation whose cost differs from
// frame to frame, so that workers finish out of order and buffers come back
// for reuse; every J (and the default, one per core) gives the same bytes,
// and each frame is what one object makes of it with its own progress.
TEST(CliStream, FramesAreTheSameForEveryNumberOfJobs) {
  constexpr int kFrames = 40;
  constexpr int32_t kWidth = 24, kHeight = 16;
  std::vector<Picture> frames;
  std::string input;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(RandomPicture(kWidth, kHeight, 500 + i));
    input += ToRaw(frames.back());
  }
  const std::vector<std::string> jobsCases[] = {{"--jobs", "1"}, {"--jobs", "2"}, {"--jobs", "3"},
                                                {"--jobs", "8"}, {}};
  std::string first;
  for (const std::vector<std::string>& jobs : jobsCases) {
    std::vector<std::string> args{"stream", "--size", "24x16", "--frames", std::to_string(kFrames)};
    args.insert(args.end(), jobs.begin(), jobs.end());
    args.push_back("TransformRotate @ 30");
    args.push_back("EffectBlur @ 60");
    const ToolResult r = RunTool(args, input);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), input.size());
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first) << (jobs.empty() ? "default jobs" : "jobs " + jobs[1]);
  }
  // With --mask-alpha the fourth bytes are the final MaskBytes (the turn
  // clears them); without it they are the input frame's alpha.
  const ToolResult masks = RunTool({"stream", "--size", "24x16", "--frames", std::to_string(kFrames), "--jobs", "3",
                                    "--mask-alpha", "TransformRotate @ 30", "EffectBlur @ 60"},
                                   input);
  ASSERT_EQ(masks.status, 0) << masks.err;
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    const double p = i / static_cast<double>(kFrames - 1);
    const Picture want = vorlane::test::Run(frames[i], [p](IVideoTransform* t) {
      const HRESULT hr = t->TransformRotate(p, 30);
      return hr != S_OK ? hr : t->EffectBlur(p, 60);
    });
    const size_t at = static_cast<size_t>(i) * kWidth * kHeight * 4;
    EXPECT_PICTURE_EQ(FromRaw(masks.out, at, kWidth, kHeight), want);
    Picture withAlpha = want;
    for (size_t k = 3; k < withAlpha.bytes.size(); k += 4) withAlpha.bytes[k] = frames[i].bytes[k];
    EXPECT_PICTURE_EQ(FromRaw(first, at, kWidth, kHeight), withAlpha);
  }
}

// The component fails frame 6 of 11 (a preloaded module makes it fail the
// call whose Completeness is 0.5): the run ends with exit status 1 and one
// line naming the frame, after writing exactly the five frames before it,
// although other workers may have finished frames after it.
TEST(CliStream, FailingFrameEndsTheRunAfterTheFramesBeforeIt) {
  const std::string input = Frames(16, 8, 11, 40);
  const std::vector<std::string> args{"stream", "--size", "16x8", "--frames", "11", "--jobs", "1", "AdjustInvert @"};
  const ToolResult clean = RunTool(args, input);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const size_t frameBytes = 16 * 8 * 4;
  // A sanitized tool wants its runtime first among the libraries; the
  // module before it is harmless.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const ScopedEnvironment failing({{"LD_PRELOAD", VORLANE_FAILING_FRAME},
                                   {"VORLANE_TEST_FAIL_AT", "0.5"},
                                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
  for (const char* jobs : {"1", "4", "11"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> withJobs = args;
    withJobs[6] = jobs;
    const ToolResult r = RunTool(withJobs, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("frame 6: AdjustInvert failed"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out == clean.out.substr(0, 5 * frameBytes)) << r.out.size() << " bytes written";
  }
}

// `vorlane args...` running with pipes on standard input and output and its
// standard error in the file `errPath`.  A run that hangs is killed after 30 s
// (the alarm survives exec) and so fails the test instead of stopping it.
struct PipedTool {
  pid_t pid = -1;
  int in = -1;   // the tool's standard input, to write to
  int out = -1;  // the tool's standard output, to read from
};
PipedTool StartPiped(const std::vector<std::string>& args, const std::string& errPath) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    for (int fd : {in[0], in[1], out[0], out[1], err}) close(fd);
    std::vector<char*> argv{const_cast<char*>(VORLANE_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORLANE_TOOL, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

// A process that writes `data` to `tool.in` in pieces of `piece` bytes, once
// or, with `forever`, again and again until the tool stops reading.  The
// caller's copy of the pipe is closed, so the tool sees the end of its input
// when the feeder is done.
pid_t Feed(PipedTool& tool, const std::string& data, size_t piece, bool forever) {
  const pid_t feeder = fork();
  if (feeder == 0) {
    std::signal(SIGPIPE, SIG_IGN);
    close(tool.out);
    do {
      for (size_t done = 0; done < data.size(); done += piece)
        if (write(tool.in, data.data() + done, std::min(piece, data.size() - done)) < 0) _exit(0);
    } while (forever);
    _exit(0);
  }
  close(tool.in);
  tool.in = -1;
  return feeder;
}

// Reads up to `limit` bytes of the tool's output, `piece` bytes at a time.
std::string ReadOutput(const PipedTool& tool, size_t limit, size_t piece) {
  std::string got;
  std::string buffer(piece, '\0');
  for (ssize_t n; got.size() < limit &&
                  (n = read(tool.out, buffer.data(), std::min(piece, limit - got.size()))) > 0;)
    got.append(buffer, 0, static_cast<size_t>(n));
  return got;
}

// The exit status, or -1 after a signal (reported in the test's log).
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) ADD_FAILURE() << "ended by signal " << WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Through real pipes the frames arrive and leave in pieces that end anywhere
// in a row (the writer on the other side writes 777 bytes at a time, the
// reader reads 1000): what comes out is what the same run gives on files.
TEST(CliStream, PipesThatCarryPartRowsGiveTheSameFrames) {
  const std::string input = Frames(1001, 37, 12, 900);
  const std::vector<std::string> args{"stream", "--size", "1001x37", "--frames", "12", "--jobs", "3",
                                      "TransformRotate @ 30"};
  const ToolResult onFiles = RunTool(args, input);
  ASSERT_EQ(onFiles.status, 0) << onFiles.err;
  TempDir dir;
  PipedTool tool = StartPiped(args, dir / "err");
  ASSERT_GT(tool.pid, 0);
  const pid_t feeder = Feed(tool, input, 777, false);
  const std::string out = ReadOutput(tool, input.size() + 1, 1000);
  close(tool.out);
  EXPECT_EQ(Wait(tool.pid), 0) << ReadFile(dir / "err");
  Wait(feeder);
  EXPECT_TRUE(out == onFiles.out) << out.size() << " of " << onFiles.out.size() << " bytes";
}

// On a pipe the size of the input is not known: a short last frame stops the
// run once the whole frames before it are written.
TEST(CliStream, ShortLastFrameOnAPipeIsAnErrorNamingIt) {
  const std::string input = Frames(6, 3, 3, 9);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    PipedTool tool = StartPiped({"stream", "--size", "6x3", "--jobs", jobs}, dir / "err");
    ASSERT_GT(tool.pid, 0);
    const pid_t feeder = Feed(tool, input.substr(0, input.size() - 5), 64, false);
    const std::string out = ReadOutput(tool, input.size(), 1000);
    close(tool.out);
    EXPECT_EQ(Wait(tool.pid), 1);
    Wait(feeder);
    EXPECT_NE(ReadFile(dir / "err").find("frame 3 is short"), std::string::npos) << ReadFile(dir / "err");
    EXPECT_EQ(out, input.substr(0, 2 * 72));  // the whole frames before it, nothing after
  }
}

// The reader of the output goes away after one frame while the input never
// ends: the run stops with exit status 1 and one line, instead of dying from
// the signal or waiting for ever.
TEST(CliStream, ClosedOutputEndsTheRunWithOneLine) {
  const std::string frame = ToRaw(RandomPicture(64, 48, 3));
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    TempDir dir;
    PipedTool tool = StartPiped({"stream", "--size", "64x48", "--jobs", jobs, "AdjustInvert 1"}, dir / "err");
    ASSERT_GT(tool.pid, 0);
    const pid_t feeder = Feed(tool, frame, frame.size(), true);
    EXPECT_EQ(ReadOutput(tool, frame.size(), frame.size()).size(), frame.size());
    close(tool.out);
    EXPECT_EQ(Wait(tool.pid), 1);
    Wait(feeder);
    const std::string err = ReadFile(dir / "err");
    EXPECT_NE(err.find("cannot write standard output"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Runs `vorlane args...` with a terminal as standard input, output and error;
// returns the exit status and fills `said` with what it wrote there.
int RunOnTerminal(const std::vector<std::string>& args, std::string& said) {
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return -2;  // no terminals here
  if (pid == 0) {
    alarm(20);  // a command that waits on the terminal is a failure, not a hang
    std::vector<char*> argv{const_cast<char*>(VORLANE_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORLANE_TOOL, argv.data());
    _exit(127);
  }
  char buffer[512];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliStream, RawFramesAndPicturesNeverMeetATerminal) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"stream", "--size", "4x4", "AdjustInvert 1"}, "pipe them in"},
      {{"apply", "testcard", "-"}, "standard output, which is a terminal"},
      {{"apply", "-", "out.png"}, "standard input, which is a terminal"},
  };
  for (const auto& [args, message] : cases) {
    std::string said;
    const int status = RunOnTerminal(args, said);
    if (status == -2) GTEST_SKIP() << "no pseudo-terminal available";
    EXPECT_EQ(status, 2) << said;
    EXPECT_NE(said.find(message), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vorlane::test
