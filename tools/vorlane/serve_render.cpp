// serve: the pictures, the preview's scaling, rendering a chain through the
// component, and the member descriptions the page's controls are made from.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "commands.h"
#include "font_description.h"
#include "serve.h"
#include "testcard.h"
#include "vorlane/members.h"

namespace vorlane::cli::serve {
namespace {

using automation::Extent;
using automation::ParamType;

// The overlay's most pixels: a test card of any size a request asks for.
constexpr int64_t kMaxOverlayPixels = int64_t{8192} * 8192;

// A plain decimal number, all of the word.
bool ReadNumber(const std::string& text, double& value) {
  // An empty word has to be refused here: strtod would consume nothing, its end would equal the
  // end of the text, and the word would pass as 0.
  if (text.empty() || text.size() > 64) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Comparing `end` with the end of the text refuses "12px", where strtod stops at the p; isfinite
  // refuses 1e400, which overflows. The letter search refuses hexadecimal such as 0x10 and the
  // words inf and nan, all of which strtod accepts.
  return end == text.c_str() + text.size() && std::isfinite(value) &&
         text.find_first_of("xXnNiI") == std::string::npos;
}

// The font at `scale` times its size, in the words --font reads.
std::string ScaledFont(const std::string& spec, double scale) {
  hosts::FontDescription font;
  std::string error;
  if (!hosts::ParseFontDescription(spec, font, error)) UsageError("--font: " + error);
  // The size never drops below 1 point: 2 points at a scale of 0.25 would be 0.5 and becomes 1.
  // Face, size and styles are put together in that order.
  std::string scaled = font.face + " " + ShortestNumber(std::max(1.0, font.points * scale));
  const std::pair<bool, const char*> styles[] = {
      {font.bold, "bold"}, {font.italic, "italic"}, {font.underline, "underline"}, {font.strikethrough, "strikethrough"}};
  for (const auto& [on, word] : styles)
    if (on) scaled += std::string(" ") + word;
  return scaled;
}

// A test card's size at `scale`, as testcard:WxH.
std::string ScaledTestCard(const std::string& name, double scale) {
  int32_t width = 0, height = 0;
  TestCardSize(name, width, height);
  // Rounded to the nearest pixel, with 2 as the least for either side: 1920x1080 at 0.5 gives
  // 960x540, while a side of 3 at 0.25 gives 2.
  const int32_t w = std::max<int32_t>(2, static_cast<int32_t>(std::lround(width * scale)));
  const int32_t h = std::max<int32_t>(2, static_cast<int32_t>(std::lround(height * scale)));
  return "testcard:" + std::to_string(w) + "x" + std::to_string(h);
}

// Arguments measured in the picture's extent, scaled with the picture.
void ScaleArguments(std::vector<OperationCall>& calls, double scale) {
  for (OperationCall& call : calls) {
    const automation::Member* entry = automation::FindMember(call.dispid);
    if (entry == nullptr) continue;
    // Bounded by both counts, so arguments beyond the described parameters stay as they were
    // written.
    for (size_t i = 0; i < call.args.size() && i < entry->paramCount; ++i) {
      double value = 0;
      Token& token = call.args[i];
      // Quoted words, words that aren't plain numbers and parameters without an extent keep their
      // text.
      if (entry->params[i].hint.extent == Extent::None || token.quoted || !ReadNumber(token.text, value)) continue;
      value *= scale;
      // A Long has to stay a whole number: 101 at 0.5 is 50.5 and is written as 51, where another
      // type gets 50.5.
      token.text = entry->params[i].type == ParamType::Long ? std::to_string(std::lround(value))
                                                            : ShortestNumber(value);
    }
  }
}

std::string Family(std::string_view name) {
  // The search starts after the first letter, so that a leading capital doesn't end the family at
  // once: "DrawText" gives "Draw".
  size_t end = 1;
  while (end < name.size() && !std::isupper(static_cast<unsigned char>(name[end]))) ++end;
  return std::string(name.substr(0, end));
}

}  // namespace

std::string ShortestNumber(double value) {
  // The fewest digits that read back as the same value.
  char text[32];
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  // Seventeen significant digits identify any finite double, so this last form needs no reading
  // back.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the test for
    // control characters below; as unsigned they are copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      // Escaping <, > and & as well keeps the text from forming a tag when the JSON stands inside
      // HTML. Six characters and the terminating null fit in the eight.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// Shrinks a size to the preview's limits in proportion and never enlarges. If the limits were
// 640x480, 1920x1080 would be bound by its width and become 640x360.
void FitPreview(int32_t width, int32_t height, int32_t& fitWidth, int32_t& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= kPreviewWidth && height <= kPreviewHeight) return;
  // The smaller of the two ratios, compared in integers: w / W against h / H.
  if (int64_t{kPreviewWidth} * height <= int64_t{kPreviewHeight} * width) {
    fitWidth = kPreviewWidth;
    // Adding half the divisor rounds to nearest, and the 64-bit product can't overflow.
    fitHeight = static_cast<int32_t>((int64_t{height} * kPreviewWidth + width / 2) / width);
  } else {
    fitHeight = kPreviewHeight;
    fitWidth = static_cast<int32_t>((int64_t{width} * kPreviewHeight + height / 2) / height);
  }
  // A very long, thin picture can round to 0 on its short side, so both sides are held to at least
  // 2.
  fitWidth = std::max(fitWidth, 2);
  fitHeight = std::max(fitHeight, 2);
}

// Averages the block of source pixels that falls on an output pixel. Going from 5 columns to 2,
// the first takes columns 0 and 1 and the second takes 2 to 4.
Image ScaleDown(const Image& source, int32_t width, int32_t height) {
  Image out(width, height);
  const int64_t sw = source.width(), sh = source.height();
  std::vector<uint64_t> sums(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    // At least one source row is taken even where the output has more rows than the source, as
    // when FitPreview raises a height of 1 to 2; otherwise the block would be empty and the
    // division below would be by zero.
    const int64_t y0 = y * sh / height, y1 = std::max(y0 + 1, (y + 1) * sh / height);
    std::fill(sums.begin(), sums.end(), 0);
    for (int64_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = source.Row(static_cast<int32_t>(sy));
      for (int32_t x = 0; x < width; ++x) {
        const int64_t x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
        for (int64_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sums[static_cast<size_t>(x) * 3 + c] += row[sx * 4 + c];
      }
    }
    uint8_t* outRow = out.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // These must be the same bounds as in the summing loop, or `count` would not match the
      // pixels added up.
      const int64_t x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
      const uint64_t count = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
      // Just the three colour bytes are written; the fourth stays as the new Image holds it.
      for (int c = 0; c < 3; ++c)
        outRow[x * 4 + c] = static_cast<uint8_t>((sums[static_cast<size_t>(x) * 3 + c] + count / 2) / count);
    }
  }
  return out;
}

Picture MakePicture(std::string id, std::string name, Image full) {
  Picture picture;
  picture.id = std::move(id);
  picture.name = std::move(name);
  int32_t w = 0, h = 0;
  FitPreview(full.width(), full.height(), w, h);
  // A picture that already fits gets no scaled copy. This has to come before `full` is moved away
  // below.
  if (w != full.width() || h != full.height()) picture.preview = ScaleDown(full, w, h);
  picture.full = std::move(full);
  return picture;
}

Chain ReadChain(const std::string& body, const std::string& font, const std::string& overlay) {
  Chain chain;
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    // Drops the carriage return that getline leaves on lines ending in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) chain.operations.push_back(line);
  }
  chain.font = font;
  chain.overlay = overlay;
  if (!overlay.empty()) {
    if (!IsTestCard(overlay)) UsageError("the overlay is the test card (testcard:WxH), not '" + overlay + "'");
    int32_t w = 0, h = 0;
    TestCardSize(overlay, w, h);
    // Multiplied in 64 bits: 65536x65536 would wrap to 0 in 32 bits and slip under the limit.
    if (int64_t{w} * h > kMaxOverlayPixels)
      UsageError("the overlay may have at most " + std::to_string(kMaxOverlayPixels) + " pixels");
  }
  return chain;
}

