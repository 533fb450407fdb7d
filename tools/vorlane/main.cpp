// vorlane: apply the component's operations to pictures and video streams
// from the command line.  Exit status: 0 done, 1 failure, 2 usage error.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "commands.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

struct Command {
  const char* name;
  int (*run)(const CommandLine&);
  const char* synopsis;
  const char* summary;
  std::set<std::string> options;
  bool listsOperations;
  bool listsCodedMembers = false;
};


const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"apply", Apply, "vorlane apply IN OUT [options] \"Name arg ...\" [\"Name arg ...\" ...]",
       "Applies the operations in order to one picture.\n"
       "IN is a PNG or JPEG file, - for standard input, or testcard / testcard:WxH\n"
       "(the built-in test picture, 640x360 without a size).  OUT is PNG or JPEG\n"
       "by its extension, - for PNG on standard output.",
       {"--mask", "--use-mask", "--mask-out", "--font", "--image", "--threads"}, true},
      {"animate", Animate,
       "vorlane animate IN OUT_PATTERN --frames N [options] \"Name @ arg ...\" ...",
       "Writes N frames; an argument written as @ takes i / (N - 1) in frame i\n"
       "(1 when N = 1).  OUT_PATTERN holds a printf-style frame number, e.g.\n"
       "out_%03d.png (frames count from 0).",
       {"--frames", "--mask", "--use-mask", "--mask-out", "--font", "--image", "--threads"}, true},
      {"video", Video,
       "vorlane video IN OUT [--jobs J] [--codec C] [--crf Q] [--pix-fmt F] [options] \"Name @ arg ...\" ...",
       "Runs a video file through the operations: ffmpeg decodes IN, J objects on J\n"
       "threads work on the frames as vorlane stream does (the same bytes), and\n"
       "ffmpeg encodes them into OUT with IN's audio copied.  The size, the frame\n"
       "rate and the number of frames come from ffprobe; @ is i / (N - 1) in frame i\n"
       "of the N frames.  OUT's name picks the container; a .mkv without --codec is\n"
       "lossless (FFV1, BGRA), .mp4, .m4v and .mov are yuv420p (which players\n"
       "expect) unless --pix-fmt says otherwise, anything else is ffmpeg's choice.\n"
       "OUT is written under a temporary name and renamed when complete.\n"
       "Example:\n"
       "  vorlane video in.mp4 out.mp4 --crf 18 \"EffectBlur 1 30\" \"DrawMovObject @ 1305 4 0 255\"",
       {"--jobs", "--codec", "--crf", "--pix-fmt", "--mask", "--use-mask", "--font", "--image", "--progress"},
       true},
      {"stream", Stream,
       "vorlane stream --size WxH [--frames N] [--jobs J] [options] \"Name @ arg ...\" ...",
       "Processes raw frames from standard input to standard output: 4 bytes per\n"
       "pixel in the order B, G, R, A (ffmpeg's bgra), rows top-down, A carried as\n"
       "the MaskByte.  J objects work on J threads; frames leave in input order\n"
       "and are the same for any J.  Memory stays bounded: at most 2 x J frames\n"
       "are in flight, worked on in place; each job adds the operations'\n"
       "working copies (about 3 x J x W x H x 4 bytes in all).\n"
       "@ needs --frames.  --mask replaces A in every frame (ffmpeg's frames\n"
       "usually carry A = 255, which --use-mask would read as protected).\n"
       "Example:\n"
       "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt bgra - |\n"
       "    vorlane stream --size 1280x720 \"EffectBlur 1 60\" |\n"
       "    ffmpeg -f rawvideo -pix_fmt bgra -s 1280x720 -framerate 25 -i - -pix_fmt yuv420p out.mp4\n"
       "(the video's own size and frame rate, as ffprobe shows them; vorlane video\n"
       "does all of this in one command).  A file on standard input that is not a\n"
       "whole number of frames is refused before any frame is written.",
       {"--size", "--frames", "--jobs", "--mask", "--use-mask", "--mask-alpha", "--font", "--image", "--progress"},
       true},
      {"transition", Transition,
       "vorlane transition A B OUT --type CODE [--divisions N] [--duration S] [--offset S] |\n"
       "       vorlane transition A.png B.png OUT_PATTERN --frames N --type CODE [--divisions N]",
       "Goes from A to B through a DrawMovObject pattern: B where the pattern covers\n"
       "the picture, A elsewhere (moved, for the patterns that slide the content).\n"
       "Two videos are taken as ffmpeg's xfade takes them: A until --offset (default:\n"
       "--duration before A's end), the transition over --duration seconds (default\n"
       "1), then the rest of B from its start, at A's frame rate; transition frame k\n"
       "of n has Completeness k / n.  The sizes must match.  The result has no\n"
       "audio.  OUT is a video that ffmpeg writes (by its extension, yuv420p), or\n"
       "numbered PNGs (out_%03d.png).  With --frames, A and B are pictures (or\n"
       "testcard) and frame i of N has Completeness i / (N - 1), as animate counts.\n"
       "Divisions (default 1) is the number of cells across and down.\n"
       "Example:\n"
       "  vorlane transition a.mp4 b.mp4 out.mp4 --type 1305 --duration 1.5 --offset 4",
       {"--type", "--divisions", "--duration", "--offset", "--frames"}, false},
      {"list", List, "vorlane list [Name]",
       "Lists every member of IVideoTransform with its DISPID, parameters and help\n"
       "string, read from the component's type library.", {}, false},
      {"gallery", Gallery,
       "vorlane gallery OUT.png [--font SPEC] | OUT.png --codes MEMBER|all [--input PICTURE] |\n"
       "       vorlane gallery OUT.mp4 --codes MEMBER|all --animate [--input PICTURE] |\n"
       "       vorlane gallery OUT.png --codes DrawMovObject --transition A.png B.png",
       "Writes one contact sheet of the test card under each of the operations,\n"
       "each tile labelled with the operation's name.\n"
       "With --codes, a sheet for a member that takes a Type code (listed below):\n"
       "a row per valid code, labelled, at Completeness 0.1, 0.3, 0.5, 0.7 and 0.9\n"
       "on 192x108 tiles.  The other arguments are those of the member's example\n"
       "call (vorlane list MEMBER shows it; a font is the --font face).  --codes all\n"
       "writes a sheet per member, OUT with -MEMBER before its extension.  With\n"
       "--animate the result is a 640x360 video (through ffmpeg) that shows each\n"
       "code for 2 seconds while Completeness runs from 0 to 1.  With --transition A B\n"
       "each code goes from picture A to B (vorlane transition), at 0, 0.25, 0.5, 0.75, 1.",
       {"--font", "--codes", "--input", "--animate", "--transition"}, false, true},
      {"serve", Serve, "vorlane serve [PICTURE] [--port N] [--listen ADDR]",
       "Serves a page for trying every operation on PICTURE (PNG or JPEG; without\n"
       "it the test card) with controls made from the member table, a live preview\n"
       "and the same settings as a command.  It prints the page's address, which\n"
       "holds a random key that every request must carry; Ctrl-C stops it.  It\n"
       "listens on 127.0.0.1 only, unless --listen names another address (anyone\n"
       "who can reach that address and learns the key can then use the page).",
       {"--port", "--listen"}, false},
      {"register", Register, "vorlane register [--unregister]",
       "Registers the module (or removes its registration) so that hosts can\n"
       "create Vorlane.VideoTransform by name.", {"--unregister"}, false},
  };
  return commands;
}

