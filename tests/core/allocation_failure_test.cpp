// When memory runs out the object keeps what it had and says so.  Each case
// runs in a child process whose address space is capped, so that the large
// allocation fails for real.
#include <sys/resource.h>

#include <cstdlib>

#include "vorlane_test.h"

namespace vorlane::test {
namespace {

// Caps the address space at what the process uses now plus `headroom` bytes.
void CapAddressSpace(size_t headroom) {
  size_t used = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) used = pages * 4096;
    std::fclose(f);
  }
  rlimit limit{used + headroom, used + headroom};
  setrlimit(RLIMIT_AS, &limit);
}

// A descriptor claiming a 20000 x 20000 picture (1.6 GB) over a small block:
// it is never read, because the buffer it would need cannot be had.
SAFEARRAY* HugeClaim(std::vector<uint8_t>& block) {
  SAFEARRAY* array = nullptr;
  SafeArrayAllocDescriptorEx(VT_UI1, 3, &array);
  array->rgsabound[2] = {4, 0};
  array->rgsabound[1] = {20000, 0};
  array->rgsabound[0] = {20000, 0};
  array->pvData = block.data();
  return array;
}

TEST(AllocationFailureDeathTest, GrowingOwnedBufferFailsAndKeepsThePicture) {
  EXPECT_EXIT(
      {
        ComPtr<IVideoTransform> object = NewTransform();
        const Picture previous = RandomPicture(8, 8, 31);
        Load(object.get(), previous);
        std::vector<uint8_t> block(64);
        SAFEARRAY* huge = HugeClaim(block);
        CapAddressSpace(256u << 20);
        const HRESULT hr = object->SetSafeArray(&huge);
        const bool kept = Fetch(object.get()) == previous &&
                          Impl(object.get()).State().OwnedCapacity == kInitialOwnedCapacity;
        std::exit(hr == E_OUTOFMEMORY && kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AllocationFailureDeathTest, GetSafeArrayFailsAndLeavesTheVariable) {
  EXPECT_EXIT(
      {
        ComPtr<IVideoTransform> object = NewTransform();
        std::vector<uint8_t> block(64);
        SAFEARRAY* huge = HugeClaim(block);
        // Bound in place: nothing is copied, so only GetSafeArray needs memory.
        if (object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(huge)) != S_OK) std::exit(2);
        ArrayPtr earlier = MakeImageArray(RandomPicture(2, 2, 32));
        SAFEARRAY* variable = earlier.get();
        CapAddressSpace(256u << 20);
        const HRESULT hr = object->GetSafeArray(&variable);
        // The earlier array is still whole and still in the variable.
        const bool untouched = variable == earlier.get() && ReadImageArray(variable) == RandomPicture(2, 2, 32);
        std::exit(hr == E_OUTOFMEMORY && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlane::test
