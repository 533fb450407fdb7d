// The class object of VideoTransform, the module export that hands it out,
// and the object's creation and teardown.
#include <cstdlib>
#include <new>

#include "automation/module.h"
#include "core/video_transform.h"
#include "draw/graphics.h"
#include "vorlane/registry.h"
#include "vorlane/typelib.h"

namespace vorlane {

// The object's creation and teardown live with its class object: besides its
// picture buffer, an object holds the module (the lock count that
// DllCanUnloadNow reads) and the drawing stack's per-object start-up.

VideoTransform* VideoTransform::Create(IUnknown* outer) noexcept {
  auto* object = new (std::nothrow) VideoTransform();
  if (object == nullptr) return nullptr;
  ImageState& s = object->state_;
  s.OwnedBuffer = static_cast<uint8_t*>(std::malloc(kInitialOwnedCapacity));
  if (s.OwnedBuffer == nullptr) {
    delete object;
    return nullptr;
  }
  s.OwnedCapacity = kInitialOwnedCapacity;
  if (outer != nullptr) object->controlling_ = outer;
  // The start-up status is not examined: only the drawing operations depend
  // on it, and they cope with a missing token.
  GraphicsStartup(s.GraphicsStartup, &s.GraphicsToken);
  LockModule();
  object->started_ = true;
  return object;
}

VideoTransform::~VideoTransform() {
  if (started_) UnlockModule();
  if (state_.DrawingBitmap != nullptr) {
    DestroyDrawingBitmap(state_.DrawingBitmap);
    state_.DrawingBitmap = nullptr;
  }
  ReleasePictureBuffers(state_);
  if (started_) GraphicsShutdown(state_.GraphicsToken);
  if (classInfo_ != nullptr) classInfo_->Release();
}

namespace {

constexpr LCID kNeutralLocale = 0;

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
  // The class object lives as long as the module; references to it do not
  // keep the module loaded (LockServer does).
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    // An outer object must first hold the inner object's own unknown; every
    // other interface it obtains through that.
    if (pUnkOuter != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    VideoTransform* object = VideoTransform::Create(pUnkOuter);
    if (object == nullptr) return E_OUTOFMEMORY;
    // The query takes the first reference; a refused query tears the object
    // down.  Both go through the object's own unknown, never the outer one.
    IUnknown* inner = object->NonDelegatingUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(riid, ppvObject);
    inner->Release();
    return hr;
  }

  HRESULT LockServer(BOOL fLock) override {
    if (fLock) LockModule();
    else UnlockModule();
    return S_OK;
  }
};

}  // namespace

IClassFactory* ClassObject() {
  // Made on the first request; the language guards its construction against
  // concurrent first requests.  It holds no state, so it needs no other lock.
  static VideoTransformFactory factory;
  return &factory;
}

}  // namespace vorlane

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_VideoTransform) return CLASS_E_CLASSNOTAVAILABLE;
  return vorlane::ClassObject()->QueryInterface(riid, ppv);
}

namespace vorlane {

// The class's type information from the registered type library, loaded on
// the first call and kept by the object until its teardown.
HRESULT VideoTransform::GetClassInfo(ITypeInfo** ppTI) {
  if (ppTI == nullptr) return E_POINTER;
  *ppTI = nullptr;
  if (classInfo_ == nullptr) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_Vorlane, 1, 0, kNeutralLocale, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* info = nullptr;
    hr = library->GetTypeInfoOfGuid(CLSID_VideoTransform, &info);
    library->Release();
    if (FAILED(hr)) return hr;
    classInfo_ = info;
  }
  classInfo_->AddRef();
  *ppTI = classInfo_;
  return S_OK;
}

}  // namespace vorlane
