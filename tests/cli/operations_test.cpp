// Operations through the command line, compared byte for byte with the
// object's own results for the same calls through the interface table.
#include <algorithm>
#include <functional>
#include <sstream>

#include "tool.h"

#include "vorlane/font.h"

namespace vorlane::test {
namespace {

using Call = std::function<HRESULT(IVideoTransform*)>;

struct ApplyCase {
  std::vector<std::string> operations;
  Call call;  // the same operations through the interface table
};

TEST(CliOperations, ApplyGivesTheObjectsBytes) {
  // Each case shows one rule on the way: the displayed top row (drawing
  // coordinates, shifts), channel order (colours), hex and boolean tokens.
  const ApplyCase cases[] = {
      {{"AdjustInvert 0.75"}, [](IVideoTransform* t) { return t->AdjustInvert(0.75); }},
      {{"AdjustBrightnessEx 1 -40 10 90"},
       [](IVideoTransform* t) { return t->AdjustBrightnessEx(1, -40, 10, 90); }},
      {{"AdjustColorize 0.5 255 0 40"}, [](IVideoTransform* t) { return t->AdjustColorize(0.5, 255, 0, 40); }},
      {{"TransformShift 1 3 -2"}, [](IVideoTransform* t) { return t->TransformShift(1, 3, -2); }},
      {{"TransformFlip 1 true"}, [](IVideoTransform* t) { return t->TransformFlip(1, VARIANT_TRUE); }},
      {{"DrawRectangle 1 1 2 9 5 0x0000FF 255 true"},
       [](IVideoTransform* t) { return t->DrawRectangle(1, 1, 2, 9, 5, 0x0000FF, 255, VARIANT_TRUE); }},
      {{"DrawRectangle 1 2 1 12 6 0xFFFFFFFF 128 false"},
       [](IVideoTransform* t) { return t->DrawRectangle(1, 2, 1, 12, 6, -1, 128, VARIANT_FALSE); }},
      {{"EffectBlur 0.5 50", "AdjustGrayscale 1 false"}, [](IVideoTransform* t) {
         const HRESULT hr = t->EffectBlur(0.5, 50);
         return hr != S_OK ? hr : t->AdjustGrayscale(1, VARIANT_FALSE);
       }},
  };
  TempDir dir;
  const Picture input = RandomPicture(23, 17, 5);
  WritePng(dir / "in.png", input);
  const Picture seen = ColoursOnly(input);
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.operations[0]);
    std::vector<std::string> args{"apply", dir / "in.png", dir / "out.png", "--mask-out", dir / "m.png"};
    args.insert(args.end(), c.operations.begin(), c.operations.end());
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture want = vorlane::test::Run(seen, c.call);
    EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(want));
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> mask = ReadMaskPng(dir / "m.png", w, h);
    for (size_t i = 0; i < mask.size(); ++i) ASSERT_EQ(mask[i], want.bytes[i * 4 + 3]) << i;
  }
}

TEST(CliOperations, UseMaskProtectsMaskedPixels) {
  TempDir dir;
  const Picture input = RandomPictureWithMask(19, 11, 3, 0.4);
  WritePng(dir / "in.png", input);
  WriteMaskPng(dir / "mask.png", input);
  const Picture seen = input;  // colours from the PNG, MaskBytes from the mask
  for (const bool useMask : {false, true}) {
    // Threads: the usable cores without --mask, two with it; the same bytes.
    std::vector<std::string> args{"apply", dir / "in.png", dir / "out.png", "--mask", dir / "mask.png"};
    if (useMask) args.insert(args.end(), {"--use-mask", "--threads", "2"});
    args.push_back("EffectBlur 1 100");
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture want = vorlane::test::Run(seen, [](IVideoTransform* t) { return t->EffectBlur(1, 100); }, S_OK, useMask);
    EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(want)) << "UseMask " << useMask;
  }
}

