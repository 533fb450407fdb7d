// Length-prefixed strings: where they start, what they hold, how long they say they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vorlane/automation.h"

namespace vorlane::test {
namespace {

bool PointerAligned(BSTR s) { return reinterpret_cast<uintptr_t>(s) % sizeof(void*) == 0; }

TEST(SysAllocString, StringsArePointerAlignedAndTerminated) {
  // Every length from 0 to 17 characters, each allocated a few times so that
  // the blocks fall at different places.
  std::vector<BSTR> strings;
  for (int round = 0; round < 4; ++round) {
    for (size_t n = 0; n <= 17; ++n) {
      std::u16string text;
      for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(u'a' + (i + round) % 26));
      BSTR s = SysAllocString(text.c_str());
      ASSERT_NE(s, nullptr);
      SCOPED_TRACE(testing::Message() << n << " characters");
      EXPECT_TRUE(PointerAligned(s)) << static_cast<void*>(s);
      EXPECT_EQ(SysStringLen(s), n);
      EXPECT_EQ(SysStringByteLen(s), 2 * n);
      EXPECT_EQ(std::u16string(s), text);
      strings.push_back(s);
    }
  }
  for (BSTR s : strings) SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(SysAllocStringLen, EveryFormIsAlignedAndKeepsItsLength) {
  struct Row {
    const char* what;
    BSTR (*make)();
    UINT bytes;
    std::vector<uint8_t> content;  // the bytes, then the terminator
  };
  const Row rows[] = {
      {"with a null inside", [] { return SysAllocStringLen(u"a\0b", 3); }, 6, {'a', 0, 0, 0, 'b', 0, 0, 0}},
      {"zeros", [] { return SysAllocStringLen(nullptr, 2); }, 4, {0, 0, 0, 0, 0, 0}},
      {"empty", [] { return SysAllocStringLen(u"xyz", 0); }, 0, {0, 0}},
      {"odd byte length", [] { return SysAllocStringByteLen("abc", 3); }, 3, {'a', 'b', 'c', 0, 0}},
      {"bytes from nothing", [] { return SysAllocStringByteLen(nullptr, 5); }, 5, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BSTR s = row.make();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(PointerAligned(s));
    EXPECT_EQ(SysStringByteLen(s), row.bytes);
    EXPECT_EQ(SysStringLen(s), row.bytes / 2);
    EXPECT_EQ(std::memcmp(s, row.content.data(), row.content.size()), 0);
    SysFreeString(s);
  }
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  // A length the 32-bit prefix cannot hold is refused, not wrapped.
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
}  // namespace vorlane::test
