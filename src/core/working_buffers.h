// Working memory that an object keeps from one call to the next.
//
// A frame-sized buffer taken fresh on every call costs its page faults on
// every call (1 to 2 ms for a 1080p frame), so the buffers an operation works
// in are held per object, in numbered slots, and handed out again to the next
// call that asks for a block of about the same size.  Operations never call
// one another (the gray pass of the threshold takes no buffer), so one call
// owns every slot while it runs; slot kScratchSlot holds the ScratchCopy.
//
// A block is reused while it is large enough and no more than kShrinkFactor
// times the size asked for, so that the memory kept follows the picture: a
// smaller picture gets a smaller block.  When a block cannot be had the slot
// is left empty and Get returns null; the caller then fails with
// E_OUTOFMEMORY before it writes anything.  Contents are not kept from call
// to call: a block holds whatever the last user left in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorlane {

class WorkingBuffers {
 public:
  static constexpr size_t kSlots = 7;
  static constexpr size_t kScratchSlot = 0;
  // The picture in its own row order while an operation works on a bound
  // frame (core/video_transform.h).
  static constexpr size_t kFrameSlot = 6;
  static constexpr size_t kAlignment = 64;  // one cache line, one 512-bit vector
  static constexpr size_t kShrinkFactor = 4;

  WorkingBuffers() = default;
  ~WorkingBuffers() { ReleaseAll(); }
  WorkingBuffers(const WorkingBuffers&) = delete;
  WorkingBuffers& operator=(const WorkingBuffers&) = delete;

  // A block of at least `bytes` bytes, aligned to kAlignment, for slot `slot`
  // (below kSlots); null when it cannot be had.
  uint8_t* Get(size_t slot, size_t bytes) noexcept;
  // As Get, typed: room for `count` elements of T (a trivial type).
  template <class T>
  T* Get(size_t slot, size_t count) noexcept {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(Get(slot, count * sizeof(T)));
  }
  // Bytes held in slot `slot` (0 when empty).
  size_t Capacity(size_t slot) const { return blocks_[slot].capacity; }
  // Gives every block back.
  void ReleaseAll() noexcept;

 private:
  struct Block {
    uint8_t* storage = nullptr;  // as allocated
    uint8_t* data = nullptr;     // aligned start
    size_t capacity = 0;
  };
  std::array<Block, kSlots> blocks_;
};

}  // namespace vorlane
