// UTF-8 to UTF-16 for the strings a host hands to the component, and back
// for those it reads from it.
#pragma once

#include <string>
#include <string_view>

namespace vorlane::hosts {

// Invalid sequences, overlong forms and encoded surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);

}  // namespace vorlane::hosts
