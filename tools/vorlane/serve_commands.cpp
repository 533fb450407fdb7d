// serve: the page's chain as commands that give the same picture elsewhere:
// `vorlane apply`, a Python program on the vorlane package, and ffmpeg with
// the frei0r plugins.
//
// Each command reads the same file (a test card is first written to one by
// `vorlane apply`, since Python and ffmpeg have none).  The Python program
// and ffmpeg decode the file themselves, so for a JPEG their colours may
// differ from the command line's decoder; for a PNG all three agree.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "commands.h"
#include "plugin_model.h"
#include "serve.h"
#include "testcard.h"
#include "operation_words.h"

namespace vorlane::cli::serve {
namespace {

using frei0r::Role;

// The word as a POSIX shell reads it back.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789._-/:=@,+") == std::string::npos)
    return word;
  if (word.find('\'') == std::string::npos) return "'" + word + "'";
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// A Python string literal: a JSON string is one (\uXXXX reads the same).
std::string PythonString(const std::string& text) { return JsonString(text); }

// What the command line hands over for a plain value's word: a 0x... word
// as its 32 bits and true / false as a flag, read as every host reads them.
hosts::Argument ValueOf(const Token& token) {
  hosts::Argument argument;
  if (!hosts::ReadWord(token, hosts::Slot::Value, argument))
    argument.kind = hosts::Argument::Kind::String;  // too wide: the request was refused already
  return argument;
}

// A decimal number as Python writes it: the word itself when Python reads
// it as the same number (no leading zeros), else nothing.
bool PythonNumber(const std::string& text, std::string& literal) {
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const size_t digits = text.find_first_not_of("0123456789", i);
  const std::string whole = text.substr(i, (digits == std::string::npos ? text.size() : digits) - i);
  if (whole.size() > 1 && whole[0] == '0') return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) ||
      text.find_first_of("xXnNiI") != std::string::npos || (whole.empty() && text.find('.') == std::string::npos))
    return false;
  literal = text;
  return true;
}

// The value of argument `i` in the Python call.
std::string PythonValue(const OperationCall& call, size_t i) {
  const Token& token = call.args[i];
  const Parameter::Kind kind = call.KindOf(i);
  const std::string type = call.member != nullptr ? call.member->params[i].typeName : "";
  if (kind == Parameter::Kind::kText || token.quoted) return PythonString(token.text);
  if (kind == Parameter::Kind::kFont) return token.text == "-" ? "None" : "font";
  if (kind == Parameter::Kind::kImageArray || kind == Parameter::Kind::kImagePointer) return "overlay";
  // A 0x... word's 32-bit pattern (0xFFFFFFFF is -1) is written in hex
  // where Python reads it as the same number.
  const hosts::Argument value = ValueOf(token);
  if (value.kind == hosts::Argument::Kind::Integer)
    return type == "long" && value.integer >= 0 ? token.text : std::to_string(value.integer);
  if (value.kind == hosts::Argument::Kind::Bool) return value.integer != 0 ? "True" : "False";
  std::string literal;
  if (PythonNumber(token.text, literal)) return literal;
  return PythonString(token.text);
}

// Where the frei0r plugins beside this program are: in the build, and
// installed under the same prefix.
std::string PluginFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string folder(self, static_cast<size_t>(n));
  folder = folder.substr(0, folder.rfind('/'));
  const std::string prefix = folder.substr(0, folder.rfind('/'));
  for (const std::string& candidate : {prefix + "/frei0r-1", prefix + "/lib/frei0r-1"}) {
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return candidate;
  }
  return "";
}

// The number the component receives for a plain value: a decimal word, or
// 0x... as its 32-bit pattern.
bool ArgumentNumber(const Token& token, double& value) {
  const hosts::Argument argument = ValueOf(token);
  if (argument.kind == hosts::Argument::Kind::Integer) {
    value = argument.integer;
    return true;
  }
  char* end = nullptr;
  value = std::strtod(token.text.c_str(), &end);
  return !token.text.empty() && end == token.text.c_str() + token.text.size() && std::isfinite(value);
}

// A plugin's text or font parameter as it may stand in an ffmpeg filter
// graph without escapes.
bool PlainFilterText(const std::string& text) {
  return text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .!?-") ==
         std::string::npos;
}

