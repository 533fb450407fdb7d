// DllRegisterServer and DllUnregisterServer: the module's registry entries.
//
// Registration writes, in this order and stopping at the first failure, the
// module's own entries (its AppID), the class entries (ProgIDs and the class
// key with its in-process server) and the type library.  Unregistration
// removes the class entries and the type library registration, then the
// module's own entries; the CLSID and AppID parents always stay.
#include <string>
#include <string_view>
#include <vector>

#include "automation/module.h"
#include "platform/wide_path.h"
#include "platform/registry_store.h"
#include "platform/strings.h"
#include "vorlane/registry.h"
#include "vorlane/vorlane.h"

namespace vorlane {
namespace {

// One key under HKEY_CLASSES_ROOT with its default value (null: none) and at
// most one named value.  Texts may hold the replacements %APPID%, %CLSID%,
// %LIBID% (braced GUIDs) and %MODULE% (the module's full path).
struct RegistryEntry {
  const char* key;
  const char* defaultValue;
  const char* valueName;
  const char* value;
};

// The module's own entries.  The AppID identifier is the library identifier.
constexpr RegistryEntry kModuleEntries[] = {
    {"AppID", nullptr, nullptr, nullptr},
    {"AppID\\%APPID%", "Vorlane", nullptr, nullptr},
    {"AppID\\Vorlane.DLL", nullptr, "AppID", "%APPID%"},
};
constexpr const char* kModuleRemovals[] = {"AppID\\%APPID%", "AppID\\Vorlane.DLL"};

constexpr const char* kClassKey = "CLSID\\%CLSID%";
constexpr RegistryEntry kClassEntries[] = {
    {"Vorlane.VideoTransform.1", "VideoTransform Object", nullptr, nullptr},
    {"Vorlane.VideoTransform.1\\CLSID", "%CLSID%", nullptr, nullptr},
    {"Vorlane.VideoTransform", "VideoTransform Object", nullptr, nullptr},
    {"Vorlane.VideoTransform\\CLSID", "%CLSID%", nullptr, nullptr},
    {"Vorlane.VideoTransform\\CurVer", "Vorlane.VideoTransform.1", nullptr, nullptr},
    {"CLSID\\%CLSID%", "VideoTransform Object", "AppID", "%APPID%"},
    {"CLSID\\%CLSID%\\ProgID", "Vorlane.VideoTransform.1", nullptr, nullptr},
    {"CLSID\\%CLSID%\\VersionIndependentProgID", "Vorlane.VideoTransform", nullptr, nullptr},
    {"CLSID\\%CLSID%\\Programmable", nullptr, nullptr, nullptr},
    {"CLSID\\%CLSID%\\InprocServer32", "%MODULE%", "ThreadingModel", "apartment"},
    {"CLSID\\%CLSID%\\TypeLib", "%LIBID%", nullptr, nullptr},
};
constexpr const char* kClassRemovals[] = {"Vorlane.VideoTransform.1", "Vorlane.VideoTransform",
                                          "CLSID\\%CLSID%"};

// A module path this long or longer does not fit the platform's path buffer.
constexpr size_t kMaxModulePath = 260;
constexpr const char* kTypeLibExtension = ".tlb";
// The name the build gives the library file it writes beside the module.
constexpr const char* kTypeLibFile = "Vorlane.tlb";

class Replacements {
 public:
  explicit Replacements(std::string module)
      : appId_(platform::GuidToString(LIBID_Vorlane)),
        clsid_(platform::GuidToString(CLSID_VideoTransform)),
        module_(std::move(module)) {}

  std::string Apply(std::string_view text) const {
    std::string out;
    while (!text.empty()) {
      const size_t at = text.find('%');
      const size_t end = at == text.npos ? text.npos : text.find('%', at + 1);
      if (end == text.npos) break;
      out.append(text.substr(0, at));
      const std::string_view name = text.substr(at + 1, end - at - 1);
      if (name == "APPID" || name == "LIBID") out += appId_;
      else if (name == "CLSID") out += clsid_;
      else if (name == "MODULE") out += module_;
      else out.append(text.substr(at, end - at + 1));
      text.remove_prefix(end + 1);
    }
    out.append(text);
    return out;
  }

