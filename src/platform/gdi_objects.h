// What the font handles and screen contexts of font.h point at, and the
// UTF-16 to UTF-8 conversion that font names and drawn texts share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/strings.h"
#include "vorlane/font.h"

// A font handle: the logical description of the font object that owns it.
struct FontHandleData {
  uint32_t signature;
  LOGFONTA logfont;
};

// A screen context: its resolution and the font it draws with by default.
struct ScreenContextData {
  uint32_t signature;
  int32_t dotsPerInch;
  LOGFONTA defaultFont;
};

namespace vorlane {

constexpr uint32_t kFontHandleSignature = 0x544E4F46u;     // "FONT"
constexpr uint32_t kScreenContextSignature = 0x4E524353u;  // "SCRN"
constexpr int32_t kScreenDotsPerInch = 96;
// Face of the default font; fontconfig resolves it to an installed face.
constexpr const char* kDefaultFace = "Sans";
// Cell height in pixels of the screen context's default font.
constexpr LONG kDefaultCellHeight = 16;

// The screen context's default font.
LOGFONTA DefaultLogFont();
// The default font of a screen context made by GetDC; false for anything else.
bool ScreenDefaultFont(HDC context, LOGFONTA* logfont);

using platform::Utf16ToUtf8;
// Copies a face name into a LOGFONTA face field: at most 31 bytes, cut at a
// character boundary, null-terminated.
void SetFaceName(LOGFONTA* logfont, const std::string& face);

}  // namespace vorlane
