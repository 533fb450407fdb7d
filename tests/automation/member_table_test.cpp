// The hints of the member table agree with themselves: every default lies in
// its range, a code parameter's default is one of its codes and its runs are
// ascending and disjoint, every operation has an example call with one word
// per parameter, and roles stand where the interface puts them.
#include <string>
#include <vector>

#include "vorlane/members.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using automation::IsOperation;
using automation::kMembers;
using automation::Member;
using automation::Param;
using automation::ParamRole;

// The words of an example: blanks separate, single quotes group.
std::vector<std::string> ExampleWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

bool IsCode(const Param& p, double value) {
  for (const auto& run : p.hint.codes)
    if (value >= run.first && value <= run.last) return true;
  return false;
}

TEST(MemberTable, DefaultsLieInTheirRangesAndCodesAreOrdered) {
  for (const Member& m : kMembers) {
    for (size_t i = 0; i < m.paramCount; ++i) {
      const Param& p = m.params[i];
      SCOPED_TRACE(std::string(m.name) + " " + std::string(p.name));
      if (p.hint.HasRange() && p.hint.HasDefault()) {
        EXPECT_GE(p.hint.byDefault, p.hint.low);
        EXPECT_LE(p.hint.byDefault, p.hint.high);
      }
      if (p.hint.role == ParamRole::Code) {
        ASSERT_FALSE(p.hint.codes.empty());
        EXPECT_TRUE(IsCode(p, p.hint.byDefault));
        for (size_t r = 0; r < p.hint.codes.size(); ++r) {
          EXPECT_LE(p.hint.codes[r].first, p.hint.codes[r].last);
          EXPECT_FALSE(p.hint.codes[r].family.empty());
          if (r > 0) {
            EXPECT_LT(p.hint.codes[r - 1].last, p.hint.codes[r].first);
          }
        }
      } else {
        EXPECT_TRUE(p.hint.codes.empty());
      }
      EXPECT_EQ(p.hint.role == ParamRole::Completeness, i == 0 && IsOperation(m));
      if (p.hint.role == ParamRole::Text || p.hint.role == ParamRole::Font) {
        EXPECT_FALSE(p.hint.defaultText.empty());
      }
      if (p.type == automation::ParamType::Double || p.type == automation::ParamType::Long) {
        EXPECT_TRUE(p.hint.HasRange());
        EXPECT_TRUE(p.hint.HasDefault());
      }
    }
  }
}

TEST(MemberTable, EveryOperationHasAnExampleWithAWordPerParameter) {
  size_t operations = 0;
  for (const Member& m : kMembers) {
    SCOPED_TRACE(std::string(m.name));
    if (!IsOperation(m)) {
      EXPECT_TRUE(m.example.empty());
      continue;
    }
    ++operations;
    const std::vector<std::string> words = ExampleWords(m.example);
    ASSERT_EQ(words.size(), m.paramCount);
    for (size_t i = 0; i < m.paramCount; ++i) {
      const Param& p = m.params[i];
      if (p.hint.role == ParamRole::Code) {
        EXPECT_TRUE(IsCode(p, std::stod(words[i])));
      }
      if (p.hint.role == ParamRole::Font) {
        EXPECT_EQ(words[i], "font");
      }
      if (p.hint.role == ParamRole::Picture) {
        EXPECT_EQ(words[i], "image");
      }
    }
  }
  EXPECT_EQ(operations, 44u);
}

}  // namespace
}  // namespace vorlane::test
