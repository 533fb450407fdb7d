// Length-prefixed UTF-16 strings.  The block holds 4 unused bytes, a 32-bit
// byte length, the characters and a null character; the BSTR points at the
// first character, which the unused bytes put on a pointer-aligned address as
// the platform's strings are.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vorlane/automation.h"

namespace {

constexpr size_t kLength = sizeof(uint32_t);
constexpr size_t kHeader = 2 * kLength;  // unused bytes, then the length
static_assert(kHeader % alignof(void*) == 0 && alignof(std::max_align_t) % alignof(void*) == 0,
              "a block from malloc puts the characters on a pointer-aligned address");

BSTR AllocateBytes(const void* source, size_t byteLength) {
  // The length prefix is 32-bit; refuse what it cannot describe.
  if (byteLength > std::numeric_limits<uint32_t>::max() - kLength - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + byteLength + sizeof(OLECHAR) + 1));
  if (block == nullptr) return nullptr;
  unsigned char* text = block + kHeader;
  const uint32_t length = static_cast<uint32_t>(byteLength);
  std::memset(block, 0, kHeader - kLength);
  std::memcpy(text - kLength, &length, kLength);
  if (source != nullptr) std::memcpy(text, source, byteLength);
  else std::memset(text, 0, byteLength);
  // A null character after the text, and one spare byte so that odd byte lengths
  // stay terminated too.
  std::memset(text + byteLength, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(text);
}

unsigned char* BlockOf(BSTR s) { return reinterpret_cast<unsigned char*>(s) - kHeader; }

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  size_t n = 0;
  while (psz[n] != 0) ++n;
  return AllocateBytes(psz, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  return AllocateBytes(strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) { return AllocateBytes(psz, len); }

void SysFreeString(BSTR bstrString) {
  if (bstrString != nullptr) std::free(BlockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  uint32_t length;
  std::memcpy(&length, reinterpret_cast<unsigned char*>(bstr) - kLength, kLength);
  return length;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

}  // extern "C"
