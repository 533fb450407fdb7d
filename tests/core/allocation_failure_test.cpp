// When memory runs out the object keeps what it had and says so.  Each case
// runs in a child process whose address space is capped, so that the large
// allocation fails for real.  The children leave with _Exit: what they hold is
// theirs to drop, and a leak check at exit would only count it.
#include <cstdlib>

#include "address_space_cap.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

TEST(SetSafeArrayDeathTest, GrowingOwnedBufferFailsAndKeepsThePicture) {
  EXPECT_EXIT(
      {
        ComPtr<IVideoTransform> object = NewTransform();
        const Picture previous = RandomPicture(8, 8, 31);
        Load(object.get(), previous);
        std::vector<uint8_t> block(64);
        SAFEARRAY* huge = ClaimedPicture(block, 20000, 20000);
        CapAddressSpace(256u << 20);
        const HRESULT hr = object->SetSafeArray(&huge);
        const bool kept = Fetch(object.get()) == previous &&
                          Impl(object.get()).State().OwnedCapacity == kInitialOwnedCapacity;
        std::_Exit(hr == E_OUTOFMEMORY && kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GetSafeArrayDeathTest, FailsAndLeavesTheVariable) {
  EXPECT_EXIT(
      {
        ComPtr<IVideoTransform> object = NewTransform();
        std::vector<uint8_t> block(64);
        SAFEARRAY* huge = ClaimedPicture(block, 20000, 20000);
        // Bound in place: nothing is copied, so only GetSafeArray needs memory.
        if (object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(huge)) != S_OK) std::_Exit(2);
        ArrayPtr earlier = MakeImageArray(RandomPicture(2, 2, 32));
        SAFEARRAY* variable = earlier.get();
        CapAddressSpace(256u << 20);
        const HRESULT hr = object->GetSafeArray(&variable);
        // The earlier array is still whole and still in the variable.
        const bool untouched = variable == earlier.get() && ReadImageArray(variable) == RandomPicture(2, 2, 32);
        std::_Exit(hr == E_OUTOFMEMORY && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlane::test
