// Creation through the class object, interface lookup and teardown.
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

TEST(ObjectCreation, ClassObjectMakesObjectsWithTheirOwnInterfaces) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.put())), S_OK);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(IID_IVideoTransform, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IVideoTransform, nullptr), E_POINTER);

  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  ComPtr<IVideoTransform> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVideoTransform,
                                    reinterpret_cast<void**>(object.put())), S_OK);
  for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID_IVideoTransform}) {
    void* p = nullptr;
    ASSERT_EQ(object->QueryInterface(iid, &p), S_OK);
    EXPECT_EQ(p, object.get());
    object->Release();
  }
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ObjectCreation, ModuleStaysLoadedWhileObjectsLive) {
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  {
    ComPtr<IVideoTransform> object = NewTransform();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ObjectCreation, NewObjectHoldsNoPicture) {
  ComPtr<IVideoTransform> object = NewTransform();
  const ImageState& s = Impl(object.get()).State();
  EXPECT_EQ(s.Width, 0);
  EXPECT_EQ(s.Height, 0);
  EXPECT_EQ(s.ByteSize, 0);
  EXPECT_EQ(s.Pixels, nullptr);
  EXPECT_EQ(s.ScratchCopy, nullptr);
  EXPECT_EQ(s.UseMask, 0);
  EXPECT_EQ(s.GraphicsStartup.version, 1u);
}

}  // namespace
}  // namespace vorlane::test