// Works on a copy of the full picture or its preview. For a smaller preview, the font, the overlay
// and the extent arguments shrink by the same factor, so the result resembles the full-size one.
Image Render(const Picture& picture, const Chain& chain, bool fullSize) {
  const Image& source = fullSize ? picture.full : picture.PreviewImage();
  // Told by address: when PreviewImage() hands back the full picture itself, nothing is scaled.
  const bool scaled = &source != &picture.full;
  const double scale = static_cast<double>(source.width()) / picture.full.width();
  CommandLine line;
  line.font = scaled ? ScaledFont(chain.font, scale) : chain.font;
  line.image = scaled && !chain.overlay.empty() ? ScaledTestCard(chain.overlay, scale) : chain.overlay;
  // Declared before `transform`, which is built on its resources, and so destroyed after it.
  Job job;
  Transform transform(job.resources);
  PrepareJob(line, chain.operations, false, transform, job);
  // Has to follow PrepareJob, which fills in the calls, and precede CallAll, which runs them.
  if (scaled) ScaleArguments(job.calls, scale);
  Image image(source.width(), source.height());
  // The operations write in place, so they get a copy and the stored picture can be rendered
  // again.
  std::memcpy(image.bytes(), source.bytes(), source.byteSize());
  transform.Bind(image);
  // 1.0 is the progress, the value a stream's last frame gets too.
  transform.CallAll(job.calls, 1.0);
  return image;
}

