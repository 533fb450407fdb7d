// Registration of type libraries, in the usual layout under
// HKEY_CLASSES_ROOT\TypeLib:
//
//   TypeLib\{LIBID}\<major>.<minor>            default: the library's help string (or name)
//   TypeLib\{LIBID}\<major>.<minor>\FLAGS      default: the library flags in hex
//   TypeLib\{LIBID}\<major>.<minor>\HELPDIR    default: the help folder
//   TypeLib\{LIBID}\<major>.<minor>\<lcid>\<win32|win64|...>   default: the library's file
//
// Version numbers and locales are written in hex without leading zeros, as
// the platform writes them.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wide_path.h"
#include "platform/registry_store.h"
#include "platform/strings.h"
#include "vorlane/registry.h"
#include "vorlane/typelib.h"

namespace vorlane::platform {
namespace {

constexpr LCID kNeutralLocale = 0;
constexpr LSTATUS kNotFound = ERROR_FILE_NOT_FOUND;
constexpr LCID kPrimaryLanguageMask = 0x3FF;

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

const char* SysKindName(SYSKIND kind) {
  switch (kind) {
    case SYS_WIN16: return "win16";
    case SYS_WIN32: return "win32";
    case SYS_MAC: return "mac";
    case SYS_WIN64: return "win64";
  }
  return nullptr;
}

// The system kinds a library may be registered under for this process, the
// one of its own pointer size first.
constexpr SYSKIND kNativeKinds[] = {sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32,
                                    sizeof(void*) == 8 ? SYS_WIN32 : SYS_WIN64};

std::string LibraryKey(REFGUID libId) { return "TypeLib\\" + GuidToString(libId); }
std::string VersionName(WORD major, WORD minor) { return Hex(major) + "." + Hex(minor); }

HRESULT FromStatus(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(status)); }

// Reads hex digits, 1 to 4 of them.
bool ParseHexWord(std::string_view text, unsigned* value) {
  if (text.empty() || text.size() > 4) return false;
  *value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    *value = *value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Reads "<major>.<minor>" in hex.
bool ParseVersion(std::string_view name, unsigned* major, unsigned* minor) {
  const size_t dot = name.find('.');
  return dot != name.npos && ParseHexWord(name.substr(0, dot), major) && ParseHexWord(name.substr(dot + 1), minor);
}

// The registered version key of the library with the wanted major version
// and the highest minor version not below the wanted one;
// ERROR_FILE_NOT_FOUND when there is none.
LSTATUS FindVersion(const std::string& library, WORD major, WORD minor, std::string* version) {
  std::vector<std::string> names;
  const LSTATUS status = ReadRegistrySubkeys(library, &names);
  if (status != ERROR_SUCCESS) return status;
  bool found = false;
  unsigned best = 0;
  for (const std::string& name : names) {
    unsigned m = 0, n = 0;
    if (!ParseVersion(name, &m, &n) || m != major || n < minor || (found && n <= best)) continue;
    found = true;
    best = n;
    *version = name;
  }
  return found ? ERROR_SUCCESS : kNotFound;
}

// The file registered for the library under the locale (or its primary
// language, or the neutral locale) and this process's system kind;
// ERROR_FILE_NOT_FOUND when there is none.
LSTATUS FindFile(const std::string& version, LCID lcid, std::string* file) {
  for (const LCID locale : {lcid, lcid & kPrimaryLanguageMask, kNeutralLocale}) {
    for (const SYSKIND kind : kNativeKinds) {
      const LSTATUS status = ReadRegistryValue(version + "\\" + Hex(locale) + "\\" + SysKindName(kind), "", file);
      if (status == ERROR_SUCCESS && !file->empty()) return ERROR_SUCCESS;
      if (status != ERROR_SUCCESS && status != kNotFound) return status;
    }
  }
  return kNotFound;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

HRESULT Register(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  TLIBATTR* attr = nullptr;
  HRESULT hr = library->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  if (attr == nullptr) return E_UNEXPECTED;
  const TLIBATTR a = *attr;
  library->ReleaseTLibAttr(attr);
  const char* kind = SysKindName(a.syskind);
  if (kind == nullptr) return E_INVALIDARG;

  BSTR name = nullptr;
  BSTR doc = nullptr;
  hr = library->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  const std::string title = SUCCEEDED(hr) ? Utf16ToUtf8(SysStringLen(doc) != 0 ? doc : name) : std::string();
  SysFreeString(name);
  SysFreeString(doc);

  const std::string file = platform::WideToPath(fullPath);
  const std::string help = helpDir != nullptr ? platform::WideToPath(helpDir) : FolderOf(file);
  const std::string version = LibraryKey(a.guid) + "\\" + VersionName(a.wMajorVerNum, a.wMinorVerNum);
  using Kind = RegistryEdit::Kind;
  const std::vector<RegistryEdit> edits = {
      {Kind::SetValue, version, "", title},
      {Kind::SetValue, version + "\\FLAGS", "", Hex(a.wLibFlags)},
      {Kind::SetValue, version + "\\HELPDIR", "", help},
      {Kind::SetValue, version + "\\" + Hex(a.lcid) + "\\" + kind, "", file},
  };
  return FromStatus(ApplyRegistryEdits(edits));
}

// Deletes the key at `path` with everything below it unless it has a subkey
// other than the `ignored` ones; a key that is not there is no error.
LSTATUS DeleteIfUnused(const std::string& path, std::initializer_list<std::string_view> ignored) {
  std::vector<std::string> names;
  LSTATUS status = ReadRegistrySubkeys(path, &names);
  if (status == kNotFound) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  for (const std::string& name : names)
    if (std::find(ignored.begin(), ignored.end(), name) == ignored.end()) return ERROR_SUCCESS;
  status = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
  return status == kNotFound ? ERROR_SUCCESS : status;
}

HRESULT Unregister(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
  const char* kind = SysKindName(syskind);
  if (kind == nullptr) return E_INVALIDARG;
  const std::string library = LibraryKey(libId);
  const std::string version = library + "\\" + VersionName(major, minor);
  const std::string locale = version + "\\" + Hex(lcid);
  LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, (locale + "\\" + kind).c_str());
  if (status == kNotFound) status = ERROR_SUCCESS;
  // Then whatever no other registration needs any more: the locale without
  // system kinds, the version without locales, the library without versions.
  if (status == ERROR_SUCCESS) status = DeleteIfUnused(locale, {});
  if (status == ERROR_SUCCESS) status = DeleteIfUnused(version, {"FLAGS", "HELPDIR"});
  if (status == ERROR_SUCCESS) status = DeleteIfUnused(library, {});
  return FromStatus(status);
}

HRESULT LoadRegistered(REFGUID libId, WORD major, WORD minor, LCID lcid, ITypeLib** library) {
  const std::string key = LibraryKey(libId);
  std::string version;
  std::string file;
  LSTATUS status = FindVersion(key, major, minor, &version);
  if (status == ERROR_SUCCESS) status = FindFile(key + "\\" + version, lcid, &file);
  // A registry that cannot be read says so; a library that is not in it is
  // not registered.
  if (status == kNotFound) return TYPE_E_LIBNOTREGISTERED;
  if (status != ERROR_SUCCESS) return FromStatus(status);
  return LoadTypeLib(platform::PathToWide(file).c_str(), library);
}

}  // namespace
}  // namespace vorlane::platform

extern "C" {

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (ptlib == nullptr || szFullPath == nullptr) return E_INVALIDARG;
  try {
    return vorlane::platform::Register(ptlib, szFullPath, szHelpDir);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
  try {
    return vorlane::platform::Unregister(libID, wVerMajor, wVerMinor, lcid, syskind);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  try {
    return vorlane::platform::LoadRegistered(rguid, wVerMajor, wVerMinor, lcid, pptlib);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // extern "C"
