// Working memory that cannot be had: every transform returns E_OUTOFMEMORY
// and leaves the picture exactly as it was.
//
// Two ways in: the scratch copy fails for real in a child process whose
// address space is capped, and the smaller working buffers fail one by one
// through a replaced operator new that this test program arms around a call.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "address_space_cap.h"
#include "failing_allocations.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using Call = std::function<HRESULT(IVideoTransform*)>;

// Every transform that takes working memory, in a form that does work.
const std::pair<const char*, Call> kTransforms[] = {
    {"TransformFlip", [](IVideoTransform* o) { return o->TransformFlip(0.7, VARIANT_FALSE); }},
    {"TransformFlip vertical", [](IVideoTransform* o) { return o->TransformFlip(1, VARIANT_TRUE); }},
    {"TransformRotate", [](IVideoTransform* o) { return o->TransformRotate(1, 30); }},
    {"TransformZoom", [](IVideoTransform* o) { return o->TransformZoom(1, 40); }},
    {"TransformResample", [](IVideoTransform* o) { return o->TransformResample(1, 3); }},
    {"TransformPerspective", [](IVideoTransform* o) { return o->TransformPerspective(1, VARIANT_TRUE, 30); }},
    {"TransformSkew", [](IVideoTransform* o) { return o->TransformSkew(1, VARIANT_FALSE, 30); }},
    {"TransformMirror rows", [](IVideoTransform* o) { return o->TransformMirror(1, 60, 8101); }},
    {"TransformMirror columns", [](IVideoTransform* o) { return o->TransformMirror(1, 60, 8102); }},
};

TEST(TransformOutOfMemory, EveryFailedBufferLeavesThePictureUnchanged) {
  const Picture input = RandomPictureWithMask(19, 13, 23, 0.3);
  for (const auto& [name, call] : kTransforms) {
    for (bool useMask : {false, true}) {
      const Picture normal = vorlane::test::Run(input, call, S_OK, useMask);
      long failures = 0;
      for (long allowed = 0;; ++allowed) {
        ComPtr<IVideoTransform> object = NewTransform();
        Load(object.get(), input);
        object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
        FailAllocationAfter(allowed);
        const HRESULT hr = call(object.get());
        const bool failed = DisarmAllocationFailure();
        if (!failed) {
          EXPECT_EQ(hr, S_OK) << name;
          EXPECT_PICTURE_EQ(Fetch(object.get()), normal) << name;
          break;
        }
        ++failures;
        EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " allocation " << allowed;
        EXPECT_PICTURE_EQ(Fetch(object.get()), input) << name << " allocation " << allowed;
        EXPECT_EQ(Impl(object.get()).State().ScratchCopy, nullptr);
      }
      // Rotate, perspective and skew need no buffer beyond the scratch copy.
      const std::string kind = name;
      if (kind.find("Rotate") == std::string::npos && kind.find("Perspective") == std::string::npos &&
          kind.find("Skew") == std::string::npos) {
        EXPECT_GT(failures, 0) << name;
      }
    }
  }
}

TEST(TransformOutOfMemoryDeathTest, ScratchCopyThatCannotBeHad) {
  EXPECT_EXIT(
      {
        // A descriptor claiming a 20000 x 20000 picture (1.6 GB) over a small
        // block: the scratch copy cannot be had, so nothing may read or write
        // the picture.
        std::vector<uint8_t> block(64);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37);
        const std::vector<uint8_t> before = block;
        SAFEARRAY* claim = ClaimedPicture(block, 20000, 20000);
        ComPtr<IVideoTransform> object = NewTransform();
        ASSERT_EQ(object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(claim)), S_OK);
        const ImageState& state = Impl(object.get()).State();
        CapAddressSpace(256u << 20);
        bool all = true;
        for (const auto& [name, call] : kTransforms) {
          const HRESULT hr = call(object.get());
          if (hr != E_OUTOFMEMORY || block != before || state.ScratchCopy != nullptr) {
            std::fprintf(stderr, "%s: 0x%x\n", name, static_cast<unsigned>(hr));
            all = false;
          }
        }
        std::exit(all ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlane::test
