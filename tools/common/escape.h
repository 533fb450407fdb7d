// The escapes a host's text may carry: a backslash takes the next character
// as it stands, except that \n is a line break and \t a tab.  The command
// line reads its words so, and the video plugins their text parameters (a
// host's parameter string seldom carries a line break of its own).
#pragma once

#include <string>
#include <string_view>

namespace vorlane::hosts {

// What the character after a backslash stands for.
constexpr char EscapedCharacter(char next) { return next == 'n' ? '\n' : next == 't' ? '\t' : next; }

// The text with its escapes read; a backslash at the end stays.
inline std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) out.push_back(EscapedCharacter(text[++i]));
    else out.push_back(text[i]);
  }
  return out;
}

}  // namespace vorlane::hosts
