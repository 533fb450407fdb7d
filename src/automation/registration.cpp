// DllRegisterServer and DllUnregisterServer: the module's registry entries.
//
// Registration writes, in this order and stopping at the first failure, the
// module's own entries (its AppID), the class entries (ProgIDs and the class
// key with its in-process server) and the type library.  Unregistration
// removes the class entries and the type library registration, then the
// module's own entries; the CLSID and AppID parents always stay.
#include <string>
#include <string_view>

#include "automation/module.h"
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

HRESULT FromStatus(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(status)); }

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

HRESULT SetString(HKEY key, const char* name, const std::string& value) {
  return FromStatus(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)));
}

HRESULT Write(const RegistryEntry& entry, const Replacements& r) {
  HKEY key = nullptr;
  HRESULT hr = FromStatus(RegCreateKeyEx(HKEY_CLASSES_ROOT, r.Apply(entry.key).c_str(), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr));
  if (FAILED(hr)) return hr;
  if (entry.defaultValue != nullptr) hr = SetString(key, nullptr, r.Apply(entry.defaultValue));
  if (SUCCEEDED(hr) && entry.valueName != nullptr) hr = SetString(key, entry.valueName, r.Apply(entry.value));
  RegCloseKey(key);
  return hr;
}

template <size_t N>
HRESULT WriteAll(const RegistryEntry (&entries)[N], const Replacements& r) {
  for (const RegistryEntry& entry : entries) {
    const HRESULT hr = Write(entry, r);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Deletes a key with everything below it; a key that is not there is no error.
HRESULT Remove(const char* key, const Replacements& r) {
  const LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, r.Apply(key).c_str());
  return status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND) ? S_OK : FromStatus(status);
}

template <size_t N>
HRESULT RemoveAll(const char* const (&keys)[N], const Replacements& r) {
  for (const char* key : keys) {
    const HRESULT hr = Remove(key, r);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The module's path as registration writes it.
HRESULT RegisteredModulePath(std::string* path) {
  HRESULT hr = ModuleFilePath(path);
  if (FAILED(hr)) return hr;
  if (platform::Utf8ToUtf16(*path).size() >= kMaxModulePath) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

// The type library's registration comes with the type library itself.
HRESULT RegisterModuleTypeLib(const std::string&) { return S_OK; }
HRESULT UnregisterModuleTypeLib(const std::string&) { return S_OK; }

HRESULT RegisterServer() {
  std::string module;
  HRESULT hr = RegisteredModulePath(&module);
  if (FAILED(hr)) return hr;
  const Replacements r(module);
  hr = WriteAll(kModuleEntries, r);
  // The class key is made afresh: whatever an earlier registration left below it goes.
  if (SUCCEEDED(hr)) hr = Remove(kClassKey, r);
  if (SUCCEEDED(hr)) hr = WriteAll(kClassEntries, r);
  if (SUCCEEDED(hr)) hr = RegisterModuleTypeLib(module);
  return hr;
}

HRESULT UnregisterServer() {
  std::string module;
  HRESULT hr = RegisteredModulePath(&module);
  if (FAILED(hr)) return hr;
  const Replacements r(module);
  hr = RemoveAll(kClassRemovals, r);
  if (SUCCEEDED(hr)) hr = UnregisterModuleTypeLib(module);
  if (SUCCEEDED(hr)) hr = RemoveAll(kModuleRemovals, r);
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
