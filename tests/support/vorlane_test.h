// Shared test fixtures: objects made the way a host makes them (class object,
// then CreateInstance), pictures, and the arrays that carry them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/video_transform.h"
#include "vorlane/vorlane.h"

namespace vorlane::test {

// Holds one reference to an interface and releases it.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* p) : p_(p) {}
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { if (p_) p_->Release(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** put() { *this = ComPtr(); return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A new object through DllGetClassObject and IClassFactory::CreateInstance.
ComPtr<IVideoTransform> NewTransform();
// The implementation behind an interface pointer made by NewTransform.
VideoTransform& Impl(IVideoTransform* object);

// A picture in memory order: rows bottom-up, 4 bytes per pixel.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;

  Picture() = default;
  Picture(int32_t w, int32_t h, uint8_t fill = 0)
      : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, fill) {}
  uint8_t* At(int32_t x, int32_t y) { return bytes.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* At(int32_t x, int32_t y) const {
    return bytes.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
  bool operator==(const Picture& o) const {
    return width == o.width && height == o.height && bytes == o.bytes;
  }
};

// Uniform random bytes in all four channels (MaskByte included).
Picture RandomPicture(int32_t width, int32_t height, uint32_t seed);
// Random colours with MaskByte 0, or MaskByte drawn from {0, 1, 255} when maskShare > 0.
Picture RandomPictureWithMask(int32_t width, int32_t height, uint32_t seed, double maskShare);

// Safe arrays that own themselves.
struct ArrayDeleter { void operator()(SAFEARRAY* a) const { SafeArrayDestroy(a); } };
using ArrayPtr = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// An ImageArray (VT_UI1, 4 x Width x Height) holding the picture, with the
// given lower bounds for the three dimensions.
ArrayPtr MakeImageArray(const Picture& picture, LONG lower1 = 0, LONG lower2 = 0, LONG lower3 = 0);
// The picture held by a three-dimensional byte array.
Picture ReadImageArray(SAFEARRAY* array);

// Copies the picture into the object (SetSafeArray), expecting success.
void Load(IVideoTransform* object, const Picture& picture);
// The object's picture (GetSafeArray), expecting success.
Picture Fetch(IVideoTransform* object);

// Runs one call on a fresh object holding `input` and returns the picture after
// it; the call's status is checked against `expected`.
Picture Run(const Picture& input, const std::function<HRESULT(IVideoTransform*)>& call,
            HRESULT expected = S_OK, bool useMask = false);

// First differing byte as "x,y channel: got vs want", or "" when equal.
std::string FirstDifference(const Picture& got, const Picture& want);

}  // namespace vorlane::test

// gtest's printer for Picture, so that failures stay readable.
namespace vorlane::test {
inline void PrintTo(const Picture& p, std::ostream* os) {
  *os << "Picture(" << p.width << "x" << p.height << ")";
}
}  // namespace vorlane::test

#define EXPECT_PICTURE_EQ(got, want) \
  EXPECT_EQ(::vorlane::test::FirstDifference((got), (want)), std::string())
