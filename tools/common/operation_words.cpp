/*
 * Splits an operation's text into words and decides what kind of argument each one gives.
 * SplitWords notes whether any part of a word was quoted, and ReadWord then keeps such a word as a
 * string: a bare @ is the progress, '@' in quotes is text. Decimal numbers are not converted here
 * and stay strings.
 */
#include "operation_words.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "escape.h"

namespace vorlane::hosts {

bool SplitWords(const std::string& text, std::vector<Word>& words, std::string& error) {
  words.clear();
  Word word;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Tested before the quotes, so an escaped quote inside a quoted part is added to the word and
    // does not close it.
    if (c == '\\' && i + 1 < text.size()) {
      word.text.push_back(EscapedCharacter(text[++i]));
      inWord = true;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
      else word.text.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      word.quoted = true;
      // Set at the opening quote, so that '' gives an empty word instead of none.
      inWord = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(std::move(word));
      word = Word();
      inWord = false;
    } else {
      word.text.push_back(c);
      inWord = true;
    }
  }
  if (quote != 0) {
    error = "unclosed quote in \"" + text + "\"";
    return false;
  }
  if (inWord) words.push_back(std::move(word));
  return true;
}

namespace {

bool IsHexWord(const std::string& text) {
  return text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
         text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool ReadWord(const Word& word, Slot slot, Argument& argument) {
  argument = Argument{Argument::Kind::String, word.text, 0};
  if (slot == Slot::Text || word.quoted) return true;
  const std::string& text = word.text;
  if (text == "@") {
    argument.kind = Argument::Kind::Progress;
  } else if (slot == Slot::Font && text == "font") {
    argument.kind = Argument::Kind::Font;
  } else if (slot == Slot::Font && text == "-") {
    argument.kind = Argument::Kind::NoFont;
  } else if (slot == Slot::Picture && text == "image") {
    argument.kind = Argument::Kind::Image;
  } else if (IsHexWord(text)) {
    std::string digits = text.substr(2);
    // For zeros alone the search finds nothing and the minimum keeps the last digit: "0000"
    // becomes "0", and "000000001" becomes "1". Only then does the length show whether the value
    // fits in 32 bits.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));  // leading zeros
    if (digits.size() > 8) return false;
    argument.kind = Argument::Kind::Integer;
    argument.integer = static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)));
  } else if (Lower(text) == "true" || Lower(text) == "false") {
    argument.kind = Argument::Kind::Bool;
    argument.integer = Lower(text) == "true" ? 1 : 0;
  }
  return true;
}

}  // namespace vorlane::hosts
