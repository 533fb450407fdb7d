// Pictures in and out of the command line without operations: orientation,
// channel order, masks, the test card, standard input and output, and the
// errors about arguments and files.
#include <png.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "tool.h"

namespace vorlane::test {
namespace {

TEST(CliFiles, PngRoundTripKeepsOrientationAndChannels) {
  TempDir dir;
  // Odd sizes, random colours and random fourth bytes (ignored on the way in).
  for (auto [w, h] : {std::pair{2, 2}, {7, 5}, {31, 17}}) {
    const Picture input = RandomPicture(w, h, 40 + w);
    WritePng(dir / "in.png", input);
    const ToolResult r = RunTool({"apply", dir / "in.png", dir / "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(input));
  }
}

// A 16-bit RGBA PNG without colour information, top-down rows of R, G, B, A.
void Write16BitPng(const std::string& path, uint32_t width, uint32_t height,
                   const std::vector<uint16_t>& samples) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(width * 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t i = 0; i < width * 4; ++i) {
      row[i * 2] = static_cast<uint8_t>(samples[y * width * 4 + i] >> 8);
      row[i * 2 + 1] = static_cast<uint8_t>(samples[y * width * 4 + i]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST(CliFiles, SixteenBitPngKeepsItsColours) {
  // Each sample scaled to 8 bits as stored: no gamma conversion, and the
  // alpha channel is ignored rather than blended in.
  TempDir dir;
  const uint32_t w = 9, h = 5;
  std::mt19937 random(7);
  std::vector<uint16_t> samples(w * h * 4);
  for (uint16_t& s : samples) s = static_cast<uint16_t>(random());
  Write16BitPng(dir / "in.png", w, h, samples);
  Picture expected(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        expected.At(x, h - 1 - y)[2 - c] =
            static_cast<uint8_t>((samples[(y * w + x) * 4 + c] * 255u + 32767u) / 65535u);
  const ToolResult r = RunTool({"apply", dir / "in.png", dir / "out.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), expected);
}

TEST(CliFiles, JpegInputIsReadTopRowFirst) {
  TempDir dir;
  // Top half red, bottom half blue as displayed: memory rows 0..7 are the bottom.
  Picture input(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      uint8_t* px = input.At(x, y);
      if (y >= 8) px[2] = 255;  // upper half in memory order is the top as displayed
      else px[0] = 255;
    }
  WriteJpeg(dir / "in.jpg", input);
  ASSERT_EQ(RunTool({"apply", dir / "in.jpg", dir / "out.png"}).status, 0);
  const Picture out = ReadPng(dir / "out.png");
  EXPECT_GT(out.At(3, 14)[2], 240);  // top: red
  EXPECT_LT(out.At(3, 14)[0], 15);
  EXPECT_GT(out.At(3, 1)[0], 240);   // bottom: blue
  EXPECT_LT(out.At(3, 1)[2], 15);

  // And written as JPEG: the same picture within the codec's error.
  ASSERT_EQ(RunTool({"apply", dir / "out.png", dir / "again.JPEG"}).status, 0);
  ASSERT_EQ(RunTool({"apply", dir / "again.JPEG", dir / "again.png"}).status, 0);
  const Picture again = ReadPng(dir / "again.png");
  for (size_t i = 0; i < again.bytes.size(); ++i)
    EXPECT_NEAR(again.bytes[i], out.bytes[i], 12) << "byte " << i;
}

TEST(CliFiles, CameraOrientationIsNamedNotApplied) {
  TempDir dir;
  WriteJpeg(dir / "plain.jpg", RandomPicture(8, 6, 3));
  const std::string plain = ReadFile(dir / "plain.jpg");
  // An Exif block, big-endian, whose only entry is orientation 6.
  const std::string exif("\xFF\xE1\x00\x22"
                         "Exif\0\0MM\x00\x2A\x00\x00\x00\x08"
                         "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                         "\x00\x00\x00\x00",
                         36);
  WriteFile(dir / "turned.jpg", plain.substr(0, 2) + exif + plain.substr(2));
  const ToolResult turned = RunTool({"apply", dir / "turned.jpg", dir / "turned.png"});
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_NE(turned.err.find("turned a quarter clockwise; vorlane uses it as stored"), std::string::npos)
      << turned.err;
  const ToolResult same = RunTool({"apply", dir / "plain.jpg", dir / "plain.png"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(ReadFile(dir / "turned.png"), ReadFile(dir / "plain.png"));
}

TEST(CliFiles, MaskGoesInAndComesOut) {
  TempDir dir;
  const Picture input = RandomPicture(13, 9, 7);
  WritePng(dir / "in.png", input);
  WriteMaskPng(dir / "mask.png", input);
  const ToolResult r = RunTool({"apply", dir / "in.png", dir / "out.png", "--mask", dir / "mask.png",
                                "--mask-out", dir / "mask-out.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> plane = ReadMaskPng(dir / "mask-out.png", w, h);
  ASSERT_EQ(w, 13);
  ASSERT_EQ(h, 9);
  for (size_t i = 0; i < plane.size(); ++i) ASSERT_EQ(plane[i], input.bytes[i * 4 + 3]) << i;
  EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(input));

  // Without --mask the MaskBytes are 0.
  ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "o.png", "--mask-out", dir / "zero.png"}).status, 0);
  for (uint8_t v : ReadMaskPng(dir / "zero.png", w, h)) ASSERT_EQ(v, 0);
}

TEST(CliFiles, StandardInputAndOutput) {
  TempDir dir;
  const Picture input = RandomPicture(6, 4, 3);
  WritePng(dir / "in.png", input);
  const ToolResult r = RunTool({"apply", "-", "-"}, ReadFile(dir / "in.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  WriteFile(dir / "out.png", r.out);
  EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(input));
}

TEST(CliFiles, TestCardHasItsSizeAndIsTheSameEveryRun) {
  TempDir dir;
  ASSERT_EQ(RunTool({"apply", "testcard", dir / "a.png"}).status, 0);
  ASSERT_EQ(RunTool({"apply", "testcard", dir / "b.png"}).status, 0);
  ASSERT_EQ(RunTool({"apply", "testcard:101x37", dir / "c.png"}).status, 0);
  const Picture a = ReadPng(dir / "a.png");
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 360);
  EXPECT_PICTURE_EQ(ReadPng(dir / "b.png"), a);
  const Picture c = ReadPng(dir / "c.png");
  EXPECT_EQ(c.width, 101);
  EXPECT_EQ(c.height, 37);
  // Not a flat picture: bars, ramps and lines give many colours.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < a.bytes.size(); i += 4)
    colours.insert(a.bytes[i] | a.bytes[i + 1] << 8 | a.bytes[i + 2] << 16);
  EXPECT_GT(colours.size(), 200u);
}

// A 4 x 4 JPEG in print colours.
std::string CmykJpeg() {
  std::vector<unsigned char> pixels(4 * 4 * 4, 100);
  tjhandle tj = tjInitCompress();
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  EXPECT_EQ(tjCompress2(tj, pixels.data(), 4, 0, 4, TJPF_CMYK, &encoded, &size, TJSAMP_444, 90, 0), 0);
  const std::string jpeg(reinterpret_cast<const char*>(encoded), size);
  tjFree(encoded);
  tjDestroy(tj);
  return jpeg;
}

// The file with the picture size in its header changed to width x height;
// the data stays that of the small picture.  PNG: the IHDR chunk right after
// the signature, with its checksum; JPEG: the first start-of-frame segment.
std::string ClaimingSize(std::string file, uint32_t width, uint32_t height) {
  auto put16 = [&](size_t at, uint32_t v) { file[at] = char(v >> 8); file[at + 1] = char(v); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v >> 16); put16(at + 2, v & 0xFFFF); };
  if (file.compare(1, 3, "PNG") == 0) {
    put32(16, width);
    put32(20, height);
    put32(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17)));
  } else {
    const size_t frame = file.find("\xFF\xC0");
    put16(frame + 5, height);
    put16(frame + 7, width);
  }
  return file;
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "DIR/" is replaced by the test folder
  int status;
  const char* message;            // part of the one line on standard error
};

TEST(CliFiles, ErrorsGiveOneLineAStatusAndNoFile) {
  const ErrorCase cases[] = {
      {"no command", {}, 2, "Commands"},
      {"unknown command", {"aply"}, 2, "unknown command 'aply'"},
      {"unknown option", {"apply", "testcard", "DIR/out.png", "--colour"}, 2, "unknown option --colour"},
      {"option of another command", {"apply", "testcard", "DIR/out.png", "--jobs", "2"}, 2, "--jobs"},
      {"missing OUT", {"apply", "testcard"}, 2, "needs IN and OUT"},
      {"output format", {"apply", "testcard", "DIR/out.gif"}, 2, ".png, .jpg or .jpeg"},
      {"bad test card size", {"apply", "testcard:10x1", "DIR/out.png"}, 2, "bad size"},
      {"mask written as JPEG", {"apply", "testcard", "DIR/out.png", "--mask-out", "DIR/m.jpg"}, 2,
       "a mask is written as PNG"},
      {"font without a value", {"apply", "testcard", "DIR/out.png", "--font"}, 2, "--font needs a value"},
      {"animate without frames", {"animate", "testcard", "DIR/f%d.png"}, 2, "--frames"},
      {"frame pattern", {"animate", "testcard", "DIR/f.png", "--frames", "2"}, 2, "frame number"},
      {"bad frame count", {"animate", "testcard", "DIR/f%d.png", "--frames", "0"}, 2, "--frames"},
      {"stream without size", {"stream"}, 2, "--size"},
      {"missing input", {"apply", "DIR/none.png", "DIR/out.png"}, 1, "cannot open"},
      {"undecodable input", {"apply", "DIR/junk.png", "DIR/out.png"}, 1, "neither a PNG nor a JPEG"},
      {"damaged PNG", {"apply", "DIR/cut.png", "DIR/out.png"}, 1, "PNG"},
      // Refused from the header, before anything is decoded: 30000 x 30000 x 4
      // bytes is more than the component holds.
      {"PNG claiming 30000 x 30000", {"apply", "DIR/huge.png", "DIR/out.png"}, 1, "not 30000 x 30000"},
      {"JPEG claiming 30000 x 30000", {"apply", "DIR/huge.jpg", "DIR/out.png"}, 1, "not 30000 x 30000"},
      {"mask claiming 30000 x 30000", {"apply", "DIR/in.png", "DIR/out.png", "--mask", "DIR/huge.png"}, 1,
       "not 30000 x 30000"},
      {"CMYK JPEG", {"apply", "DIR/cmyk.jpg", "DIR/out.png"}, 1, "print colours (CMYK)"},
      // A JPEG that ends early is damaged, not a picture with a grey end.
      {"truncated JPEG", {"apply", "DIR/cut.jpg", "DIR/out.png"}, 1, "damaged JPEG (Premature end"},
      // A small file claiming a size the component holds is refused before it
      // is decoded (it would take seconds and gigabytes).
      {"small JPEG claiming 30804 x 16724", {"apply", "DIR/claims.jpg", "DIR/out.png"}, 1,
       "cannot hold a 30804 x 16724 picture"},
      {"mask of another size", {"apply", "DIR/in.png", "DIR/out.png", "--mask", "DIR/small.png"}, 1,
       "the mask is 3 x 3"},
      {"unwritable output", {"apply", "DIR/in.png", "DIR/no/such/out.png"}, 1, "cannot write"},
      // The picture is not kept when its mask cannot be written, nor the other way round.
      {"unwritable mask output", {"apply", "DIR/in.png", "DIR/out.png", "--mask-out", "DIR/no/m.png"}, 1,
       "cannot write DIR/no/m.png"},
      {"unwritable output with a mask",
       {"apply", "DIR/in.png", "DIR/no/out.png", "--mask-out", "DIR/m.png"}, 1, "cannot write"},
      {"unwritable animated mask",
       {"animate", "DIR/in.png", "DIR/f%d.png", "--frames", "2", "--mask-out", "DIR/no/m%d.png"}, 1,
       "cannot write DIR/no/m0.png"},
      {"hex too wide", {"apply", "testcard", "DIR/out.png", "AdjustBrightness 1 0x1FFFFFFFF"}, 2,
       "AdjustBrightness: argument 2 (Level) '0x1FFFFFFFF' does not fit in 32 bits"},
      {"help on an unknown command", {"help", "aply"}, 2, "unknown command 'aply'"},
      {"operation without quotes", {"apply", "testcard", "DIR/out.png", "AdjustContrast", "1", "40"}, 2,
       "quote each operation with its arguments: \"AdjustContrast 1 40\""},
      {"a word for a font", {"apply", "testcard", "DIR/out.png", "DrawTextA 1 1 1 hi x 0 255"}, 2,
       "argument 5 (Font) 'x' cannot be converted to IFontDisp*; write font"},
      {"bad font before any frame", {"stream", "--size", "2x2", "--font", "Sans 0", "DrawTextA 1 1 1 a font 0 255"},
       2, "--font: the size"},
      {"a word for a picture", {"apply", "testcard", "DIR/out.png", "DrawImage 1 1 1 x 0 255"}, 2,
       "give the picture with --image FILE"},
      {"gallery with two outputs", {"gallery", "DIR/g.png", "DIR/h.png"}, 2, "takes one OUT.png"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WritePng(dir / "in.png", RandomPicture(8, 8, 1));
    WritePng(dir / "small.png", RandomPicture(3, 3, 1));
    WriteFile(dir / "junk.png", "this is no picture");
    WriteFile(dir / "cut.png", ReadFile(dir / "in.png").substr(0, 60));
    WriteFile(dir / "cmyk.jpg", CmykJpeg());
    WriteFile(dir / "huge.png", ClaimingSize(ReadFile(dir / "in.png"), 30000, 30000));
    WriteJpeg(dir / "in.jpg", RandomPicture(8, 8, 1));
    WriteFile(dir / "huge.jpg", ClaimingSize(ReadFile(dir / "in.jpg"), 30000, 30000));
    WriteFile(dir / "claims.jpg", ClaimingSize(ReadFile(dir / "in.jpg"), 30804, 16724));
    WriteJpeg(dir / "whole.jpg", RandomPicture(64, 64, 2));
    WriteFile(dir / "cut.jpg", ReadFile(dir / "whole.jpg").substr(0, ReadFile(dir / "whole.jpg").size() / 2));
    std::remove((dir / "whole.jpg").c_str());
    const std::vector<std::string> before = dir.Names();
    std::vector<std::string> args;
    for (std::string a : c.args) {
      if (a.rfind("DIR/", 0) == 0) a = dir / a.substr(4);
      args.push_back(a);
    }
    std::string message = c.message;
    if (message.find("DIR/") != std::string::npos) message.replace(message.find("DIR/"), 4, dir / "");
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    if (!c.args.empty()) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(dir.Names(), before);  // nothing written, no temporary left
  }
}

TEST(CliFiles, HelpForEveryCommand) {
  for (const char* command : {"apply", "animate", "stream", "list", "gallery", "register"}) {
    const ToolResult r = RunTool({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("vorlane ") + command), std::string::npos) << r.out;
  }
  EXPECT_EQ(RunTool({"--help"}).status, 0);
  EXPECT_EQ(RunTool({"--version"}).out.rfind("vorlane 1.", 0), 0u);
  // The operations come from the component's own description of itself.
  const ToolResult apply = RunTool({"apply", "--help"});
  if (apply.out.find("Operations:") != std::string::npos) {
    EXPECT_NE(apply.out.find("  AdjustBrightness Completeness Level "), std::string::npos) << apply.out;
    EXPECT_NE(apply.out.find("Draw movable objects."), std::string::npos) << apply.out;
    EXPECT_EQ(apply.out.find("SetSafeArray"), std::string::npos) << "not an operation";
  }
  // Each command describes only the options it takes.
  EXPECT_EQ(apply.out.find("--jobs"), std::string::npos) << apply.out;
  EXPECT_EQ(RunTool({"gallery", "--help"}).out.find("--mask"), std::string::npos);
  const ToolResult registerHelp = RunTool({"register", "--help"});
  EXPECT_NE(registerHelp.out.find("--unregister"), std::string::npos) << registerHelp.out;
  EXPECT_EQ(registerHelp.out.find("--frames"), std::string::npos) << registerHelp.out;
}

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

TEST(CliRegister, RegistersAndRemovesTheModule) {
  TempDir dir;
  const std::string registry = dir / "registry.reg";
  setenv("VORLANE_REGISTRY", registry.c_str(), 1);
  const ToolResult added = RunTool({"register"});
  const std::string afterRegister = ReadFile(registry);
  const ToolResult removed = RunTool({"register", "--unregister"});
  const std::string afterRemoval = ReadFile(registry);
  const ToolResult misuse = RunTool({"register", "now"});
  const std::string lost = dir / "no/registry.reg";
  setenv("VORLANE_REGISTRY", lost.c_str(), 1);
  const ToolResult noFolder = RunTool({"register"});
  unsetenv("VORLANE_REGISTRY");
  if (added.status == 1 && added.err.find("cannot register itself") != std::string::npos)
    GTEST_SKIP() << "no registration in this build";
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find(registry), std::string::npos) << added.out;
  EXPECT_NE(afterRegister.find("[HKEY_CLASSES_ROOT\\Vorlane.VideoTransform\\CLSID]"), std::string::npos);
  EXPECT_NE(afterRegister.find("InprocServer32]"), std::string::npos);
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(afterRemoval.find("Vorlane.VideoTransform"), std::string::npos) << afterRemoval;
  EXPECT_EQ(misuse.status, 2);
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("the folder does not exist"), std::string::npos) << noFolder.err;
}

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

// An interrupt while the output is being written leaves neither the output
// nor its temporary file, and the tool ends as the signal ends it.  The tool
// is stopped the moment its temporary file appears (the folder is watched)
// while a 2000 x 2000 picture of noise (some 12 MB) goes into it; when it is
// caught with the temporary file there and the output not yet, the signal is
// sent and the tool let go on.  A run that was already past its rename when
// stopped is tried again.
TEST(CliFiles, InterruptWhileWritingLeavesNoTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    bool caught = false;
    for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
      TempDir dir;
      const int watch = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, (dir / "").c_str(), IN_CREATE), 0);
      const std::string out = dir / "out.png";
      const pid_t pid = fork();
      if (pid == 0) {
        const char* argv[] = {VORLANE_TOOL, "apply", "testcard:2000x2000", out.c_str(), "EffectNoise 1 100 false",
                              nullptr};
        execv(VORLANE_TOOL, const_cast<char**>(argv));
        _exit(127);
      }
      alignas(inotify_event) char events[4096];
      const ssize_t n = read(watch, events, sizeof events);  // the first file made in the folder
      kill(pid, SIGSTOP);
      close(watch);
      int status = 0;
      waitpid(pid, &status, WUNTRACED);
      ASSERT_GT(n, 0);
      const std::string temporary = reinterpret_cast<inotify_event*>(events)->name;
      EXPECT_EQ(temporary[0], '.') << "a temporary file comes first";
      caught = WIFSTOPPED(status) && Exists(dir / temporary) && !Exists(out);
      if (caught) kill(pid, signal);
      kill(pid, SIGCONT);
      if (WIFSTOPPED(status)) waitpid(pid, &status, 0);
      if (!caught) continue;
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(dir.Names(), std::vector<std::string>{});
    }
    EXPECT_TRUE(caught) << "the tool was never caught while writing";
  }
}

}  // namespace
}  // namespace vorlane::test
