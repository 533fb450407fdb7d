// The working memory an object keeps between calls: blocks are reused while
// they fit, follow the picture's size, are aligned, and a block that cannot be
// had leaves its slot empty; ScratchCopy lives in one of them.
#include <gtest/gtest.h>

#include <cstring>

#include "address_space_cap.h"
#include "core/working_buffers.h"
#include "vector_units.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

TEST(WorkingBuffers, ABlockIsReusedWhileItFitsAndFollowsTheSizeAskedFor) {
  WorkingBuffers buffers;
  uint8_t* first = buffers.Get(1, 1000);
  ASSERT_NE(first, nullptr);
  std::memset(first, 7, 1000);  // the whole block is writable
  struct Case {
    size_t bytes;
    bool same;  // the block of 1000 bytes serves
  };
  const Case cases[] = {{1000, true}, {250, true}, {999, true}, {249, false}};
  for (const Case& c : cases) {
    uint8_t* block = buffers.Get(1, c.bytes);
    ASSERT_NE(block, nullptr) << c.bytes;
    if (c.same) {
      EXPECT_EQ(block, first) << c.bytes;
    }
    EXPECT_EQ(buffers.Capacity(1), c.same ? 1000u : c.bytes) << c.bytes;
  }
  // A larger block replaces the smaller one; other slots are not touched.
  uint8_t* other = buffers.Get(2, 64);
  EXPECT_NE(buffers.Get(1, 5000), nullptr);
  EXPECT_EQ(buffers.Capacity(1), 5000u);
  EXPECT_EQ(buffers.Get(2, 64), other);
}

TEST(WorkingBuffers, BlocksAreAlignedToAVectorAndSlotsOutsideTheTableAreRefused) {
  WorkingBuffers buffers;
  for (size_t slot = 0; slot < WorkingBuffers::kSlots; ++slot) {
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{63}, size_t{4097}}) {
      uint8_t* block = buffers.Get(slot, bytes * (slot + 1));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % WorkingBuffers::kAlignment, 0u);
    }
  }
  EXPECT_EQ(buffers.Get(WorkingBuffers::kSlots, 16), nullptr);
  EXPECT_EQ(buffers.Get<uint32_t>(1, SIZE_MAX / 2), nullptr);  // the byte count overflows
  EXPECT_EQ(buffers.Get(1, SIZE_MAX), nullptr);
  EXPECT_EQ(buffers.Capacity(1), 0u);  // the failed request left the slot empty
  buffers.ReleaseAll();
  for (size_t slot = 0; slot < WorkingBuffers::kSlots; ++slot) EXPECT_EQ(buffers.Capacity(slot), 0u);
}

TEST(WorkingBuffersDeathTest, ABlockThatCannotBeHadLeavesTheSlotEmpty) {
  EXPECT_EXIT(
      {
        WorkingBuffers buffers;
        const bool small = buffers.Get(3, 4096) != nullptr;
        CapAddressSpace(256u << 20);
        const bool refused = buffers.Get(3, size_t{1} << 31) == nullptr && buffers.Capacity(3) == 0;
        const bool again = buffers.Get(3, 4096) != nullptr;
        std::_Exit(small && refused && again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OperationSkeleton, TheScratchCopyBlockIsKeptForTheNextCallButScratchCopyIsNullBetween) {
  ComPtr<IVideoTransform> object = NewTransform();
  const Picture picture = RandomPicture(9, 7, 26);
  Load(object.get(), picture);
  ImageState& state = Impl(object.get()).State();
  const uint8_t* blocks[2] = {nullptr, nullptr};
  for (const uint8_t*& block : blocks) {
    Impl(object.get()).Operate([&](const ImageView& view) {
      ScratchCopyScope scratch(state);
      EXPECT_TRUE(static_cast<bool>(scratch));
      EXPECT_EQ(std::memcmp(scratch.data(), view.pixels, view.ByteSize()), 0);
      block = scratch.data();
      view.pixels[0] ^= 0xFF;  // the next copy must see this
      return S_OK;
    });
    EXPECT_EQ(state.ScratchCopy, nullptr);
  }
  EXPECT_EQ(blocks[0], blocks[1]);
  EXPECT_GE(state.Working.Capacity(WorkingBuffers::kScratchSlot), picture.bytes.size());
}

TEST(VectorUnits, TheObjectRunsTheProcessorsBestFormWithinItsLimit) {
  ComPtr<IVideoTransform> object = NewTransform();
  ImageState& state = Impl(object.get()).State();
  EXPECT_EQ(state.VectorUnitToUse(), ProcessorVectorUnit());
  for (VectorUnit limit : kEveryVectorUnit) {
    state.VectorLimit = limit;
    EXPECT_LE(state.VectorUnitToUse(), limit);
    EXPECT_LE(state.VectorUnitToUse(), ProcessorVectorUnit());
  }
  state.VectorLimit = VectorUnit::Plain;
  EXPECT_EQ(state.VectorUnitToUse(), VectorUnit::Plain);
}

}  // namespace
}  // namespace vorlane::test
