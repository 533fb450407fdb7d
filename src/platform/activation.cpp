// Activation: from a ProgID to its class identifier, and from a class
// identifier to a new object of the in-process server registered for it.
#include <dlfcn.h>

#include <string>

#include "platform/registry_store.h"
#include "platform/strings.h"
#include "vorlane/registry.h"

namespace vorlane::platform {
namespace {

constexpr LSTATUS kNotFound = ERROR_FILE_NOT_FOUND;

// The result of a registry read that did not succeed: `missing` when the key
// or value is not there; a registry that cannot be read says so.
HRESULT ReadFailure(LSTATUS status, HRESULT missing) {
  if (status == kNotFound) return missing;
  if (status == ERROR_NOT_ENOUGH_MEMORY) return E_OUTOFMEMORY;
  return HRESULT_FROM_WIN32(static_cast<uint32_t>(status));
}

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

HRESULT CreateInProcess(REFCLSID rclsid, IUnknown* outer, REFIID riid, void** ppv) {
  std::string module;
  const LSTATUS status = ReadRegistryValue("CLSID\\" + GuidToString(rclsid) + "\\InprocServer32", "", &module);
  if (status != ERROR_SUCCESS) return ReadFailure(status, REGDB_E_CLASSNOTREG);
  if (module.empty()) return REGDB_E_CLASSNOTREG;
  // The module stays loaded for the life of the process: objects and class
  // objects handed out from it may outlive this call by any time.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<GetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return CO_E_ERRORINDLL;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

}  // namespace
}  // namespace vorlane::platform

extern "C" {

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
  try {
    const std::string progId = vorlane::platform::Utf16ToUtf8(lpszProgID);
    // A ProgID is one key name: a path would reach another key.
    if (progId.empty() || progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    std::string text;
    const LSTATUS status = vorlane::platform::ReadRegistryValue(progId + "\\CLSID", "", &text);
    if (status != ERROR_SUCCESS) return vorlane::platform::ReadFailure(status, CO_E_CLASSSTRING);
    return vorlane::platform::ParseGuid(text, lpclsid) ? S_OK : CO_E_CLASSSTRING;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Only in-process servers exist here.
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  try {
    return vorlane::platform::CreateInProcess(rclsid, pUnkOuter, riid, ppv);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // extern "C"
