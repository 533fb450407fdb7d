#include "vorlane_test.h"

#include <cstring>
#include <random>
#include <sstream>

namespace vorlane::test {

ComPtr<IVideoTransform> NewTransform() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.put())),
            S_OK);
  ComPtr<IVideoTransform> object;
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IVideoTransform,
                                      reinterpret_cast<void**>(object.put())),
              S_OK);
  }
  return object;
}

VideoTransform& Impl(IVideoTransform* object) { return *static_cast<VideoTransform*>(object); }

Picture RandomPicture(int32_t width, int32_t height, uint32_t seed) {
  Picture p(width, height);
  std::mt19937 rng(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(rng() >> 24);
  return p;
}

Picture RandomPictureWithMask(int32_t width, int32_t height, uint32_t seed, double maskShare) {
  Picture p = RandomPicture(width, height, seed);
  std::mt19937 rng(seed ^ 0x9E3779B9u);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (size_t i = 3; i < p.bytes.size(); i += 4)
    p.bytes[i] = share(rng) < maskShare ? ((rng() & 1) ? 255 : 1) : 0;
  return p;
}

ArrayPtr MakeImageArray(const Picture& picture, LONG lower1, LONG lower2, LONG lower3) {
  SAFEARRAYBOUND bounds[3] = {{4, lower1},
                              {static_cast<ULONG>(picture.width), lower2},
                              {static_cast<ULONG>(picture.height), lower3}};
  ArrayPtr array(SafeArrayCreate(VT_UI1, 3, bounds));
  if (array && !picture.bytes.empty())
    std::memcpy(array->pvData, picture.bytes.data(), picture.bytes.size());
  return array;
}

Picture ReadImageArray(SAFEARRAY* array) {
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 2, &lower);
  SafeArrayGetUBound(array, 2, &upper);
  const int32_t width = upper - lower + 1;
  SafeArrayGetLBound(array, 3, &lower);
  SafeArrayGetUBound(array, 3, &upper);
  const int32_t height = upper - lower + 1;
  Picture p(width, height);
  std::memcpy(p.bytes.data(), array->pvData, p.bytes.size());
  return p;
}

void Load(IVideoTransform* object, const Picture& picture) {
  ArrayPtr array = MakeImageArray(picture);
  SAFEARRAY* raw = array.get();
  ASSERT_EQ(object->SetSafeArray(&raw), S_OK);
}

Picture Fetch(IVideoTransform* object) {
  SAFEARRAY* out = nullptr;
  EXPECT_EQ(object->GetSafeArray(&out), S_OK);
  if (out == nullptr) return Picture();
  Picture p = ReadImageArray(out);
  SafeArrayDestroy(out);
  return p;
}

Picture Run(const Picture& input, const std::function<HRESULT(IVideoTransform*)>& call,
            HRESULT expected, bool useMask) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), input);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  EXPECT_EQ(call(object.get()), expected);
  return Fetch(object.get());
}

std::string FirstDifference(const Picture& got, const Picture& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << " vs " << want.width << "x" << want.height;
    return out.str();
  }
  for (size_t i = 0; i < got.bytes.size(); ++i) {
    if (got.bytes[i] != want.bytes[i]) {
      const size_t pixel = i / 4;
      out << "pixel (" << pixel % got.width << ", row " << pixel / got.width << ") channel " << i % 4
          << ": got " << int(got.bytes[i]) << ", want " << int(want.bytes[i]);
      return out.str();
    }
  }
  return std::string();
}

}  // namespace vorlane::test
