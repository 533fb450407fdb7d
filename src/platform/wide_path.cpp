#include "platform/wide_path.h"

#include "platform/strings.h"

namespace vorlane::platform {

namespace {

constexpr OLECHAR kEscapeBase = 0xDC00;  // lone surrogates U+DC80..U+DCFF carry raw bytes

}  // namespace

std::u16string PathToWide(const std::string& path) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(path.data());
  const size_t n = path.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = s[i];
    uint32_t cp = 0;
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) { cp = lead; length = 1; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1Fu; length = 2; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0Fu; length = 3; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07u; length = 4; minimum = 0x10000; }
    bool valid = length != 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    valid = valid && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!valid) {
      out.push_back(static_cast<OLECHAR>(kEscapeBase + lead));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<OLECHAR>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<OLECHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<OLECHAR>(cp));
    }
    i += length;
  }
  return out;
}

std::string WideToPath(const OLECHAR* wide) {
  std::string out;
  for (size_t i = 0; wide[i] != 0; ++i) {
    uint32_t cp = wide[i];
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
      ++i;
    }
    platform::AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace vorlane::platform
