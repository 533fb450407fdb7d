// The font object behind the word `font`, made from --font SPEC.
#include <cstdio>
#include <string>

#include "client.h"
#include "font_description.h"

namespace vorlane::cli {

namespace {

// Turns a font specification into either a warning on standard error or a font object for the
// operations. Both ways parse it through one helper, so a malformed specification ends in the same
// usage error, exit status 2.
hosts::FontDescription Describe(const std::string& spec) {
  hosts::FontDescription description;
  std::string error;
  if (!hosts::ParseFontDescription(spec, description, error)) UsageError("--font: " + error);
  return description;
}

}  // namespace

void WarnAboutFont(const std::string& spec) {
  if (spec.empty()) return;  // the default face
  const std::string warning = hosts::FontWarning(Describe(spec));
  if (!warning.empty()) std::fprintf(stderr, "vorlane: warning: --font '%s': %s\n", spec.c_str(), warning.c_str());
}

IDispatch* MakeFont(const std::string& spec) {
  const hosts::FontDescription description = Describe(spec);
  IDispatch* font = nullptr;
  const HRESULT hr = hosts::CreateFontObject(description, &font);
  // A success code with a null pointer counts as a failure too, so what is returned is non-null.
  if (FAILED(hr) || font == nullptr) Failure("cannot make the font '" + spec + "': " + DescribeResult(hr));
  return font;
}

}  // namespace vorlane::cli
