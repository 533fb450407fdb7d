#include "core/video_transform.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/numeric.h"
#include "vorlane/typelib.h"

namespace vorlane {

// ---------------------------------------------------------------------------
// Scratch copy

bool MakeScratchCopy(ImageState& state) {
  ReleaseScratchCopy(state);
  const size_t bytes = static_cast<size_t>(state.ByteSize);
  uint8_t* copy = state.Working.Get(WorkingBuffers::kScratchSlot, bytes);
  if (copy == nullptr) return false;
  if (bytes != 0) std::memcpy(copy, state.Pixels, bytes);
  state.ScratchCopy = copy;
  return true;
}

void ReleaseScratchCopy(ImageState& state) { state.ScratchCopy = nullptr; }

void ReleasePictureBuffers(ImageState& state) {
  ReleaseScratchCopy(state);
  std::free(state.OwnedBuffer);
  state.OwnedBuffer = nullptr;
  state.Pixels = nullptr;
}

// ---------------------------------------------------------------------------
// Identity and references (creation and teardown, which start the drawing
// stack and hold the module, belong to the class object: automation/)

HRESULT VideoTransform::QueryInterface(REFIID riid, void** ppvObject) {
  return controlling_->QueryInterface(riid, ppvObject);
}
ULONG VideoTransform::AddRef() { return controlling_->AddRef(); }
ULONG VideoTransform::Release() { return controlling_->Release(); }

HRESULT VideoTransform::OwnUnknown::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  IUnknown* found = nullptr;
  if (riid == IID_IUnknown) {
    // Alone, the object's identity is its primary interface; in an aggregate
    // it is this unknown, which only the outer object holds.
    found = owner_->controlling_ == this ? static_cast<IVideoTransform*>(owner_) : static_cast<IUnknown*>(this);
  } else if (riid == IID_IDispatch || riid == IID_IVideoTransform) {
    found = static_cast<IVideoTransform*>(owner_);
  } else if (riid == IID_IProvideClassInfo) {
    found = static_cast<IProvideClassInfo*>(owner_);
  } else if (riid == IID_IVideoTransformThreads) {
    found = static_cast<IVideoTransformThreads*>(owner_);
  } else if (riid == IID_IVideoTransformFrames) {
    found = static_cast<IVideoTransformFrames*>(owner_);
  }
  *ppvObject = found;
  if (found == nullptr) return E_NOINTERFACE;
  // The reference is taken through the interface handed out, so that in an
  // aggregate it is counted by the outer object.
  found->AddRef();
  return S_OK;
}

ULONG VideoTransform::OwnUnknown::AddRef() { return ++owner_->references_; }

ULONG VideoTransform::OwnUnknown::Release() {
  const ULONG left = --owner_->references_;
  if (left == 0) delete owner_;
  return left;
}

// ---------------------------------------------------------------------------
// The mask flag

