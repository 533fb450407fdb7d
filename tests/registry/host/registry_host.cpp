// A host process for the registry tests.  It links the shared module the way
// a C++ host does and runs one command against the registry file named by
// VORLANE_REGISTRY:
//   register | unregister       DllRegisterServer / DllUnregisterServer
//   create                      creates "Vorlane.VideoTransform" by ProgID, uses it
//                               and asks it for its class information
//   write TAG COUNT             registers, writes COUNT keys Stress\TAG\<n>, registers again
// It prints what failed and exits with 1, or exits with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorlane/vorlane.h"

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
  return 1;
}

int Create() {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(u"Vorlane.VideoTransform", &clsid);
  if (FAILED(hr)) return Fail("CLSIDFromProgID", hr);
  if (clsid != CLSID_VideoTransform) return Fail("CLSIDFromProgID gave another class", E_FAIL);
  IVideoTransform* object = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoTransform,
                        reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return Fail("CoCreateInstance", hr);
  if (DllCanUnloadNow() != S_FALSE) return Fail("DllCanUnloadNow with a live object", E_FAIL);
  // A picture in, the mask flag set, the picture out again.
  SAFEARRAYBOUND bounds[3] = {{4, 0}, {3, 0}, {2, 0}};
  SAFEARRAY* in = SafeArrayCreate(VT_UI1, 3, bounds);
  for (int i = 0; i < 24; ++i) static_cast<unsigned char*>(in->pvData)[i] = static_cast<unsigned char>(i * 7);
  VARIANT_BOOL mask = VARIANT_FALSE;
  SAFEARRAY* out = nullptr;
  if (object->SetSafeArray(&in) != S_OK || object->put_UseMask(VARIANT_TRUE) != S_OK ||
      object->get_UseMask(&mask) != S_OK || mask != VARIANT_TRUE || object->GetSafeArray(&out) != S_OK ||
      out == nullptr || std::memcmp(in->pvData, out->pvData, 24) != 0)
    return Fail("using the object", E_FAIL);
  SafeArrayDestroy(in);
  SafeArrayDestroy(out);
  // The class information comes from the registered type library.
  IProvideClassInfo* provider = nullptr;
  ITypeInfo* info = nullptr;
  hr = object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider));
  if (FAILED(hr)) return Fail("QueryInterface for IProvideClassInfo", hr);
  hr = provider->GetClassInfo(&info);
  provider->Release();
  if (FAILED(hr)) return Fail("GetClassInfo", hr);
  TYPEATTR* attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  const bool isClass = SUCCEEDED(hr) && attr->typekind == TKIND_COCLASS && attr->guid == CLSID_VideoTransform;
  if (SUCCEEDED(hr)) info->ReleaseTypeAttr(attr);
  info->Release();
  if (!isClass) return Fail("GetClassInfo gave another type", E_FAIL);
  object->Release();
  if (DllCanUnloadNow() != S_OK) return Fail("DllCanUnloadNow after the last release", E_FAIL);
  return 0;
}

int Write(const char* tag, int count) {
  HRESULT hr = DllRegisterServer();
  if (FAILED(hr)) return Fail("DllRegisterServer", hr);
  for (int i = 0; i < count; ++i) {
    const std::string path = std::string("Stress\\") + tag + "\\" + std::to_string(i);
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                    nullptr);
    if (status != ERROR_SUCCESS) return Fail("RegCreateKeyEx", HRESULT_FROM_WIN32(status));
    status = RegSetValueEx(key, "Writer", 0, REG_SZ, reinterpret_cast<const BYTE*>(tag),
                           static_cast<DWORD>(std::strlen(tag) + 1));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return Fail("RegSetValueEx", HRESULT_FROM_WIN32(status));
  }
  hr = DllRegisterServer();
  return FAILED(hr) ? Fail("DllRegisterServer", hr) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "register") {
    const HRESULT hr = DllRegisterServer();
    return FAILED(hr) ? Fail("DllRegisterServer", hr) : 0;
  }
  if (command == "unregister") {
    const HRESULT hr = DllUnregisterServer();
    return FAILED(hr) ? Fail("DllUnregisterServer", hr) : 0;
  }
  if (command == "create") return Create();
  if (command == "write" && argc == 4) return Write(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: registry_host register|unregister|create|write TAG COUNT\n");
  return 2;
}