// Each option's line in a command's --help; a command lists only its own.
constexpr std::pair<const char*, const char*> kOptionHelp[] = {
    {"--mask", "  --mask M.png       8-bit grey PNG of the same size whose values become the MaskBytes\n"},
    {"--use-mask", "  --use-mask         set UseMask: operations that honour it leave masked pixels alone\n"},
    {"--mask-out", "  --mask-out MO.png  write the final MaskBytes as a grey PNG (a pattern for animate)\n"},
    {"--font", "  --font SPEC        the font behind the word `font`, e.g. \"DejaVu Sans 24 bold italic\"\n"
               "                     (`-` in a font's place is no font)\n"},
    {"--image", "  --image FILE       the picture behind the word `image` (DrawImage, DrawImagePtr)\n"},
    {"--frames", "  --frames N         number of frames (stream stops after N)\n"},
    {"--jobs", "  --jobs J           objects and threads (default: the cores this process may use)\n"},
    {"--threads", "  --threads T        threads each operation splits its rows over, the same bytes for\n"
                  "                     any T (default: the cores this process may use)\n"},
    {"--mask-alpha", "  --mask-alpha       write each frame's final MaskBytes as its alpha (default: the\n"
                     "                     input frame's alpha, as the video plugins give it)\n"},
    {"--size", "  --size WxH         frame size\n"},
    {"--progress", "  --progress         frames, frames per second and time left on standard error, also\n"
                   "                     when it is no terminal (on a terminal it is always shown)\n"},
    {"--codec", "  --codec C          ffmpeg's video encoder for OUT, e.g. libx264, libx265, ffv1\n"},
    {"--crf", "  --crf Q            the encoder's constant quality (x264: 0 lossless, 23 its default)\n"},
    {"--pix-fmt", "  --pix-fmt F        ffmpeg's pixel format of OUT, e.g. yuv444p\n"},
    {"--unregister", "  --unregister       remove the registration instead\n"},
    {"--type", "  --type CODE        the DrawMovObject pattern (vorlane gallery OUT.png --codes DrawMovObject shows them)\n"},
    {"--divisions", "  --divisions N      cells across and down (default 1)\n"},
    {"--duration", "  --duration S       seconds of transition (default 1)\n"},
    {"--offset", "  --offset S         seconds of A before the transition (default: --duration before A's end)\n"},
    {"--codes", "  --codes MEMBER     one sheet of MEMBER's Type codes; all for every such member\n"},
    {"--input", "  --input PICTURE    the picture of the code sheets (fitted to the tile) instead of the test card\n"},
    {"--animate", "  --animate          write a video of the codes in motion instead of a sheet\n"},
    {"--transition", "  --transition A B   DrawMovObject's codes as transitions from picture A to B (0 to 1)\n"},
    {"--port", "  --port N           the port to listen on (default 0: any free port)\n"},
    {"--listen", "  --listen ADDR      the address to listen on (default 127.0.0.1, this machine only)\n"},
};

