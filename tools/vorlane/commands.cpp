// apply, animate, list and register; stream and gallery have files of their own.
#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "progress.h"
#include "testcard.h"

#include "vorlane/members.h"
#include "vorlane/registry.h"

namespace vorlane::cli {

Image ReadInput(const std::string& in, const CommandLine& line) {
  Image image = IsTestCard(in) ? MakeTestCard(in) : ReadPicture(in);
  if (!line.mask.empty()) ReadMask(line.mask, image);
  return image;
}

FramePattern::FramePattern(const std::string& pattern) : pattern_(pattern) {
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && j - i <= 2) ++j;
    if (j >= pattern.size() || pattern[j] != 'd')
      UsageError("'" + pattern + "': the frame number is written %d or %0Nd (N up to 99)");
    spec_ = pattern.substr(i, j - i + 1);
    start_ = i;
    end_ = j + 1;
    ++conversions;
    i = j;
  }
  if (conversions != 1)
    UsageError("'" + pattern + "' must hold one frame number, e.g. out_%03d.png");
}

std::string FramePattern::Name(int64_t frame) const {
  char number[128];
  std::snprintf(number, sizeof number, (spec_.substr(0, spec_.size() - 1) + "lld").c_str(),
                static_cast<long long>(frame));
  return Unescape(pattern_.substr(0, start_)) + number + Unescape(pattern_.substr(end_));
}

std::string FramePattern::Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

double FrameProgress(int64_t frame, int64_t frames) {
  return frames <= 1 ? 1.0 : static_cast<double>(frame) / static_cast<double>(frames - 1);
}

namespace {

// The Type codes of a member's parameter i, empty when it takes none.
// A Type code written as a whole number (decimal or 0x...) that is none of
// the member's codes runs and changes nothing, as any other call that
// finds nothing to do; it is named once, before any frame.
void WarnAboutCodes(const std::vector<OperationCall>& calls) {
  for (const OperationCall& call : calls) {
    if (call.member == nullptr) continue;
    for (size_t i = 0; i < call.args.size() && i < call.member->params.size(); ++i) {
      const std::vector<CodeRun>& codes = call.member->params[i].codes;
      const Token& token = call.args[i];
      if (codes.empty() || token.quoted) continue;
      char* end = nullptr;
      errno = 0;
      const long long code = std::strtoll(token.text.c_str(), &end, 0);
      if (token.text.empty() || *end != '\0' || errno != 0) continue;
      std::string valid;
      bool known = false;
      for (const CodeRun& r : codes) {
        known = known || (code >= r.first && code <= r.last);
        if (!valid.empty()) valid += ", ";
        valid += std::to_string(r.first);
        if (r.last != r.first) {
          valid += '-';
          valid += std::to_string(r.last);
        }
      }
      if (!known)
        std::fprintf(stderr, "vorlane: warning: %s: %s %s is none of its codes (%s; vorlane list %s shows them)\n",
                     call.name.c_str(), call.member->params[i].name.c_str(),
                     token.text.c_str(), valid.c_str(), call.name.c_str());
    }
  }
}

}  // namespace

void PrepareJob(const CommandLine& line, const std::vector<std::string>& operations,
                bool progressAllowed, Transform& probe, Job& job) {
  job.resources.fontSpec = line.font;
  job.catalog.Load(probe.dispatch());
  job.calls = PrepareOperations(operations, probe.dispatch(), job.catalog);
  bool image = false, font = false;
  for (const OperationCall& call : job.calls) {
    if (call.UsesProgress() && !progressAllowed)
      UsageError(call.name + ": @ stands for the frame's progress; it needs animate, or stream with --frames");
    image = image || call.UsesImage();
    font = font || call.UsesFont();
  }
  if (font) {
    MakeFont(line.font)->Release();  // a bad --font is reported before any frame
    WarnAboutFont(line.font);
  }
  WarnAboutCodes(job.calls);
  if (image && line.image.empty()) UsageError("'image' in an operation needs --image FILE");
  if (!line.image.empty()) {
    job.overlay = IsTestCard(line.image) ? MakeTestCard(line.image) : ReadPicture(line.image);
    job.resources.overlay = &job.overlay;
  }
}

std::string OperationSummary(const Catalog& catalog) {
  std::string text;
  for (const Member& m : catalog.members()) {
    if (!m.IsOperation()) continue;
    std::string usage = "  " + m.Usage();
    if (usage.size() < 64) usage.resize(64, ' ');
    else usage += "\n" + std::string(64, ' ');
    text += usage + m.help + "\n";
  }
  return text;
}

