// Making the n-th allocation inside one call fail: a replacement for the
// global operator new that a test program arms around the call.  It also
// counts the blocks not yet deleted, for tests that check that objects leave
// none of their allocations behind.
//
// Include this header in exactly one source file of a test program: it
// defines the program's operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace vorlane::test {

// Blocks from operator new not yet deleted, in the whole program.
inline std::atomic<long> liveBlocks{0};

// Allocations still allowed before one fails; negative while disarmed.
inline thread_local long allowedAllocations = -1;

// Arms the failure: `allowed` more allocations succeed, the next one throws
// std::bad_alloc and disarms.
inline void FailAllocationAfter(long allowed) { allowedAllocations = allowed; }
// Disarms; true when an allocation failed since the last FailAllocationAfter.
inline bool DisarmAllocationFailure() {
  const bool failed = allowedAllocations == -1;
  allowedAllocations = -1;
  return failed;
}

}  // namespace vorlane::test

void* operator new(std::size_t size) {
  long& allowed = vorlane::test::allowedAllocations;
  if (allowed == 0) {
    allowed = -1;
    throw std::bad_alloc();
  }
  if (allowed > 0) --allowed;
  if (void* p = std::malloc(size ? size : 1)) {
    ++vorlane::test::liveBlocks;
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
namespace vorlane::test {
// Out of line: where it is inlined the compiler would take the free() for a
// mismatched delete.
[[gnu::noinline]] inline void FreeBlock(void* p) noexcept {
  if (p != nullptr) --liveBlocks;
  std::free(p);
}
}  // namespace vorlane::test
void operator delete(void* p) noexcept { vorlane::test::FreeBlock(p); }
void operator delete[](void* p) noexcept { vorlane::test::FreeBlock(p); }
void operator delete(void* p, std::size_t) noexcept { vorlane::test::FreeBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { vorlane::test::FreeBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { vorlane::test::FreeBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { vorlane::test::FreeBlock(p); }
