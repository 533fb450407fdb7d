// stream: raw bgra frames through J objects on J threads, in input order.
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

}  // namespace
}  // namespace vorlane::test
