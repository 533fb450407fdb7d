// stream: raw bgra frames through J objects on J threads, in input order.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(CliStream, FramesOptionStopsAfterN) {
  const std::string input = Frames(4, 4, 5, 7);
  const ToolResult r = RunTool({"stream", "--size", "4x4", "--frames", "3", "--jobs", "2"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, input.substr(0, 3 * 64));
}

TEST(CliStream, ShortLastFrameIsAnErrorNamingIt) {
  const std::string input = Frames(6, 3, 3, 9);
  for (const char* jobs : {"1", "3"}) {
    const ToolResult r = RunTool({"stream", "--size", "6x3", "--jobs", jobs}, input.substr(0, input.size() - 5));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("frame 3 is short"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, input.substr(0, 2 * 72));  // the whole frames before it, nothing after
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
