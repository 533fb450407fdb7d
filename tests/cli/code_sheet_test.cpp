// gallery --codes: a sheet per member that takes Type codes, a row per code
// and a column per Completeness, checked against the same calls made on the
// object directly and against the codes of the member table.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "vorlane/members.h"
#include "tool.h"

namespace vorlane::test {
namespace {

// The sheet's layout as the help states it: a 300-pixel label column and a
// 26-pixel heading, then 192 x 108 tiles 4 pixels apart.
constexpr int32_t kTileWidth = 192, kTileHeight = 108, kLabelWidth = 300, kHeading = 26, kGap = 4;
constexpr double kStills[] = {0.1, 0.3, 0.5, 0.7, 0.9};

// The displayed rectangle at (left, top) of `sheet`, as a picture.
Picture Cut(const Picture& sheet, int32_t left, int32_t top, int32_t width, int32_t height) {
  Picture out(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(out.At(x, height - 1 - y), sheet.At(left + x, sheet.height - 1 - (top + y)), 4);
  return out;
}

std::vector<int32_t> TableCodes(std::string_view member) {
  std::vector<int32_t> codes;
  for (const auto& m : automation::kMembers)
    if (m.name == member)
      for (const auto& p : m.Params())
        for (const auto& range : p.hint.codes)
          for (int32_t c = range.first; c <= range.last; ++c) codes.push_back(c);
  return codes;
}

std::vector<int32_t> SummaryCodes(const std::string& out) {
  std::vector<int32_t> codes;
  std::istringstream in(out.substr(out.find("codes") + 5));
  for (int32_t c; in >> c;) codes.push_back(c);
  return codes;
}

struct TileCase {
  const char* member;
  int32_t code;
  size_t column;
  std::function<HRESULT(IVideoTransform*, double)> direct;
};

TEST(CliCodeSheet, TilesAreTheDirectCallsAndEveryCodeHasOneRow) {
  TempDir dir;
  const Picture input = ColoursOnly(RandomPicture(kTileWidth, kTileHeight, 61));
  WritePng(dir / "in.png", input);
  const std::vector<TileCase> cases = {
      {"TransformMirror", 8101, 2, [](IVideoTransform* t, double p) { return t->TransformMirror(p, 50, 8101); }},
      {"TransformMirror", 8103, 4, [](IVideoTransform* t, double p) { return t->TransformMirror(p, 50, 8103); }},
      {"DrawMovObject", 1305, 1, [](IVideoTransform* t, double p) { return t->DrawMovObject(p, 1305, 2, 0x202020, 255); }},
      {"DrawMovObject", 3118, 3, [](IVideoTransform* t, double p) { return t->DrawMovObject(p, 3118, 2, 0x202020, 255); }},
      {"DrawBorder", 10204, 0, [](IVideoTransform* t, double p) { return t->DrawBorder(p, 0x3080FF, 20, 10204); }},
  };
  std::set<std::string> done;
  for (const TileCase& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.code));
    const std::string sheetPath = dir / (std::string(c.member) + ".png");
    if (done.insert(c.member).second) {
      const ToolResult r = RunTool({"gallery", sheetPath, "--codes", c.member, "--input", dir / "in.png"});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(SummaryCodes(r.out), TableCodes(c.member)) << r.out;
    }
    const Picture sheet = ReadPng(sheetPath);
    const std::vector<int32_t> codes = TableCodes(c.member);
    ASSERT_EQ(sheet.height, kHeading + static_cast<int32_t>(codes.size()) * (kTileHeight + kGap));
    ASSERT_EQ(sheet.width, kLabelWidth + 5 * (kTileWidth + kGap));
    const int32_t row = static_cast<int32_t>(std::find(codes.begin(), codes.end(), c.code) - codes.begin());
    const int32_t top = kHeading + row * (kTileHeight + kGap);
    const Picture want = ColoursOnly(vorlane::test::Run(input, [&](IVideoTransform* t) { return c.direct(t, kStills[c.column]); }));
    EXPECT_PICTURE_EQ(Cut(sheet, kLabelWidth + static_cast<int32_t>(c.column) * (kTileWidth + kGap), top,
                          kTileWidth, kTileHeight), want);
    // The row's label is drawn: its cell is not the plain background.
    const Picture label = Cut(sheet, 0, top, kLabelWidth, kTileHeight);
    EXPECT_NE(label, Cut(sheet, 0, top + kTileHeight, kLabelWidth, kGap)) << "no label";
    std::set<uint32_t> shades;
    for (int32_t i = 0; i < label.width * label.height; ++i) shades.insert(label.bytes[i * 4 + 1]);
    EXPECT_GT(shades.size(), 2u) << "the label cell holds no text";
  }
}

// --transition A B: every code's row starts on A and ends on B; between, a
// pattern that only covers shows each pixel of A or of B.
TEST(CliCodeSheet, TransitionSheetGoesFromAToB) {
  TempDir dir;
  const Picture a = ColoursOnly(RandomPicture(kTileWidth, kTileHeight, 62));
  const Picture b = ColoursOnly(RandomPicture(kTileWidth, kTileHeight, 63));
  WritePng(dir / "a.png", a);
  WritePng(dir / "b.png", b);
  const ToolResult r =
      RunTool({"gallery", dir / "t.png", "--codes", "DrawMovObject", "--transition", dir / "a.png", dir / "b.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int32_t> codes = TableCodes("DrawMovObject");
  EXPECT_EQ(SummaryCodes(r.out), codes);
  const Picture sheet = ReadPng(dir / "t.png");
  ASSERT_EQ(sheet.height, kHeading + static_cast<int32_t>(codes.size()) * (kTileHeight + kGap));
  for (size_t row = 0; row < codes.size(); ++row) {
    SCOPED_TRACE(codes[row]);
    const int32_t top = kHeading + static_cast<int32_t>(row) * (kTileHeight + kGap);
    auto tile = [&](int32_t column) {
      return Cut(sheet, kLabelWidth + column * (kTileWidth + kGap), top, kTileWidth, kTileHeight);
    };
    EXPECT_PICTURE_EQ(tile(0), a);
    EXPECT_PICTURE_EQ(tile(4), b);
    if (codes[row] / 1000 != 1) continue;  // the sliding and block families are checked elsewhere
    const Picture middle = tile(2);
    bool fromA = false, fromB = false;
    for (size_t i = 0; i < middle.bytes.size(); i += 4) {
      const bool isA = std::equal(&middle.bytes[i], &middle.bytes[i] + 4, &a.bytes[i]);
      const bool isB = std::equal(&middle.bytes[i], &middle.bytes[i] + 4, &b.bytes[i]);
      ASSERT_TRUE(isA || isB) << "pixel " << i / 4;
      fromA = fromA || isA;
      fromB = fromB || isB;
    }
    EXPECT_TRUE(fromA && fromB);
  }
  EXPECT_EQ(RunTool({"gallery", dir / "x.png", "--codes", "DrawBorder", "--transition", dir / "a.png",
                     dir / "b.png"}).status, 2);
  EXPECT_EQ(RunTool({"gallery", dir / "x.png", "--codes", "DrawMovObject", "--transition", dir / "a.png"}).status,
            2);
}

TEST(CliCodeSheet, AllWritesOneSheetPerMemberThatTakesCodes) {
  TempDir dir;
  const ToolResult r = RunTool({"gallery", dir / "codes.png", "--codes", "all"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want;
  for (const auto& m : automation::kMembers)
    for (const auto& p : m.Params())
      if (!p.hint.codes.empty()) want.push_back("codes-" + std::string(m.name) + ".png");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(dir.Names(), want);
  EXPECT_EQ(want.size(), 4u);
}

TEST(CliCodeSheet, UsageErrorsNameTheMembersThatTakeCodes) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"gallery", dir / "x.png", "--codes", "AdjustHue"},
        std::vector<std::string>{"gallery", dir / "x.png", "--codes", "DrawMovObjects"}}) {
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, 2);
    for (const char* member : {"DrawMovObject", "DrawBorder", "DrawCredits", "TransformMirror"})
      EXPECT_NE(r.err.find(member), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunTool({"gallery", "-", "--codes", "all"}).status, 2);
  EXPECT_EQ(RunTool({"gallery", dir / "x.png", "--animate"}).status, 2);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// Member names are matched without regard to case, as operations are.
TEST(CliCodeSheet, MemberNamesInAnyCase) {
  TempDir dir;
  ASSERT_EQ(RunTool({"gallery", dir / "a.png", "--codes", "TransformMirror"}).status, 0);
  const ToolResult r = RunTool({"gallery", dir / "b.png", "--codes", "transformmirror"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "a.png") == ReadFile(dir / "b.png"));
}

TEST(CliCodeSheet, AnimateShowsEachCodeForTwoSeconds) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const ToolResult r = RunTool({"gallery", dir / "mirror.mp4", "--codes", "TransformMirror", "--animate"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("200 frames at 25 fps"), std::string::npos) << r.out;  // 4 codes x 50 frames
  EXPECT_GT(ReadFile(dir / "mirror.mp4").size(), 1000u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"mirror.mp4"});  // no temporary file left
}

// An interrupt while ffmpeg writes the video leaves neither the video nor its
// temporary file: the tool ends ffmpeg before it removes the file, so that
// ffmpeg cannot make it anew.  The signal goes once ffmpeg has written into
// the temporary file.
TEST(CliCodeSheet, InterruptedAnimationLeavesNoFile) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const std::string out = dir / "codes.mp4";
  const pid_t pid = fork();
  if (pid == 0) {
    const char* argv[] = {VORLANE_TOOL, "gallery", out.c_str(), "--codes", "DrawMovObject", "--animate", nullptr};
    execv(VORLANE_TOOL, const_cast<char**>(argv));
    _exit(127);
  }
  bool written = false;
  for (int wait = 0; wait < 1000 && !written; ++wait) {  // at most 20 s
    usleep(20000);
    for (const std::string& name : dir.Names()) written = written || ReadFile(dir / name).size() > 0;
  }
  ASSERT_TRUE(written) << "ffmpeg never wrote the video";
  EXPECT_FALSE(Exists(out));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorlane::test
