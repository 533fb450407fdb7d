#include "core/working_buffers.h"

#include <new>

namespace vorlane {

uint8_t* WorkingBuffers::Get(size_t slot, size_t bytes) noexcept {
  if (slot >= kSlots) return nullptr;
  Block& block = blocks_[slot];
  if (bytes == 0) bytes = 1;
  if (block.data != nullptr && block.capacity >= bytes && block.capacity / kShrinkFactor <= bytes)
    return block.data;
  // The old block goes first, so that a large picture never needs both.
  delete[] block.storage;
  block = Block{};
  if (bytes > SIZE_MAX - kAlignment) return nullptr;
  auto* storage = new (std::nothrow) uint8_t[bytes + kAlignment - 1];
  if (storage == nullptr) return nullptr;
  const uintptr_t address = reinterpret_cast<uintptr_t>(storage);
  block.storage = storage;
  block.data = storage + ((kAlignment - address % kAlignment) % kAlignment);
  block.capacity = bytes;
  return block.data;
}

void WorkingBuffers::ReleaseAll() noexcept {
  for (Block& block : blocks_) {
    delete[] block.storage;
    block = Block{};
  }
}

}  // namespace vorlane