// The slider value in [0, 1] that the plugin maps onto exactly `value`: the
// quotient, or one of its neighbours a few steps of rounding away.
bool UnitValue(double value, frei0r::Range range, bool integer, double& unit) {
  constexpr int kSteps = 8;
  const double span = range.high - range.low;
  if (!(span > 0)) return false;
  const double guess = (value - range.low) / span;
  double down = guess, up = guess;
  for (int step = 0; step <= kSteps; ++step) {
    for (const double candidate : {down, up}) {
      if (!(candidate >= 0 && candidate <= 1)) continue;
      const double mapped = frei0r::MapUnit(candidate, range);
      if (integer ? frei0r::NearestLong(mapped) == value : mapped == value) {
        unit = candidate;
        return true;
      }
    }
    down = std::nextafter(down, -1.0);
    up = std::nextafter(up, 2.0);
  }
  return false;
}

// The ffmpeg filter for one operation, or false with the reason.
bool FilterOf(const OperationCall& call, const Chain& chain, const Picture& picture, std::string& filter,
              std::string& reason) {
  const automation::Member* entry = frei0r::FindPlugin(call.name);
  if (entry == nullptr || frei0r::KindOfPlugin(*entry) != frei0r::PluginKind::Filter) {
    reason = call.name + " has no frei0r filter (ffmpeg takes no mixers)";
    return false;
  }
  const frei0r::PluginLayout layout = frei0r::LayoutOf(*entry);
  std::vector<std::string> values;
  for (size_t k = 0; k < layout.count; ++k) {
    const frei0r::PluginParam& p = layout.params[k];
    if (p.role == Role::AlphaAsMask) {
      values.push_back("n");
      continue;
    }
    const Token& token = call.args[p.arg];
    const automation::Param& param = entry->params[p.arg];
    double value = 0;
    const bool number = !token.quoted && ArgumentNumber(token, value);
    switch (p.role) {
      case Role::Completeness:
        if (!number || value < 0 || value > 1) {
          reason = call.name + ": Completeness '" + token.text + "' is not a number from 0 to 1";
          return false;
        }
        values.push_back(ShortestNumber(value));
        break;
      case Role::Number: {
        double unit = 0;
        const frei0r::Range range = frei0r::RangeOf(param.hint, static_cast<unsigned>(picture.full.width()),
                                                    static_cast<unsigned>(picture.full.height()));
        if (!number || !UnitValue(value, range, param.type == automation::ParamType::Long, unit)) {
          reason = call.name + ": " + std::string(param.name) + " " + token.text +
                   " lies outside the plugin's range or between its steps";
          return false;
        }
        values.push_back(ShortestNumber(unit));
        break;
      }
      case Role::Bool: {
        const hosts::Argument flag = ValueOf(token);
        const bool on = flag.kind == hosts::Argument::Kind::Bool ? flag.integer != 0 : number && value != 0;
        values.push_back(on ? "y" : "n");
        break;
      }
      case Role::Code:
        values.push_back(token.text);
        break;
      case Role::Color: {
        if (!number) {
          reason = call.name + ": the colour '" + token.text + "' is not a number";
          return false;
        }
        const int64_t bgr = static_cast<int64_t>(value) & 0xFFFFFF;
        values.push_back(ShortestNumber((bgr & 0xFF) / 255.0) + "/" + ShortestNumber(((bgr >> 8) & 0xFF) / 255.0) +
                         "/" + ShortestNumber(((bgr >> 16) & 0xFF) / 255.0));
        break;
      }
      case Role::Text:
        if (!PlainFilterText(token.text)) {
          reason = call.name + ": the text holds characters that an ffmpeg filter graph needs escaped";
          return false;
        }
        values.push_back(token.text);
        break;
      case Role::Font: {
        const std::string font = chain.font.empty() ? "DejaVu Sans 24" : chain.font;
        if (token.text == "-" || !PlainFilterText(font)) {
          reason = call.name + ": the plugin needs a font of plain words";
          return false;
        }
        values.push_back(font);
        break;
      }
      default:
        reason = call.name + " has a parameter the ffmpeg line cannot set";
        return false;
    }
  }
  filter = "frei0r=filter_name=" + std::string(frei0r::NameOf(*entry).View()) + ":filter_params=";
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) filter += "|";
    filter += values[k];
  }
  return true;
}

}  // namespace