TEST(CliOperations, AnimateGivesTheFramesOfApply) {
  TempDir dir;
  const ToolResult r = RunTool({"animate", "testcard:40x30", dir / "f_%02d.png", "--frames", "5",
                                "EffectBlur @ 100", "TransformShift @ 8 4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* progress[] = {"0", "0.25", "0.5", "0.75", "1"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::string p = progress[i];
    ASSERT_EQ(RunTool({"apply", "testcard:40x30", dir / "a.png", "EffectBlur " + p + " 100",
                       "TransformShift " + p + " 8 4"}).status, 0);
    char name[16];
    std::snprintf(name, sizeof name, "f_%02d.png", i);
    EXPECT_PICTURE_EQ(ReadPng(dir / name), ReadPng(dir / "a.png"));
  }
  EXPECT_FALSE(Exists(dir / "f_05.png"));
}

TEST(CliOperations, StreamGivesTheSameBytesForOneAndFourJobs) {
  constexpr int kFrames = 9;
  std::string input;
  std::vector<Picture> frames;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(RandomPicture(20, 12, 60 + i));
    input += ToRaw(frames.back());
  }
  const std::vector<std::string> operations{"EffectSharpen @ 60", "DrawRectangle 1 2 1 9 4 0x00FF00 200 true"};
  std::string outputs[2];
  int k = 0;
  for (const char* jobs : {"1", "4"}) {
    std::vector<std::string> args{"stream", "--size", "20x12", "--frames", "9", "--jobs", jobs};
    args.insert(args.end(), operations.begin(), operations.end());
    const ToolResult r = RunTool(args, input);
    ASSERT_EQ(r.status, 0) << r.err;
    outputs[k++] = r.out;
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  ASSERT_EQ(outputs[0].size(), input.size());
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    const double p = i / 8.0;
    const Picture want = vorlane::test::Run(frames[i], [p](IVideoTransform* t) {
      const HRESULT hr = t->EffectSharpen(p, 60);
      return hr != S_OK ? hr : t->DrawRectangle(1, 2, 1, 9, 4, 0x00FF00, 200, VARIANT_TRUE);
    });
    EXPECT_PICTURE_EQ(FromRaw(outputs[0], static_cast<size_t>(i) * 20 * 12 * 4, 20, 12), want);
  }
}