constexpr const char* kArgumentHelp =
    "Arguments go to the component as written and its conversion reads them;\n"
    "0x... is a 32-bit integer (0xFFFFFFFF is -1); a colour is 0xBBGGRR, blue\n"
    "first (0x0000FF is red); true/false are booleans; quotes group words\n"
    "(\"DrawTextA 1 10 10 'Hello world' font 0xFFFFFF 255\"; \\n in a text is a\n"
    "line break).\n";

void PrintMainHelp(FILE* out) {
  std::fprintf(out, "vorlane: the VideoTransform component on the command line\n\nCommands:\n");
  for (const Command& c : Commands()) std::fprintf(out, "  %s\n", c.synopsis);
  std::fprintf(out,
               "\nvorlane COMMAND --help describes a command; vorlane list names the operations;\n"
               "vorlane --version prints the version.\n"
               "Exit status: 0 done, 1 failure, 2 usage error.\n");
}

void PrintCommandHelp(const Command& command) {
  std::printf("Usage: %s\n\n%s\n\n", command.synopsis, command.summary);
  if (!command.options.empty()) std::printf("Options:\n");
  for (const auto& [option, text] : kOptionHelp)
    if (command.options.count(option)) std::printf("%s", text);
  if (!command.listsOperations && !command.listsCodedMembers) return;
  if (command.listsOperations) std::printf("%s", kArgumentHelp);
  CallResources resources;
  Transform probe(resources);
  Catalog catalog;
  if (!catalog.Load(probe.dispatch())) {
    std::printf("\n(%s)\n", catalog.error().c_str());
    return;
  }
  if (command.listsOperations)
    std::printf("\nOperations (vorlane list NAME shows the range and default of each argument):\n%s",
                OperationSummary(catalog).c_str());
  if (command.listsCodedMembers) {
    std::printf("\nMembers that take a Type code:");
    for (const Member& m : catalog.members())
      for (const Parameter& p : m.params)
        if (m.IsOperation() && !p.codes.empty()) std::printf(" %s", m.name.c_str());
    std::printf("\n");
  }
}