int Apply(const CommandLine& line) {
  if (line.positional.size() < 2) UsageError("apply needs IN and OUT (see vorlane apply --help)");
  const std::string& in = line.positional[0];
  const std::string& out = line.positional[1];
  OutputFormat(out);
  if (!line.maskOut.empty()) CheckMaskOutput(line.maskOut);

  Job job;
  Transform transform(job.resources);
  PrepareJob(line, {line.positional.begin() + 2, line.positional.end()}, false, transform, job);
  Image image = ReadInput(in, line);
  transform.SetUseMask(line.useMask);
  transform.SetThreads(line.threads);
  transform.Bind(image);
  transform.CallAll(job.calls, 1.0);
  OutputFiles files;
  WritePicture(files, out, image);
  if (!line.maskOut.empty()) WriteMask(files, line.maskOut, image);
  files.Commit();
  return 0;
}

int Animate(const CommandLine& line) {
  if (line.positional.size() < 2) UsageError("animate needs IN and OUT_PATTERN (see vorlane animate --help)");
  if (line.frames < 1) UsageError("animate needs --frames N");
  const std::string& in = line.positional[0];
  const FramePattern pattern(line.positional[1]);
  OutputFormat(pattern.Name(0));
  std::unique_ptr<FramePattern> maskPattern;
  if (!line.maskOut.empty()) {
    maskPattern = std::make_unique<FramePattern>(line.maskOut);
    CheckMaskOutput(maskPattern->Name(0));
  }

  Job job;
  Transform transform(job.resources);
  PrepareJob(line, {line.positional.begin() + 2, line.positional.end()}, true, transform, job);
  const Image input = ReadInput(in, line);
  Image frame(input.width(), input.height());
  transform.SetUseMask(line.useMask);
  transform.SetThreads(line.threads);
  transform.Bind(frame);
  Progress progress(line.frames);
  for (int64_t i = 0; i < line.frames; ++i) {
    std::memcpy(frame.bytes(), input.bytes(), input.byteSize());
    transform.CallAll(job.calls, FrameProgress(i, line.frames));
    OutputFiles files;
    WritePicture(files, pattern.Name(i), frame);
    if (maskPattern) WriteMask(files, maskPattern->Name(i), frame);
    files.Commit();
    progress.Update(i + 1);
  }
  return 0;
}

int List(const CommandLine& line) {
  if (line.positional.size() > 1) UsageError("list takes at most one name");
  CallResources resources;
  Transform probe(resources);
  Catalog catalog;
  if (!catalog.Load(probe.dispatch())) Failure(catalog.error());
  bool found = false;
  for (const Member& m : catalog.members()) {
    if (!line.positional.empty() && !(catalog.Find(line.positional[0]) &&
                                      catalog.Find(line.positional[0])->name == m.name))
      continue;
    found = true;
    std::string kind = m.kind == "method" ? "" : " [" + m.kind + "]";
    std::printf("%5d  %s%s\n", m.dispid, m.Signature().c_str(), kind.c_str());
    std::printf("       %s\n", m.help.c_str());
    if (line.positional.empty()) continue;
    // The one member asked for: what each parameter takes, and an example.
    for (const Parameter& p : m.params) {
      std::printf("       %-13s %s\n", p.name.c_str(), p.Describe().c_str());
      for (const CodeRun& run : p.codes) {
        const std::string codes = run.first == run.last ? std::to_string(run.first)
                                                        : std::to_string(run.first) + "-" + std::to_string(run.last);
        std::printf("         %-12s%s\n", codes.c_str(), run.family.c_str());
      }
    }
    if (!m.example.empty())
      std::printf("       Example: \"%s %s\" (on a picture of %dx%d)\n", m.name.c_str(), m.example.c_str(),
                  automation::kExampleWidth, automation::kExampleHeight);
  }
  if (found && line.positional.empty())
    std::printf("\nvorlane list NAME shows what each argument of NAME takes: range, unit, default, codes.\n");
  if (!found) {
    const std::string nearest = catalog.Nearest(line.positional[0]);
    UsageError("no member named '" + line.positional[0] + "'" +
               (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
  }
  return 0;
}

int Register(const CommandLine& line) {
  if (!line.positional.empty()) UsageError("register takes no arguments");
  const HRESULT hr = line.unregister ? DllUnregisterServer() : DllRegisterServer();
  char where[1024] = "";
  RegistryDescribeProblem(where, sizeof where);
  if (FAILED(hr))
    Failure(std::string(line.unregister ? "unregistration" : "registration") +
            " failed: " + DescribeResult(hr) + " (registry " + where + ")");
  std::printf("%s (registry %s)\n",
              line.unregister ? "Vorlane.VideoTransform is no longer registered"
                              : "registered Vorlane.VideoTransform",
              where);
  return 0;
}

}  // namespace vorlane::cli
