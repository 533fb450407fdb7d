// UTF-8 to UTF-16 for the strings a host hands to the component.
#pragma once

#include <string>
#include <string_view>

namespace vorlane::hosts {

// Invalid sequences, overlong forms and encoded surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vorlane::hosts