std::string CommandsJson(const Picture& picture, const Chain& chain) {
  CommandLine line;
  line.font = chain.font;
  line.image = chain.overlay;
  Job job;
  Transform transform(job.resources);
  PrepareJob(line, chain.operations, false, transform, job);
  bool usesFont = false, usesImage = false;
  for (const OperationCall& call : job.calls) {
    usesFont = usesFont || call.UsesFont();
    usesImage = usesImage || call.UsesImage();
  }

  // The picture as a file: a test card is written to one first.
  const bool testcard = IsTestCard(picture.name);
  const std::string file = testcard ? "testcard.png" : picture.name;
  const std::string writeCard = "vorlane apply " + ShellWord(picture.name) + " testcard.png";

  std::string apply = "vorlane apply " + ShellWord(picture.name) + " out.png";
  if (!chain.font.empty() && usesFont) apply += " --font " + ShellWord(chain.font);
  if (usesImage) apply += " --image " + ShellWord(chain.overlay);
  for (const std::string& op : chain.operations) {
    apply += " ";
    apply += ShellWord(op);
  }

  const std::string size = std::to_string(picture.full.width()) + "x" + std::to_string(picture.full.height());
  std::string python =
      "import subprocess\n"
      "import numpy as np\n"
      "import vorlane\n\n\n"
      "def read(path, width, height):\n"
      "    \"\"\"A PNG or JPEG as a frame (rows bottom-up, MaskByte 0), decoded by ffmpeg.\"\"\"\n"
      "    raw = subprocess.run([\"ffmpeg\", \"-v\", \"error\", \"-i\", path, \"-f\", \"rawvideo\",\n"
      "                          \"-pix_fmt\", \"bgr24\", \"-\"], check=True, capture_output=True).stdout\n"
      "    return vorlane.from_display(np.frombuffer(raw, np.uint8).reshape(height, width, 3))\n\n\n";
  if (testcard)
    python += "subprocess.run([\"vorlane\", \"apply\", " + PythonString(picture.name) +
              ", \"testcard.png\"], check=True)\n";
  python += "frame = read(" + PythonString(file) + ", " + std::to_string(picture.full.width()) + ", " +
            std::to_string(picture.full.height()) + ")\n";
  if (usesImage) {
    int32_t width = 0, height = 0;
    TestCardSize(chain.overlay, width, height);
    python += "subprocess.run([\"vorlane\", \"apply\", " + PythonString(chain.overlay) +
              ", \"overlay.png\"], check=True)\n"
              "overlay = read(\"overlay.png\", " + std::to_string(width) + ", " + std::to_string(height) + ")\n";
  }
  if (usesFont)
    python += "font = vorlane.Font.from_spec(" + PythonString(chain.font.empty() ? "DejaVu Sans 24" : chain.font) + ")\n";
  python += "vt = vorlane.VideoTransform()\nvt.bind(frame)\n";
  for (const OperationCall& call : job.calls) {
    python += "vt." + call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
      if (i > 0) python += ", ";
      if (call.member != nullptr) python += call.member->params[i].name + "=";
      python += PythonValue(call, i);
    }
    python += ")\n";
  }
  python += "subprocess.run([\"ffmpeg\", \"-v\", \"error\", \"-y\", \"-f\", \"rawvideo\", \"-pix_fmt\", \"bgr24\",\n"
            "                \"-s\", \"" + size + "\", \"-i\", \"-\", \"out.png\"],\n"
            "               check=True, input=vorlane.to_display(frame)[..., :3].tobytes())\n";

  std::string ffmpeg, note;
  if (picture.full.width() % 16 != 0) {
    note = "ffmpeg hands frei0r plugins frames whose width is not a multiple of 16 garbled (this one is " +
           std::to_string(picture.full.width()) + " wide)";
  } else if (chain.operations.empty()) {
    note = "no operation to run";
  } else {
    std::string graph;
    for (const OperationCall& call : job.calls) {
      std::string filter;
      if (!FilterOf(call, chain, picture, filter, note)) break;
      if (!graph.empty()) graph += ",";
      graph += filter;
    }
    if (note.empty()) {
      const std::string folder = PluginFolder();
      ffmpeg = (testcard ? writeCard + " && " : std::string()) +
               (folder.empty() ? std::string() : "FREI0R_PATH=" + ShellWord(folder) + " ") +
               "ffmpeg -v error -y -i " + ShellWord(file) + " -vf " + ShellWord(graph) + " out.png";
    }
  }
  return "{\"apply\":" + JsonString(apply) + ",\"python\":" + JsonString(python) +
         ",\"ffmpeg\":" + (ffmpeg.empty() ? std::string("null") : JsonString(ffmpeg)) +
         ",\"ffmpegNote\":" + JsonString(note) + "}";
}

}  // namespace vorlane::cli::serve