int64_t ParseCount(const std::string& option, const std::string& value, int64_t low, int64_t high) {
  if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos ||
      std::stoll(value) < low || std::stoll(value) > high)
    UsageError(option + " wants a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not '" + value + "'");
  return std::stoll(value);
}

CommandLine ParseCommandLine(const Command& command, int argc, char** argv, bool& help) {
  CommandLine line;
  static const std::set<std::string> kWithValue = {"--mask", "--mask-out", "--font", "--image",
                                                   "--frames", "--jobs", "--threads", "--size", "--codes", "--input",
                                                   "--type", "--divisions", "--duration", "--offset",
                                                   "--codec", "--crf", "--pix-fmt", "--transition",
                                                   "--port", "--listen"};
  bool optionsEnd = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
      line.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    std::string value;
    const size_t equals = arg.find('=');
    bool hasValue = false;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    if (command.options.count(arg) == 0)
      UsageError(std::string("unknown option ") + arg + " for " + command.name + " (see vorlane " +
                 command.name + " --help)");
    if (kWithValue.count(arg)) {
      if (!hasValue) {
        if (i + 1 >= argc) UsageError(arg + " needs a value");
        value = argv[++i];
      }
    } else if (hasValue) {
      UsageError(arg + " takes no value");
    }
    if (arg == "--mask") line.mask = value;
    else if (arg == "--mask-out") line.maskOut = value;
    else if (arg == "--font") line.font = value;
    else if (arg == "--image") line.image = value;
    else if (arg == "--size") line.size = value;
    else if (arg == "--codes") line.codes = value;
    else if (arg == "--input") line.input = value;
    else if (arg == "--type") line.type = value;
    else if (arg == "--divisions") line.divisions = value;
    else if (arg == "--duration") line.duration = value;
    else if (arg == "--offset") line.offset = value;
    else if (arg == "--codec") line.codec = value;
    else if (arg == "--crf") line.crf = value;
    else if (arg == "--pix-fmt") line.pixelFormat = value;
    else if (arg == "--progress") line.progress = true;
    else if (arg == "--transition") line.transition = value;
    else if (arg == "--animate") line.animate = true;
    else if (arg == "--use-mask") line.useMask = true;
    else if (arg == "--unregister") line.unregister = true;
    else if (arg == "--frames") line.frames = ParseCount(arg, value, 1, 100000000);
    else if (arg == "--jobs") line.jobs = ParseCount(arg, value, 1, 256);
    else if (arg == "--threads") line.threads = ParseCount(arg, value, 1, 256);
    else if (arg == "--mask-alpha") line.maskAlpha = true;
    else if (arg == "--port") line.port = ParseCount(arg, value, 0, 65535);
    else if (arg == "--listen") line.listen = value;
  }
  return line;
}

int Main(int argc, char** argv) {
  if (argc < 2) {
    PrintMainHelp(stderr);
    return CliError::kUsage;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("vorlane %s\n", VORLANE_VERSION);
    return 0;
  }
  if (name == "--help" || name == "-h" || name == "help") {
    if (name == "help" && argc > 2) {
      for (const Command& c : Commands())
        if (argv[2] == std::string(c.name)) return PrintCommandHelp(c), 0;
      UsageError("unknown command '" + std::string(argv[2]) + "' (vorlane --help lists the commands)");
    }
    PrintMainHelp(stdout);
    return 0;
  }
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    bool help = false;
    const CommandLine line = ParseCommandLine(command, argc, argv, help);
    if (help) {
      PrintCommandHelp(command);
      return 0;
    }
    return command.run(line);
  }
  UsageError("unknown command '" + name + "' (vorlane --help lists the commands)");
}

}  // namespace
}  // namespace vorlane::cli

int main(int argc, char** argv) {
  using vorlane::cli::CliError;
  try {
    return vorlane::cli::Main(argc, argv);
  } catch (const CliError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorlane: %s\n", e.what());
    return e.kind;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vorlane: out of memory\n");
    return CliError::kFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorlane: %s\n", e.what());
    return CliError::kFailure;
  }
}