HRESULT VideoTransform::get_UseMask(VARIANT_BOOL* Mask) {
  if (Mask == nullptr) return E_POINTER;
  *Mask = state_.UseMask != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT VideoTransform::put_UseMask(VARIANT_BOOL Mask) {
  state_.UseMask = IsTrue(Mask) ? 1 : 0;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Threads

HRESULT VideoTransform::get_Threads(LONG* Threads) {
  if (Threads == nullptr) return E_POINTER;
  *Threads = state_.Pool == nullptr ? 1 : state_.Pool->Threads();
  return S_OK;
}

HRESULT VideoTransform::put_Threads(LONG Threads) {
  if (Threads < 0) return E_INVALIDARG;
  const int32_t wanted = Threads == 0 ? UsableCores() : (Threads > BandPool::kMaxThreads ? BandPool::kMaxThreads : Threads);
  const int32_t now = state_.Pool == nullptr ? 1 : state_.Pool->Threads();
  if (wanted == now) return S_OK;
  if (wanted == 1) {
    state_.Pool.reset();
    return S_OK;
  }
  try {
    state_.Pool = std::make_unique<BandPool>(wanted);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Frames bound where they lie

namespace {

constexpr uint32_t kColourBytes = 0x00FFFFFFu;  // blue, green, red of a little-endian pixel word

}  // namespace

void FillBoundFrame(ImageState& state) noexcept {
  if (state.FrameSource == nullptr) return;
  const uint8_t* source = state.FrameSource;
  state.FrameSource = nullptr;
  const size_t rowBytes = static_cast<size_t>(state.Width) * kBytesPerPixel;
  ForEachBand(state.Pool.get(), state.Height, [&](int64_t first, int64_t end) {
    std::memcpy(state.Pixels + static_cast<size_t>(first) * rowBytes, source + static_cast<size_t>(first) * rowBytes,
                static_cast<size_t>(end - first) * rowBytes);
  });
}

HRESULT VideoTransform::BindFrame(const unsigned char* Source, unsigned char* Pixels, LONG Width, LONG Height,
                                  LONG RowStep) {
  // The frame bound so far gets its pixels before it is let go.
  FillBoundFrame(state_);
  state_.PixelLayout = ImageState::Layout::Picture;
  state_.Pixels = nullptr;
  state_.Width = state_.Height = state_.ByteSize = 0;
  if (Pixels == nullptr || Width < 2 || Height < 2) return S_FALSE;
  if (Width > std::numeric_limits<int32_t>::max() / 4 / Height) return S_FALSE;
  const int64_t rowBytes = int64_t{Width} * kBytesPerPixel;
  if (RowStep != rowBytes && RowStep != -rowBytes) return S_FALSE;
  // The frame's lowest address: its bottom row, or its top row when the
  // rows run top-down.
  const int64_t lowest = RowStep < 0 ? (int64_t{Height} - 1) * RowStep : 0;
  Pixels += lowest;
  if (Source != nullptr) Source += lowest;
  state_.FrameSource = Source != nullptr && Source != Pixels ? Source : nullptr;
  state_.Width = Width;
  state_.Height = Height;
  state_.ByteSize = Width * Height * kBytesPerPixel;
  state_.Pixels = Pixels;
  state_.PixelLayout = RowStep < 0 ? ImageState::Layout::FrameTopDown : ImageState::Layout::FrameBottomUp;
  return S_OK;
}

void VideoTransform::CopyFrame(const uint8_t* from, uint8_t* to, const uint8_t* fourthBytes) noexcept {
  const int64_t height = state_.Height;
  const size_t width = static_cast<size_t>(state_.Width);
  const size_t rowBytes = width * kBytesPerPixel;
  const bool reversed = state_.PixelLayout == ImageState::Layout::FrameTopDown;
  ForEachBand(state_.Pool.get(), height, [&](int64_t first, int64_t end) {
    for (int64_t r = first; r < end; ++r) {
      const uint8_t* in = from + static_cast<size_t>(r) * rowBytes;
      const size_t at = static_cast<size_t>(reversed ? height - 1 - r : r) * rowBytes;
      uint8_t* out = to + at;
      if (fourthBytes == nullptr) {
        std::memcpy(out, in, rowBytes);
        continue;
      }
      const uint8_t* kept = fourthBytes + at;
      for (size_t x = 0; x < width; ++x) {
        uint32_t colour, fourth;
        std::memcpy(&colour, in + x * kBytesPerPixel, sizeof colour);
        std::memcpy(&fourth, kept + x * kBytesPerPixel, sizeof fourth);
        fourth = (fourth & ~kColourBytes) | (colour & kColourBytes);
        std::memcpy(out + x * kBytesPerPixel, &fourth, sizeof fourth);
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Picture exchange

ArrayCheck CheckImageArray(SAFEARRAY* array, ArrayPicture* picture) {
  if (array == nullptr) return ArrayCheck::Rejected;
  if (SafeArrayGetDim(array) != 3) return ArrayCheck::Rejected;
  VARTYPE vt;
  if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_UI1) return ArrayCheck::Rejected;
  if (SafeArrayGetElemsize(array) != 1) return ArrayCheck::Rejected;
  int64_t extent[3];
  for (UINT dim = 1; dim <= 3; ++dim) {
    LONG lower, upper;
    if (FAILED(SafeArrayGetLBound(array, dim, &lower)) ||
        FAILED(SafeArrayGetUBound(array, dim, &upper)))
      return ArrayCheck::Rejected;
    extent[dim - 1] = int64_t{upper} - lower + 1;
  }
  if (extent[0] != 4) return ArrayCheck::Rejected;
  if (array->pvData == nullptr || extent[1] < 2 || extent[2] < 2) return ArrayCheck::NoPicture;
  // Each extent may be up to 2^32, so their product could pass 64 bits:
  // Width x Height x 4 beyond the 32-bit ByteSize is caught by a division.
  if (extent[1] > std::numeric_limits<int32_t>::max() / 4 / extent[2]) return ArrayCheck::TooLarge;
  picture->data = static_cast<uint8_t*>(array->pvData);
  picture->width = static_cast<int32_t>(extent[1]);
  picture->height = static_cast<int32_t>(extent[2]);
  return ArrayCheck::Accepted;
}

namespace {

// Applies the outcome of the acceptance tests to the state; true when the
// array was accepted and `picture` describes it.
bool TakeCheckResult(ImageState& state, ArrayCheck check) {
  // A picture handed over ends the binding of a frame, which gets its pixels
  // first (a rejected one leaves the state, binding included, as it was).
  if (check == ArrayCheck::NoPicture || check == ArrayCheck::Accepted) FillBoundFrame(state);
  if (check == ArrayCheck::NoPicture) state.PixelLayout = ImageState::Layout::Picture;
  if (check == ArrayCheck::NoPicture) {
    state.Pixels = nullptr;
    state.Width = state.Height = state.ByteSize = 0;
  }
  return check == ArrayCheck::Accepted;
}

}  // namespace

HRESULT VideoTransform::SetSafeArray(SAFEARRAY** Array) {
  if (Array == nullptr) return S_FALSE;
  ArrayPicture picture;
  if (!TakeCheckResult(state_, CheckImageArray(*Array, &picture))) return S_FALSE;
  const int32_t byteSize = picture.width * picture.height * 4;
  if (byteSize > state_.OwnedCapacity) {
    // Allocate before freeing, so that a failure keeps the previous picture.
    auto* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(byteSize)));
    if (grown == nullptr) return E_OUTOFMEMORY;
    if (state_.Pixels == state_.OwnedBuffer) state_.Pixels = nullptr;
    std::free(state_.OwnedBuffer);
    state_.OwnedBuffer = grown;
    state_.OwnedCapacity = byteSize;
  }
  std::memcpy(state_.OwnedBuffer, picture.data, static_cast<size_t>(byteSize));
  state_.Width = picture.width;
  state_.Height = picture.height;
  state_.ByteSize = byteSize;
  state_.Pixels = state_.OwnedBuffer;
  state_.PixelLayout = ImageState::Layout::Picture;
  return S_OK;
}

HRESULT VideoTransform::SetSafeArrayPtr(unsigned char* SafeArray) {
  // The value is the address of the host's safe array; the host vouches for it.
  ArrayPicture picture;
  if (!TakeCheckResult(state_, CheckImageArray(reinterpret_cast<SAFEARRAY*>(SafeArray), &picture)))
    return S_FALSE;
  state_.Width = picture.width;
  state_.Height = picture.height;
  state_.ByteSize = picture.width * picture.height * 4;
  state_.Pixels = picture.data;
  state_.PixelLayout = ImageState::Layout::Picture;
  return S_OK;
}

HRESULT VideoTransform::GetSafeArray(SAFEARRAY** Array) {
  if (Array == nullptr || !state_.HasPicture()) return S_FALSE;
  SAFEARRAYBOUND bounds[3] = {{4, 0},
                              {static_cast<ULONG>(state_.Width), 0},
                              {static_cast<ULONG>(state_.Height), 0}};
  // Made first, so that on failure the host's variable still holds its array.
  SAFEARRAY* fresh = SafeArrayCreate(VT_UI1, 3, bounds);
  if (fresh == nullptr) return E_OUTOFMEMORY;
  FillBoundFrame(state_);
  if (state_.PixelLayout == ImageState::Layout::FrameTopDown) CopyFrame(state_.Pixels, static_cast<uint8_t*>(fresh->pvData), nullptr);
  else std::memcpy(fresh->pvData, state_.Pixels, static_cast<size_t>(state_.ByteSize));
  SAFEARRAY* previous = *Array;
  // The host hands back an earlier array to be replaced.  The array whose data
  // is the bound picture itself is left alone: freeing it would pull the
  // picture out from under the object.
  if (previous != nullptr && SafeArrayGetElemsize(previous) != 0 && previous->pvData != state_.Pixels)
    SafeArrayDestroy(previous);
  *Array = fresh;
  return S_OK;
}

}  // namespace vorlane
