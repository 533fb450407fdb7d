// vorlane transition: pictures through the pattern against the rule built
// from the object's own DrawMovObject calls, and videos through ffmpeg (the
// readers, the pattern and the writer on their threads) to numbered PNGs
// and to a video, with no temporary file left.
#include <cstdlib>
#include <cstring>

#include "tool.h"

namespace vorlane::test {
namespace {

// B where DrawMovObject in white covers a black picture, A as the pattern
// moves it (opacity 0) elsewhere.
Picture ByTheRule(const Picture& a, const Picture& b, double p, int32_t type, int32_t divisions) {
  const Picture coverage = Run(Picture(a.width, a.height), [&](IVideoTransform* t) {
    return t->DrawMovObject(p, type, divisions, 0xFFFFFF, 255);
  });
  Picture out = Run(a, [&](IVideoTransform* t) { return t->DrawMovObject(p, type, divisions, 0, 0); });
  for (size_t i = 0; i < out.bytes.size(); i += 4)
    if (coverage.bytes[i] == 255) std::memcpy(&out.bytes[i], &b.bytes[i], 4);
  return out;
}

TEST(CliTransition, PicturesFromAToB) {
  TempDir dir;
  const Picture a = ColoursOnly(RandomPicture(23, 17, 301)), b = ColoursOnly(RandomPicture(23, 17, 302));
  WritePng(dir / "a.png", a);
  WritePng(dir / "b.png", b);
  for (const auto& [type, divisions] : {std::pair{2301, 2}, {1305, 1}, {3117, 3}}) {
    SCOPED_TRACE(type);
    const ToolResult r = RunTool({"transition", dir / "a.png", dir / "b.png", dir / "f_%d.png", "--frames", "4",
                                  "--type", std::to_string(type), "--divisions", std::to_string(divisions)});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 4; ++i)
      EXPECT_PICTURE_EQ(ReadPng(dir / ("f_" + std::to_string(i) + ".png")), ByTheRule(a, b, i / 3.0, type, divisions));
  }
}

TEST(CliTransition, VideosToPicturesAndToAVideo) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  for (const char* name : {"a", "b"}) {
    const std::string make = std::string("ffmpeg -v error -nostdin -f lavfi -i testsrc=size=32x24:rate=10 -t 1 ") +
                             "-c:v ffv1 -pix_fmt bgra '" + dir / (std::string(name) + ".mkv") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  ToolResult r = RunTool({"transition", dir / "a.mkv", dir / "b.mkv", dir / "f_%02d.png", "--type", "2200",
                          "--duration", "0.3", "--offset", "0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(dir / "f_14.png"));  // 5 frames of A, then the 10 of B
  EXPECT_FALSE(Exists(dir / "f_15.png"));
  r = RunTool({"transition", dir / "a.mkv", dir / "b.mkv", dir / "out.mkv", "--type", "3100"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : dir.Names()) EXPECT_NE(name[0], '.') << name;  // no temporary file left
  EXPECT_TRUE(Exists(dir / "out.mkv"));
}

}  // namespace
}  // namespace vorlane::test
