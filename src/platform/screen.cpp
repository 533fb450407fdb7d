// The screen context: 96 dots per inch and a default font.  There are no
// windows, so only the screen (hWnd == nullptr) has a context.
#include <cstring>
#include <new>

#include "platform/gdi_objects.h"

namespace vorlane {

LOGFONTA DefaultLogFont() {
  LOGFONTA logfont;
  std::memset(&logfont, 0, sizeof logfont);
  logfont.lfHeight = kDefaultCellHeight;
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = DEFAULT_CHARSET;
  SetFaceName(&logfont, kDefaultFace);
  return logfont;
}

bool ScreenDefaultFont(HDC context, LOGFONTA* logfont) {
  if (context == nullptr || context->signature != kScreenContextSignature) return false;
  *logfont = context->defaultFont;
  return true;
}

void SetFaceName(LOGFONTA* logfont, const std::string& face) {
  size_t n = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
  // Never cut a multi-byte character in half.
  while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
  std::memset(logfont->lfFaceName, 0, LF_FACESIZE);
  std::memcpy(logfont->lfFaceName, face.data(), n);
}

}  // namespace vorlane

extern "C" {

HDC GetDC(HWND hWnd) {
  if (hWnd != nullptr) return nullptr;
  auto* context = new (std::nothrow) ScreenContextData;
  if (context == nullptr) return nullptr;
  context->signature = vorlane::kScreenContextSignature;
  context->dotsPerInch = vorlane::kScreenDotsPerInch;
  context->defaultFont = vorlane::DefaultLogFont();
  return context;
}

int ReleaseDC(HWND, HDC hDC) {
  if (hDC == nullptr || hDC->signature != vorlane::kScreenContextSignature) return 0;
  hDC->signature = 0;
  delete hDC;
  return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (hdc == nullptr || hdc->signature != vorlane::kScreenContextSignature) return 0;
  if (index == LOGPIXELSX || index == LOGPIXELSY) return hdc->dotsPerInch;
  return 0;
}

}  // extern "C"
