// The font object behind the word `font`, made from --font SPEC.
#include <string>

#include "client.h"
#include "font_description.h"

namespace vorlane::cli {

IDispatch* MakeFont(const std::string& spec) {
  std::vector<std::string> words;
  for (Token& w : SplitWords(spec)) words.push_back(std::move(w.text));
  hosts::FontDescription description;
  std::string error;
  if (!hosts::ParseFontWords(std::move(words), description, error)) UsageError("--font: " + error);
  IDispatch* font = nullptr;
  const HRESULT hr = hosts::CreateFontObject(description, &font);
  if (FAILED(hr) || font == nullptr) Failure("cannot make the font '" + spec + "': " + DescribeHresult(hr));
  return font;
}

}  // namespace vorlane::cli
