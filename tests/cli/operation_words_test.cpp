// The operation words and font descriptions of the shared tables
// (tests/support/operation_words.txt and font_words.txt), which the Python
// package's tests read too: each line's words give the arguments (or the
// font) the table states, read as the command line reads them, and the
// refused operations make the tool stop with the table's message.
#include <fstream>
#include <string>
#include <vector>

#include "font_description.h"
#include "operation_words.h"
#include "result_names.h"
#include "tool.h"
#include "vorlane/members.h"

namespace vorlane::test {
namespace {

// One table line, split at its first tab. `expected` holds either the arguments or font in the
// table's notation, or "error: " followed by a message; the tests tell the two apart by that
// prefix. `line` counts from 1 and is used in failure messages.
struct WordsCase {
  int line = 0;
  std::string words, expected;
};

// Reads a shared table in file order, leaving out empty lines and those starting with '#'. A line
// with no tab records a failure but reading goes on: npos + 1 wraps to 0, so both halves are then
// the whole line.
std::vector<WordsCase> Cases(const char* file = "operation_words.txt") {
  std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/tests/support/" + file);
  // A table that did not open would give an empty list, and the loops over it would pass without
  // checking anything. It is EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(in.good());
  std::vector<WordsCase> cases;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before the skip, so the number matches the line in the table file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << number;
    cases.push_back({number, line.substr(0, tab), line.substr(tab + 1)});
  }
  return cases;
}

// A case is one line with a tab in it, so line ends and tabs inside a text are compared in escaped
// form. The backslash is doubled to keep a real line end (\n) distinct from a typed backslash and
// n (\\n).
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out.push_back(c);
  }
  return out;
}

hosts::Slot SlotOf(automation::ParamRole role) {
  switch (role) {
    case automation::ParamRole::Text: return hosts::Slot::Text;
    case automation::ParamRole::Font: return hosts::Slot::Font;
    case automation::ParamRole::Picture: return hosts::Slot::Picture;
    default: return hosts::Slot::Value;
  }
}

// The prefix makes the kind part of the comparison: the text 12 gives s:12 and the integer 12
// gives i:12, so a word read as the wrong kind fails the test.
std::string Notation(const hosts::Argument& a) {
  switch (a.kind) {
    case hosts::Argument::Kind::String: return "s:" + Escaped(a.text);
    case hosts::Argument::Kind::Integer: return "i:" + std::to_string(a.integer);
    case hosts::Argument::Kind::Bool: return a.integer ? "b:true" : "b:false";
    case hosts::Argument::Kind::Progress: return "@";
    case hosts::Argument::Kind::Font: return "font";
    case hosts::Argument::Kind::NoFont: return "nofont";
    case hosts::Argument::Kind::Image: return "image";
  }
  return "?";
}

// Finds an operation whatever the case of its name, or nullptr. The sizes are compared first
// because std::equal reads as many characters of m.name as `name` has.
const automation::Member* Operation(const std::string& name) {
  for (const automation::Member& m : automation::kMembers)
    if (automation::IsOperation(m) && m.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), m.name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                               std::tolower(static_cast<unsigned char>(b)); }))
      return &m;
  return nullptr;
}

TEST(OperationWords, WordsGiveTheTablesArguments) {
  for (const WordsCase& c : Cases()) {
    if (c.expected.rfind("error: ", 0) == 0) continue;
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.words);
    std::vector<hosts::Word> words;
    std::string error;
    ASSERT_TRUE(hosts::SplitWords(c.words, words, error)) << error;
    ASSERT_FALSE(words.empty());
    const automation::Member* m = Operation(words[0].text);
    ASSERT_NE(m, nullptr);
    // words[0] is the operation's name. The counts must agree before the loop below, which reads
    // words[i + 1] for each parameter.
    ASSERT_EQ(words.size() - 1, m->paramCount);
    // Starts from the member's own spelling, so the table states that one even where its words use
    // another case.
    std::string got(m->name);
    for (size_t i = 0; i < m->paramCount; ++i) {
      hosts::Argument argument;
      ASSERT_TRUE(hosts::ReadWord(words[i + 1], SlotOf(m->params[i].hint.role), argument));
      got.push_back(' ');
      got += Notation(argument);
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(OperationWords, RefusedWordsStopTheToolWithTheTablesMessage) {
  TempDir dir;
  for (const WordsCase& c : Cases()) {
    if (c.expected.rfind("error: ", 0) != 0) continue;
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.words);
    // The line goes in as a single argument, so the tool does the splitting itself.
    const ToolResult r = RunTool({"apply", "testcard:8x8", dir / "out.png", c.words});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.expected.substr(7)), std::string::npos) << r.err;
  }
}

// The font descriptions of the shared table, as --font and the video
// plugins read them.
TEST(FontWords, DescriptionsGiveTheTablesFonts) {
  for (const WordsCase& c : Cases("font_words.txt")) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.words);
    hosts::FontDescription font;
    std::string error;
    const bool read = hosts::ParseFontDescription(c.words, font, error);
    if (c.expected.rfind("error: ", 0) == 0) {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.expected.substr(7)), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    char points[32];
    // %g drops trailing zeros: 12.0 becomes 12 and 10.5 stays 10.5.
    std::snprintf(points, sizeof points, "%g", font.points);
    std::string got = font.face + "|" + points + "|";
    // The order here is the order the table must use: a bold underlined face at 12 points gives
    // "Face|12|bold underline", and one without styles ends at the second bar.
    const std::pair<bool, const char*> styles[] = {
        {font.bold, "bold"}, {font.italic, "italic"}, {font.underline, "underline"}, {font.strikethrough, "strikethrough"}};
    bool first = true;
    for (const auto& [on, word] : styles)
      if (on) {
        if (!first) got.push_back(' ');
        got += word;
        first = false;
      }
    EXPECT_EQ(got, c.expected);
  }
}

// The status codes the hosts name: exactly those of the shared list.
TEST(ResultNames, TheHostsNameTheListedCodes) {
  std::ifstream in(std::string(VORLANE_SOURCE_DIR) + "/tests/support/result_names.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') listed.push_back(line);
  std::vector<std::string> named;
  for (const hosts::ResultName& n : hosts::ResultNames()) {
    char hex[16];
    // HRESULT is signed and %X takes an unsigned value, hence the cast. The trailing space
    // separates the code from its name, as in the list.
    std::snprintf(hex, sizeof hex, "0x%08X ", static_cast<uint32_t>(n.hr));
    named.push_back(hex + std::string(n.name));
  }
  // Compares whole vectors, so the order counts as well as the codes and names.
  EXPECT_EQ(named, listed);
  EXPECT_EQ(hosts::DescribeResult(DISP_E_TYPEMISMATCH), "0x80020005 (type mismatch)");
  // A code without a name is given as its digits alone.
  EXPECT_EQ(hosts::DescribeResult(static_cast<HRESULT>(0x80001234u)), "0x80001234");
}

}  // namespace
}  // namespace vorlane::test
