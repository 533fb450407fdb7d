// Text conversions of the platform stand-in: the automation side speaks UTF-16
// (OLECHAR), the registry file is UTF-8, and GUIDs travel in their braced
// string form.  (File paths have their own conversion: platform/wide_path.h.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vorlane/automation.h"

namespace vorlane::platform {

// Unpaired surrogates become U+FFFD.  A null pointer is the empty string.
std::string Utf16ToUtf8(const char16_t* text);
// The same for exactly `length` UTF-16 units (a BSTR may hold null characters).
std::string Utf16ToUtf8(const char16_t* text, size_t length);
// Appends one code point in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The value of a hex digit of either case, -1 for any other character.
int HexDigitValue(char c);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex.
std::string GuidToString(REFGUID guid);
// Reads exactly that form (either case of hex digits); false for anything else.
bool ParseGuid(std::string_view text, GUID* guid);

}  // namespace vorlane::platform