std::string MembersJson() {
  std::string json = "{\"exampleWidth\":" + std::to_string(automation::kExampleWidth) +
                     ",\"exampleHeight\":" + std::to_string(automation::kExampleHeight) + ",\"members\":[";
  // A flag rather than the index decides the comma, because members that aren't operations are
  // skipped.
  bool first = true;
  for (const automation::Member& m : automation::kMembers) {
    if (!automation::IsOperation(m)) continue;
    if (!first) json += ",";
    first = false;
    json += "{\"name\":" + JsonString(m.name) + ",\"example\":" +
            JsonString(std::string(m.name) + " " + std::string(m.example)) + ",\"family\":" +
            JsonString(Family(m.name)) + ",\"help\":" + JsonString(m.help) + ",\"params\":[";
    for (size_t i = 0; i < m.paramCount; ++i) {
      const automation::Param& p = m.params[i];
      const automation::ParamHint& h = p.hint;
      if (i > 0) json += ",";
      json += "{\"name\":" + JsonString(p.name) + ",\"type\":" + JsonString(automation::TypeName(p.type)) +
              ",\"role\":" + JsonString(automation::RoleName(h.role)) + ",\"unit\":" + JsonString(h.unit);
      // Range, default and codes are optional: a key is left out when the hint has none, so a
      // reader must test for its presence.
      if (h.HasRange())
        json += ",\"low\":" + ShortestNumber(h.low) + ",\"high\":" + ShortestNumber(h.high) +
                ",\"extent\":" + JsonString(automation::ExtentName(h.extent));
      if (h.HasDefault()) json += ",\"default\":" + ShortestNumber(h.byDefault);
      if (!h.defaultText.empty()) json += ",\"defaultText\":" + JsonString(h.defaultText);
      if (!h.codes.empty()) {
        json += ",\"codes\":[";
        for (size_t k = 0; k < h.codes.size(); ++k) {
          if (k > 0) json += ",";
          json += "{\"first\":" + std::to_string(h.codes[k].first) + ",\"last\":" +
                  std::to_string(h.codes[k].last) + ",\"family\":" + JsonString(h.codes[k].family) + "}";
        }
        json += "]";
      }
      json += "}";
    }
    json += "]}";
  }
  return json + "]}";
}

}  // namespace vorlane::cli::serve
