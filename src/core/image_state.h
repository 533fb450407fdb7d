// The fields of a VideoTransform object that describe its picture, the
// per-operation scratch copy and the working memory kept between calls.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bands.h"
#include "core/image.h"
#include "core/vector_unit.h"
#include "core/working_buffers.h"

namespace vorlane {

class BitmapOverPixels;  // the drawing library's bitmap over Pixels (see draw/)

// Input to the drawing library's start-up, one record per object.
struct GraphicsStartupInput {
  uint32_t version = 1;
  void* debugEventCallback = nullptr;
  bool suppressBackgroundThread = false;
  bool suppressExternalCodecs = false;
};

constexpr int32_t kInitialOwnedCapacity = 1920000;  // an 800 x 600 picture

struct ImageState {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t ByteSize = 0;
  uint8_t* Pixels = nullptr;
  uint8_t* ScratchCopy = nullptr;
  BitmapOverPixels* DrawingBitmap = nullptr;
  int32_t UseMask = 0;
  uint8_t* OwnedBuffer = nullptr;
  int32_t OwnedCapacity = 0;
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  void* GraphicsToken = nullptr;
  GraphicsStartupInput GraphicsStartup;
  // The blocks operations work in, ScratchCopy's among them, kept for the
  // next call (see working_buffers.h).
  WorkingBuffers Working;
  // The highest vector level the operations may use; a test lowers it to run
  // the plain form, AVX2 or AVX-512 without VBMI on a machine that has more.
  VectorUnit VectorLimit = kTopVectorUnit;
  // The threads the operations split their rows over; null for one.
  std::unique_ptr<BandPool> Pool;
  // How Pixels is laid out: the picture's own rows, or a host's frame bound
  // where it lies (BindFrame), rows bottom-up or top-down, whose fourth
  // bytes no operation changes.
  enum class Layout : uint8_t { Picture, FrameBottomUp, FrameTopDown };
  Layout PixelLayout = Layout::Picture;
  // The host's input frame that the bound frame is still to be filled from
  // (same size and row order, lowest address), or null.  The first operation
  // reads it in the same pass as it would read the frame.
  const uint8_t* FrameSource = nullptr;

  // The vector form an operation runs: the processor's best within the limit.
  VectorUnit VectorUnitToUse() const { return LowerVectorUnit(ProcessorVectorUnit(), VectorLimit); }
  bool HasPicture() const { return Pixels != nullptr && Width >= 2 && Height >= 2; }
  ImageView View() const { return ImageView{Pixels, Width, Height, UseMask != 0, Pool.get()}; }
};

// Fills a bound frame from its pending source, in bands.
void FillBoundFrame(ImageState& state) noexcept;

// Copies Pixels into ScratchCopy, a block kept in the working buffers for the
// next call; false (ScratchCopy stays null) when the block cannot be had.
bool MakeScratchCopy(ImageState& state);
// Sets ScratchCopy to null; its block stays with the object for the next call.
void ReleaseScratchCopy(ImageState& state);
// Frees every buffer the state owns (ScratchCopy, OwnedBuffer), at teardown.
void ReleasePictureBuffers(ImageState& state);

// Holds ScratchCopy for the length of one operation and releases it on every
// path.  Test it before use: it is false when the copy could not be allocated.
class ScratchCopyScope {
 public:
  explicit ScratchCopyScope(ImageState& state) : state_(state), ok_(MakeScratchCopy(state)) {}
  ~ScratchCopyScope() { ReleaseScratchCopy(state_); }
  ScratchCopyScope(const ScratchCopyScope&) = delete;
  ScratchCopyScope& operator=(const ScratchCopyScope&) = delete;

  explicit operator bool() const { return ok_; }
  const uint8_t* data() const { return state_.ScratchCopy; }
  // The copy as a view with the picture's size and mask flag.
  ImageView View() const {
    ImageView v = state_.View();
    v.pixels = state_.ScratchCopy;
    return v;
  }

 private:
  ImageState& state_;
  bool ok_;
};

}  // namespace vorlane