TEST(CliOperations, OperationErrorsNameTheProblem) {
  struct Case {
    std::string operation;
    const char* message;
  };
  const Case cases[] = {
      {"TransformShfit 1 2 3", "did you mean TransformShift?"},
      {"blur 1 2", "did you mean EffectBlur, EffectGaussianBlur or EffectMotionBlur?"},
      {"TransformShift 1 2", "TransformShift takes 3 arguments, not 2: TransformShift Completeness X Y"},
      {"TransformShift 1 2 3 4", "takes 3 arguments, not 4"},
      {"TransformShift 1 2 far", "argument 3 (Y) 'far' cannot be converted to long"},
      {"TransformShift @ 2 3", "@ stands for the frame's progress"},
      {"SetSafeArray x", "not an image operation"},
      {"DrawImage 1 0 0 image 0 255", "needs --image"},
      {"TransformShift '1 2 3", "unclosed quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    TempDir dir;
    const ToolResult r = RunTool({"apply", "testcard:8x8", dir / "out.png", c.operation});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(dir.Names().empty());
  }
}

TEST(CliOperations, ListNamesEveryMember) {
  const ToolResult r = RunTool({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* members[] = {
      "UseMask", "SetSafeArray", "SetSafeArrayPtr", "GetSafeArray", "AdjustBrightness",
      "AdjustBrightnessEx", "AdjustContrast", "AdjustGamma", "AdjustEqualize", "AdjustGrayscale",
      "AdjustInvert", "AdjustAutocontrast", "AdjustAutolevels", "AdjustHue", "AdjustSaturation",
      "AdjustPosterize", "AdjustTemperature", "AdjustColorize", "AdjustThreshold", "EffectBlur",
      "EffectSharpen", "EffectMosaic", "EffectGaussianBlur", "EffectNoise", "EffectDiffuse",
      "EffectMotionBlur", "EffectEmboss", "EffectMinimal", "EffectMaximal", "TransformFlip",
      "TransformPerspective", "TransformSkew", "TransformShift", "TransformRotate",
      "TransformResample", "TransformZoom", "TransformMirror", "DrawLine", "DrawRectangle",
      "DrawEllipse", "DrawInvRectangle", "DrawInvEllipse", "DrawImage", "DrawImagePtr", "DrawTextA",
      "DrawCredits", "DrawBorder", "DrawMovObject"};
  static_assert(std::size(members) == 48);
  for (const char* m : members) EXPECT_NE(r.out.find(std::string(" ") + m + "("), std::string::npos) << m;
  EXPECT_NE(r.out.find("1201  DrawMovObject(double Completeness, long Type, long Divisions, long Color, long Alpha)"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Apply brightness adjustment."), std::string::npos);

  const ToolResult one = RunTool({"list", "drawtexta"});
  ASSERT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("1109  DrawTextA(double Completeness, long Left, long Top, BSTR Text,"), std::string::npos)
      << one.out;
  EXPECT_EQ(RunTool({"list", "DrawTxt"}).status, 2);
}

// A named member's listing says what each argument takes, read from the type
// library: range and unit, default, the codes with their families, an example.
TEST(CliOperations, ListOfOneMemberShowsRangesDefaultsAndCodes) {
  const struct {
    const char* member;
    std::vector<std::string> lines;
  } cases[] = {
      {"AdjustContrast",
       {"       Completeness  0 to 1, default 1\n", "       Level         -100 to 100, default 60\n",
        "       Example: \"AdjustContrast 1 60\" (on a picture of 320x180)\n"}},
      {"AdjustHue", {"       Angle         -360 to 360 degrees, default 120\n"}},
      {"DrawMovObject",
       {"       Type          code 1100 to 3118, default 1305\n",
        "         1200-1207   wipe from one side or one corner\n",
        "         3100-3118   the cell's 8 x 8 blocks are tinted one after another in a fixed order\n",
        "       Color         colour 0xBBGGRR (blue first), 0x000000 to 0xFFFFFF, default 0x202020\n"}},
      {"TransformMirror", {"         8103        right edge\n"}},
      {"DrawLine", {"       X1            0 to 1 x the picture's width, in pixels, default 0.0625 x the picture's width\n"}},
      {"DrawImage", {"       Color         colour 0xBBGGRR to leave out, negative for none, -1 (none) to 0xFFFFFF, "
                     "default -1 (none)\n"}},
      {"TransformFlip", {"       Vertical      true or false, default true\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const ToolResult r = RunTool({"list", c.member});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
}

TEST(CliOperations, ImageOptionFeedsDrawImage) {
  TempDir dir;
  const Picture base = ColoursOnly(RandomPicture(21, 15, 8));
  const Picture overlay = ColoursOnly(RandomPicture(7, 5, 9));
  WritePng(dir / "in.png", base);
  WritePng(dir / "logo.png", overlay);
  for (const char* name : {"DrawImage", "DrawImagePtr"}) {
    SCOPED_TRACE(name);
    const std::string operation = std::string(name) + " 0.8 3 4 image 0xFFFFFFFF 200";
    const ToolResult r = RunTool({"apply", dir / "in.png", dir / "out.png", "--image", dir / "logo.png", operation});
    ArrayPtr array = MakeImageArray(overlay);
    SAFEARRAY* pointer = array.get();
    const Picture want = vorlane::test::Run(base, [&](IVideoTransform* t) {
      return std::string(name) == "DrawImage" ? t->DrawImage(0.8, 3, 4, &pointer, -1, 200)
                                              : t->DrawImagePtr(0.8, 3, 4, reinterpret_cast<unsigned char*>(pointer), -1, 200);
    }, S_OK);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(want));
  }
}

TEST(CliOperations, FontOptionMakesTheFontObject) {
  TempDir dir;
  const Picture base = ColoursOnly(RandomPicture(120, 40, 4));
  WritePng(dir / "in.png", base);
  const ToolResult r = RunTool({"apply", dir / "in.png", dir / "out.png", "--font", "DejaVu Serif 14 bold italic",
                                "DrawTextA 1 3 5 'Hi there' font 0x00FFFF 255"});
  ASSERT_EQ(r.status, 0) << r.err;

  std::u16string face = u"DejaVu Serif";
  FONTDESC description{sizeof(FONTDESC), face.data(), {}, static_cast<SHORT>(FW_BOLD), 0, 1, 0, 0};
  description.cySize.int64 = 140000;
  IDispatch* font = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void**>(&font)), S_OK);
  BSTR text = SysAllocString(u"Hi there");
  const Picture want = vorlane::test::Run(base, [&](IVideoTransform* t) {
    return t->DrawTextA(1, 3, 5, text, static_cast<IFontDisp*>(font), 0x00FFFF, 255);
  });
  SysFreeString(text);
  font->Release();
  EXPECT_PICTURE_EQ(ReadPng(dir / "out.png"), ColoursOnly(want));
  EXPECT_NE(want, base);  // the text was drawn

  // `-` is no font: the component's default.
  ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "null.png", "DrawTextA 1 3 5 'Hi there' - 0x00FFFF 255"}).status, 0);
  text = SysAllocString(u"Hi there");
  const Picture plain = vorlane::test::Run(base, [&](IVideoTransform* t) { return t->DrawTextA(1, 3, 5, text, nullptr, 0x00FFFF, 255); });
  SysFreeString(text);
  EXPECT_PICTURE_EQ(ReadPng(dir / "null.png"), ColoursOnly(plain));

  // In a text, @ is the character, not the frame's progress.
  const ToolResult at = RunTool({"apply", dir / "in.png", dir / "at.png", "DrawTextA 1 3 5 @ - 0x00FFFF 255"});
  ASSERT_EQ(at.status, 0) << at.err;
  text = SysAllocString(u"@");
  const Picture sign = vorlane::test::Run(base, [&](IVideoTransform* t) { return t->DrawTextA(1, 3, 5, text, nullptr, 0x00FFFF, 255); });
  SysFreeString(text);
  EXPECT_PICTURE_EQ(ReadPng(dir / "at.png"), ColoursOnly(sign));
}

// Values the component takes without complaint but that do not do what they
// seem to ask are named once, on one line each, before any frame: a face no
// installed font has (with the face drawn instead), a word meant as a size,
// a Type code that is none of the member's codes.  The run still succeeds.
TEST(CliOperations, WarningsNameWhatIsUsedInstead) {
  struct Case {
    std::vector<std::string> args;
    const char* warning;  // empty: no warning
  };
  const std::string frames = ToRaw(RandomPicture(40, 30, 5)) + ToRaw(RandomPicture(40, 30, 6)) +
                             ToRaw(RandomPicture(40, 30, 7));
  const Case cases[] = {
      {{"apply", "testcard", "OUT", "--font", "Nonexistent Face 40", "DrawTextA 1 4 4 hi font 0 255"},
       "vorlane: warning: --font 'Nonexistent Face 40': no installed font is called 'Nonexistent Face'; the text is "
       "drawn in "},
      {{"apply", "testcard", "OUT", "--font", "DejaVu Sans forty", "DrawTextA 1 4 4 hi font 0 255"},
       "no installed font is called 'DejaVu Sans forty' ('forty' is neither a size in points nor bold, italic, "
       "underline or strikethrough); the text is drawn in "},
      {{"apply", "testcard", "OUT", "--font", "dejavu sans 30 Bold", "DrawTextA 1 4 4 hi font 0 255"}, ""},
      {{"apply", "testcard", "OUT", "DrawMovObject 0.5 9999 4 0 255"},
       "vorlane: warning: DrawMovObject: Type 9999 is none of its codes (1100-1105, "},
      {{"apply", "testcard", "OUT", "TransformMirror 1 50 0x1FA4"}, ""},  // 8100
      {{"stream", "--size", "40x30", "--jobs", "3", "DrawBorder 1 0x3080FF 4 10107"},
       "DrawBorder: Type 10107 is none of its codes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempDir dir;
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "OUT") a = dir / "out.png";
    const ToolResult r = RunTool(args, args[0] == "stream" ? frames : "");
    ASSERT_EQ(r.status, 0) << r.err;
    if (*c.warning == '\0') {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // once, however many frames
  }
  // Style words in any case are style words: the same text as in lower case.
  TempDir dir;
  for (const char* font : {"dejavu sans 30 Bold", "DejaVu Sans 30 bold"})
    ASSERT_EQ(RunTool({"apply", "testcard", dir / (std::string(font) + ".png"), "--font", font,
                       "DrawTextA 1 4 4 'Hi there' font 0 255"}).status, 0);
  EXPECT_TRUE(ReadFile(dir / "dejavu sans 30 Bold.png") == ReadFile(dir / "DejaVu Sans 30 bold.png"));
}

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

TEST(CliGallery, OneSheetWithATilePerOperation) {
  TempDir dir;
  const ToolResult r = RunTool({"gallery", dir / "sheet.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("45 tiles of 320x180"), std::string::npos) << r.out;  // the card and 44 operations
  const Picture sheet = ReadPng(dir / "sheet.png");
  EXPECT_EQ(sheet.width, 6 * 320);
  EXPECT_EQ(sheet.height, 8 * 180);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"sheet.png"});
  // On standard output the sheet is the whole output: it ends with the PNG's end chunk.
  const ToolResult piped = RunTool({"gallery", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string end("IEND\xAE\x42\x60\x82", 8);
  ASSERT_GE(piped.out.size(), end.size());
  EXPECT_EQ(piped.out.substr(piped.out.size() - end.size()), end);
}

}  // namespace
}  // namespace vorlane::test
