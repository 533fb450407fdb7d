// Working buffers that cannot be had: the effect returns E_OUTOFMEMORY and the
// picture is exactly as it was.  This test program replaces the global
// operator new so that the n-th allocation inside one call fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "vorlane_test.h"

namespace {

// Allocations left before the one that fails; negative while not armed.
thread_local long allocationsBeforeFailure = -1;

void* Allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorlane::test {
namespace {

TEST(EffectOutOfMemory, EveryFailedAllocationLeavesThePictureUnchanged) {
  using Call = std::function<HRESULT(IVideoTransform*)>;
  const std::pair<const char*, Call> effects[] = {
      {"EffectBlur", [](IVideoTransform* o) { return o->EffectBlur(1, 50); }},
      {"EffectSharpen", [](IVideoTransform* o) { return o->EffectSharpen(1, 50); }},
      {"EffectGaussianBlur", [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 3); }},
      {"EffectMotionBlur along rows", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 10, 20); }},
      {"EffectMotionBlur along columns", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 80, 20); }},
      {"EffectEmboss", [](IVideoTransform* o) { return o->EffectEmboss(1, 45, 3, 50); }},
      {"EffectMinimal", [](IVideoTransform* o) { return o->EffectMinimal(1, 2); }},
      {"EffectMaximal", [](IVideoTransform* o) { return o->EffectMaximal(1, 2); }},
      {"EffectMosaic", [](IVideoTransform* o) { return o->EffectMosaic(1, 4, VARIANT_FALSE); }},
      {"EffectDiffuse",
       [](IVideoTransform* o) {
         Impl(o).SetTickSource([]() -> uint32_t { return 99; });  // the same draws every time
         return o->EffectDiffuse(1, 3);
       }},
  };
  const Picture input = RandomPictureWithMask(17, 12, 3, 0.3);
  for (const auto& [name, call] : effects) {
    for (bool useMask : {false, true}) {
      const Picture normal = test::Run(input, call, S_OK, useMask);
      for (long failAt = 0;; ++failAt) {
        ComPtr<IVideoTransform> object = NewTransform();
        Load(object.get(), input);
        object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
        allocationsBeforeFailure = failAt;
        const HRESULT hr = call(object.get());
        const bool failed = allocationsBeforeFailure == -1;
        allocationsBeforeFailure = -1;
        const Picture out = Fetch(object.get());
        if (!failed) {
          EXPECT_EQ(hr, S_OK) << name;
          EXPECT_EQ(FirstDifference(out, normal), "") << name;
          break;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " allocation " << failAt;
        EXPECT_EQ(FirstDifference(out, input), "") << name << " allocation " << failAt;
        EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
      }
    }
  }
}

// An object that already holds working buffers from a smaller picture: the
// larger picture needs larger blocks, and when one cannot be had the call
// still fails cleanly; the next call, with memory, gives the normal result.
TEST(EffectOutOfMemory, GrowingKeptBuffersThatFailLeavesThePictureUnchanged) {
  using Call = std::function<HRESULT(IVideoTransform*)>;
  const std::pair<const char*, Call> effects[] = {
      {"EffectBlur", [](IVideoTransform* o) { return o->EffectBlur(0.7, 30); }},
      {"EffectSharpen", [](IVideoTransform* o) { return o->EffectSharpen(1, 100); }},
      {"EffectGaussianBlur", [](IVideoTransform* o) { return o->EffectGaussianBlur(1, 4); }},
      {"EffectMotionBlur", [](IVideoTransform* o) { return o->EffectMotionBlur(1, 80, 9); }},
      {"EffectEmboss", [](IVideoTransform* o) { return o->EffectEmboss(0.5, 30, 3, 50); }},
      {"EffectMinimal", [](IVideoTransform* o) { return o->EffectMinimal(1, 3); }},
      {"EffectMaximal", [](IVideoTransform* o) { return o->EffectMaximal(0.4, 1); }},
  };
  const Picture small = RandomPictureWithMask(5, 4, 40, 0.3);
  const Picture large = RandomPictureWithMask(61, 47, 41, 0.3);
  for (const auto& [name, call] : effects) {
    const Picture normal = test::Run(large, call);
    long failures = 0;
    for (long failAt = 0;; ++failAt) {
      ComPtr<IVideoTransform> object = NewTransform();
      Load(object.get(), small);
      ASSERT_EQ(call(object.get()), S_OK) << name;
      Load(object.get(), large);
      allocationsBeforeFailure = failAt;
      const HRESULT hr = call(object.get());
      const bool failed = allocationsBeforeFailure == -1;
      allocationsBeforeFailure = -1;
      if (!failed) {
        EXPECT_EQ(hr, S_OK) << name;
        EXPECT_EQ(FirstDifference(Fetch(object.get()), normal), "") << name;
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " allocation " << failAt;
      EXPECT_EQ(FirstDifference(Fetch(object.get()), large), "") << name << " allocation " << failAt;
      EXPECT_EQ(call(object.get()), S_OK) << name;
      EXPECT_EQ(FirstDifference(Fetch(object.get()), normal), "") << name << " after allocation " << failAt;
    }
    EXPECT_GT(failures, 0) << name << " took no new block for the larger picture";
  }
}

}  // namespace
}  // namespace vorlane::test
