// The class object of VideoTransform and the module export that hands it out.
#include "automation/module.h"
#include "core/video_transform.h"

namespace vorlane {
namespace {

class VideoTransformFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppvObject = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  // The class object lives as long as the module.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    VideoTransform* object = VideoTransform::Create();
    if (object == nullptr) return E_OUTOFMEMORY;
    // The query takes the first reference; a refused query tears the object down.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppvObject);
    object->Release();
    return hr;
  }

  HRESULT LockServer(BOOL fLock) override {
    if (fLock) LockModule();
    else UnlockModule();
    return S_OK;
  }
};

VideoTransformFactory g_factory;

}  // namespace
}  // namespace vorlane

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_VideoTransform) return CLASS_E_CLASSNOTAVAILABLE;
  return vorlane::g_factory.QueryInterface(riid, ppv);
}
