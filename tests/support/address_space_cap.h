// Making a large allocation fail for real: run the case in a child process
// (a death test) and cap its address space first.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdint>
#include <vector>

#include "vorlane/automation.h"

namespace vorlane::test {

// Caps the address space at what the process uses now plus `headroom` bytes.
inline void CapAddressSpace(size_t headroom) {
  size_t used = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) used = pages * 4096;
    std::fclose(f);
  }
  rlimit limit{used + headroom, used + headroom};
  setrlimit(RLIMIT_AS, &limit);
}

// A descriptor claiming a `width` x `height` picture over `block`, for binding
// with SetSafeArrayPtr where the operation must fail before it reads the
// picture.  Destroy with SafeArrayDestroyDescriptor.
inline SAFEARRAY* ClaimedPicture(std::vector<uint8_t>& block, ULONG width, ULONG height) {
  SAFEARRAY* array = nullptr;
  SafeArrayAllocDescriptorEx(VT_UI1, 3, &array);
  array->rgsabound[2] = {4, 0};
  array->rgsabound[1] = {width, 0};
  array->rgsabound[0] = {height, 0};
  array->pvData = block.data();
  return array;
}

}  // namespace vorlane::test