 private:
  std::string appId_;
  std::string clsid_;
  std::string module_;
};

using platform::RegistryEdit;

// The edits that write `entries`.
template <size_t N>
std::vector<RegistryEdit> Writes(const RegistryEntry (&entries)[N], const Replacements& r) {
  std::vector<RegistryEdit> edits;
  for (const RegistryEntry& entry : entries) {
    const std::string key = r.Apply(entry.key);
    edits.push_back({RegistryEdit::Kind::CreateKey, key, {}, {}});
    if (entry.defaultValue != nullptr)
      edits.push_back({RegistryEdit::Kind::SetValue, key, {}, r.Apply(entry.defaultValue)});
    if (entry.valueName != nullptr)
      edits.push_back({RegistryEdit::Kind::SetValue, key, entry.valueName, r.Apply(entry.value)});
  }
  return edits;
}

// The edits that delete `keys` with everything below them (a key that is not
// there is no error).
template <size_t N>
std::vector<RegistryEdit> Removals(const char* const (&keys)[N], const Replacements& r) {
  std::vector<RegistryEdit> edits;
  for (const char* key : keys) edits.push_back({RegistryEdit::Kind::DeleteTree, r.Apply(key), {}, {}});
  return edits;
}

// Each group of entries is written as one change of the registry, so that a
// registration running at the same time in another process cannot come
// between deleting the old class key and writing the new one.
HRESULT Apply(const std::vector<RegistryEdit>& edits) {
  return HRESULT_FROM_WIN32(static_cast<uint32_t>(platform::ApplyRegistryEdits(edits)));
}

// The module's path as registration writes it.
HRESULT RegisteredModulePath(std::string* path) {
  HRESULT hr = ModuleFilePath(path);
  if (FAILED(hr)) return hr;
  if (platform::PathToWide(*path).size() >= kMaxModulePath) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

// The module's type library: stored in the module file itself, or else in a
// file beside it named after the module with the extension ".tlb" (its base
// name, the file name up to the first dot: libvorlane.tlb for libvorlane.so
// and libvorlane.so.1), or else in Vorlane.tlb, which the build writes there.
HRESULT LoadModuleTypeLib(const std::string& module, ITypeLib** library) {
  HRESULT hr = LoadTypeLib(platform::PathToWide(module).c_str(), library);
  if (SUCCEEDED(hr)) return hr;
  const size_t slash = module.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = module.substr(0, nameStart);
  const std::string name = module.substr(nameStart);
  const std::string baseName = name.substr(0, name.find('.'));
  if (!baseName.empty() && baseName + kTypeLibExtension != kTypeLibFile) {
    hr = LoadTypeLib(platform::PathToWide(folder + baseName + kTypeLibExtension).c_str(), library);
    if (SUCCEEDED(hr)) return hr;
  }
  return LoadTypeLib(platform::PathToWide(folder + kTypeLibFile).c_str(), library);
}

// Registered under the module's path, from where LoadRegTypeLib loads it.
HRESULT RegisterModuleTypeLib(const std::string& module) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadModuleTypeLib(module, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, platform::PathToWide(module).c_str(), nullptr);
  library->Release();
  return hr;
}

HRESULT UnregisterModuleTypeLib(const std::string& module) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadModuleTypeLib(module, &library);
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = library->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    library->ReleaseTLibAttr(attr);
  }
  library->Release();
  return hr;
}

HRESULT RegisterServer() {
  std::string module;
  HRESULT hr = RegisteredModulePath(&module);
  if (FAILED(hr)) return hr;
  const Replacements r(module);
  hr = Apply(Writes(kModuleEntries, r));
  if (FAILED(hr)) return hr;
  // The class key is made afresh: whatever an earlier registration left below it goes.
  std::vector<RegistryEdit> classEdits = {{RegistryEdit::Kind::DeleteTree, r.Apply(kClassKey), {}, {}}};
  for (RegistryEdit& edit : Writes(kClassEntries, r)) classEdits.push_back(std::move(edit));
  hr = Apply(classEdits);
  if (FAILED(hr)) return hr;
  return RegisterModuleTypeLib(module);
}

HRESULT UnregisterServer() {
  std::string module;
  HRESULT hr = RegisteredModulePath(&module);
  if (FAILED(hr)) return hr;
  const Replacements r(module);
  hr = Apply(Removals(kClassRemovals, r));
  if (SUCCEEDED(hr)) hr = UnregisterModuleTypeLib(module);
  if (SUCCEEDED(hr)) hr = Apply(Removals(kModuleRemovals, r));
  return hr;
}

template <class Call>
HRESULT Guarded(Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace
}  // namespace vorlane

extern "C" {

HRESULT DllRegisterServer() { return vorlane::Guarded(vorlane::RegisterServer); }
HRESULT DllUnregisterServer() { return vorlane::Guarded(vorlane::UnregisterServer); }

}  // extern "C"
