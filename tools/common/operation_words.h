// The words of an operation, "Name arg ...", as every host reads them
// (docs/operations.md states the grammar): how a text splits into words, and
// what each word hands over for a parameter of a given kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::hosts {

// One word as written; a quoted word is always a string.
struct Word {
  std::string text;
  bool quoted = false;
};

// Splits "Name arg ...": white space separates words, '...' and "..." group
// them, and a backslash, also inside quotes, escapes the next character (\n
// is a line break, \t a tab).  False, with `error` set, on an unclosed quote.
bool SplitWords(const std::string& text, std::vector<Word>& words, std::string& error);

// What a parameter takes, as far as the words are concerned.
enum class Slot : uint8_t {
  Value,    // a number, a flag or a code
  Text,     // a string: every word goes as it stands
  Font,     // a font object: `font` or `-`
  Picture,  // a picture: `image`
};

// What one word hands over.
struct Argument {
  enum class Kind : uint8_t {
    String,    // `text`, for the component's own conversion
    Integer,   // a 0x... word: its 32 bits (0xFFFFFFFF is -1)
    Bool,      // true / false, any case: `integer` is 1 or 0
    Progress,  // @: the frame's progress
    Font,      // `font`: the host's font
    NoFont,    // `-` in a font's place: no font object
    Image,     // `image`: the host's picture
  };
  Kind kind = Kind::String;
  std::string text;
  int32_t integer = 0;
};

// The argument `word` gives a parameter of `slot`; false when a 0x... word
// has more than 32 bits.
bool ReadWord(const Word& word, Slot slot, Argument& argument);

}  // namespace vorlane::hosts
