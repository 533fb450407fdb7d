// The class object, the interfaces of an object, aggregation in an outer
// object and when the module may be unloaded.
#include "registry_fixture.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

ComPtr<IClassFactory> Factory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, reinterpret_cast<void**>(factory.put())),
            S_OK);
  return factory;
}

TEST(ClassObject, IsMadeOnceAndKept) {
  ComPtr<IClassFactory> first = Factory();
  ComPtr<IClassFactory> second = Factory();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  void* unknown = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, first.get());
  static_cast<IUnknown*>(unknown)->Release();

  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(DllGetClassObject(LIBID_Vorlane, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, nullptr), E_POINTER);
  // References to the class object do not keep the module loaded.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ClassObject, ModuleCountsLiveObjectsAndLocks) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  ComPtr<IVideoTransform> a = NewTransform();
  ComPtr<IVideoTransform> b = NewTransform();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  a = ComPtr<IVideoTransform>();
  b = ComPtr<IVideoTransform>();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the lock remains
  EXPECT_EQ(factory->LockServer(1), S_OK);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ClassObject, CreateInstanceRefusesWhatItCannotHonour) {
  ComPtr<IClassFactory> factory = Factory();
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IVideoTransform, nullptr), E_POINTER);
  struct Case {
    bool aggregate;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {false, &IID_IClassFactory, E_NOINTERFACE},         // the new object is torn down
      {true, &IID_IVideoTransform, CLASS_E_NOAGGREGATION},  // an aggregate asks for IUnknown first
      {true, &IID_IDispatch, CLASS_E_NOAGGREGATION},
  };
  ComPtr<IVideoTransform> someOuter = NewTransform();  // any object serves as the outer pointer
  for (const Case& c : cases) {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(c.aggregate ? someOuter.get() : nullptr, *c.iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
  }
  someOuter = ComPtr<IVideoTransform>();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ClassObject, ObjectAnswersItsFourInterfaces) {
  ComPtr<IVideoTransform> object = NewTransform();
  void* identity = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, &identity), S_OK);
  static_cast<IUnknown*>(identity)->Release();
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IVideoTransform, &IID_IProvideClassInfo}) {
    void* p = nullptr;
    ASSERT_EQ(object->QueryInterface(*iid, &p), S_OK);
    auto* unknown = static_cast<IUnknown*>(p);
    // Every interface leads back to the same identity and to the others.
    void* back = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, &back), S_OK);
    EXPECT_EQ(back, identity);
    static_cast<IUnknown*>(back)->Release();
    ASSERT_EQ(unknown->QueryInterface(IID_IVideoTransform, &back), S_OK);
    EXPECT_EQ(back, object.get());
    static_cast<IUnknown*>(back)->Release();
    unknown->Release();
  }
  for (const IID* iid : {&IID_IClassFactory, &IID_ITypeInfo, &IID_IFont, &IID_NULL}) {
    void* p = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(*iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
  // One count for the object, whichever interface it is taken through.
  void* info = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, &info), S_OK);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(static_cast<IProvideClassInfo*>(info)->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
}

// An outer object that aggregates a VideoTransform.  It answers IUnknown and
// IFont (standing for an interface only the outer object has) itself and
// hands every other request to the inner object's own unknown.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFont) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }  // the test owns the outer object

  IUnknown* inner = nullptr;
  ULONG references = 1;
};

TEST(ClassObject, AggregatedObjectDelegatesToItsOuterObject) {
  Outer outer;
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  ASSERT_NE(outer.inner, nullptr);
  EXPECT_EQ(outer.references, 1u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  // The inner unknown counts and looks up for itself only.
  EXPECT_EQ(outer.inner->AddRef(), 2u);
  EXPECT_EQ(outer.inner->Release(), 1u);
  void* p = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, &p), S_OK);
  EXPECT_EQ(p, outer.inner);
  EXPECT_EQ(outer.inner->Release(), 1u);
  EXPECT_EQ(outer.inner->QueryInterface(IID_IFont, &p), E_NOINTERFACE);

  // The object's interfaces, reached through the outer object, count and look
  // up through it.
  IVideoTransform* transform = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IVideoTransform, reinterpret_cast<void**>(&transform)), S_OK);
  EXPECT_EQ(outer.references, 2u);
  EXPECT_EQ(transform->AddRef(), 3u);
  EXPECT_EQ(transform->Release(), 2u);
  ASSERT_EQ(transform->QueryInterface(IID_IUnknown, &p), S_OK);
  EXPECT_EQ(p, &outer);
  ASSERT_EQ(transform->QueryInterface(IID_IFont, &p), S_OK);
  EXPECT_EQ(p, &outer);
  IProvideClassInfo* info = nullptr;
  ASSERT_EQ(transform->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(outer.references, 5u);
  info->Release();
  outer.Release();
  outer.Release();
  EXPECT_EQ(outer.references, 2u);

  VARIANT_BOOL mask = VARIANT_FALSE;
  EXPECT_EQ(transform->put_UseMask(VARIANT_TRUE), S_OK);
  EXPECT_EQ(transform->get_UseMask(&mask), S_OK);
  EXPECT_EQ(mask, VARIANT_TRUE);
  transform->Release();
  EXPECT_EQ(outer.references, 1u);

  // Releasing the inner unknown, as the outer object does on its teardown,
  // tears the inner object down.
  EXPECT_EQ(outer.inner->AddRef(), 2u);
  EXPECT_EQ(outer.inner->Release(), 1u);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace vorlane::test
