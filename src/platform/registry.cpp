// The registry stand-in: the keys under HKEY_CLASSES_ROOT, kept in one text
// file in the regedit format.
//
// The file holds nothing but the registry: a header line, then one section per
// key ("[HKEY_CLASSES_ROOT\a\b]") followed by its string values ('@="..."' for
// the default value, '"name"="..."' for named ones).  Every key is written,
// also one without values, so that empty keys survive.  Within a key the
// subkeys are kept in order of their names without regard to case.
//
// Each call reads the whole file.  A call that changes something does so under
// an exclusive lock on "<file>.lock" (read, change, write a temporary file,
// flush it, rename it over the old one), so that changes from several
// processes never overwrite one another and a reader sees either the old file
// or the new one, never a half-written one.  Queries need no lock.
#include "vorlane/registry.h"

#include "platform/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// An open key: its path below HKEY_CLASSES_ROOT.  The handle names the key; it
// holds nothing of the file, so other processes' changes are seen at once.
struct HKEY__ {
  std::vector<std::string> path;
};

namespace vorlane::platform {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";
constexpr std::string_view kDefaultFolder = "vorlane";
constexpr std::string_view kDefaultFile = "registry.reg";
constexpr size_t kMaxKeyNameLength = 255;  // characters of one key name
constexpr size_t kMaxKeyDepth = 512;       // levels of keys below the root
constexpr LSTATUS kNotFound = ERROR_FILE_NOT_FOUND;
constexpr uint32_t kClassesRootValue = 0x80000000u;
constexpr uint32_t kPredefinedMask = 0xFFFFFF00u;

// ---------------------------------------------------------------------------
// The registry in memory

struct Value {
  std::string name;  // "" is the key's default value
  std::string data;
};

struct Key {
  std::string name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;  // by name, without regard to case
};

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(FoldCase(a[i]));
    const auto y = static_cast<unsigned char>(FoldCase(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// The position of the first subkey whose name is not below `name`.
std::vector<std::unique_ptr<Key>>::iterator SubkeyPosition(Key& key, std::string_view name) {
  return std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                          [](const std::unique_ptr<Key>& k, std::string_view n) {
                            return CompareNoCase(k->name, n) < 0;
                          });
}

Key* FindSubkey(Key& key, std::string_view name) {
  auto at = SubkeyPosition(key, name);
  return at != key.subkeys.end() && EqualNoCase((*at)->name, name) ? at->get() : nullptr;
}

Key* FindOrAddSubkey(Key& key, std::string_view name, bool* created) {
  auto at = SubkeyPosition(key, name);
  if (at != key.subkeys.end() && EqualNoCase((*at)->name, name)) return at->get();
  auto fresh = std::make_unique<Key>();
  fresh->name = std::string(name);
  *created = true;
  return key.subkeys.insert(at, std::move(fresh))->get();
}

Key* FindKey(Key& root, const std::vector<std::string>& path) {
  Key* key = &root;
  for (const std::string& name : path) {
    key = FindSubkey(*key, name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

Value* FindValue(Key& key, std::string_view name) {
  for (Value& value : key.values)
    if (EqualNoCase(value.name, name)) return &value;
  return nullptr;
}

// Sets a value; true when that changed the registry.
bool SetValue(Key& key, const std::string& name, const std::string& data) {
  Value* value = FindValue(key, name);
  if (value == nullptr) {
    key.values.push_back(Value{name, data});
    return true;
  }
  if (value->data == data) return false;
  value->data = data;
  return true;
}

// Removes the key at `path` (not the root) with everything below it; false
// when there is no such key.
bool DeleteSubtree(Key& root, const std::vector<std::string>& path) {
  Key* parent = FindKey(root, {path.begin(), path.end() - 1});
  if (parent == nullptr || FindSubkey(*parent, path.back()) == nullptr) return false;
  parent->subkeys.erase(SubkeyPosition(*parent, path.back()));
  return true;
}

// A key name that the file can hold: not empty, not too long, no control
// characters (a line break would end the section line).
bool IsStorableKeyName(std::string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameLength) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Appends the names of a "\"-separated path; ERROR_BADKEY for a name that
// cannot be stored (an empty part included) or a path too deep.
LSTATUS AppendPath(std::string_view text, std::vector<std::string>* path) {
  if (text.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\\', start);
    const std::string_view name = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!IsStorableKeyName(name) || path->size() >= kMaxKeyDepth) return ERROR_BADKEY;
    path->emplace_back(name);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// ---------------------------------------------------------------------------
// The file format

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

void WriteKey(const Key& key, std::string& path, bool isRoot, std::string& out) {
  if (!isRoot || !key.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
    // The default value first, then the named values in the order they came.
    for (const Value& value : key.values)
      if (value.name.empty()) out += "@=" + Quote(value.data) + "\n";
    for (const Value& value : key.values)
      if (!value.name.empty()) out += Quote(value.name) + "=" + Quote(value.data) + "\n";
    out += '\n';
  }
  for (const auto& subkey : key.subkeys) {
    const size_t length = path.size();
    path += '\\';
    path += subkey->name;
    WriteKey(*subkey, path, false, out);
    path.resize(length);
  }
}

std::string Serialize(const Key& root) {
  std::string out(kHeader);
  out += "\n\n";
  std::string path(kRootName);
  WriteKey(root, path, true, out);
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a quoted string at the start of `line` and removes it from `line`;
// false when it is not one (no quote, no closing quote, an unknown escape).
bool TakeQuoted(std::string_view& line, std::string* out) {
  if (line.empty() || line.front() != '"') return false;
  out->clear();
  for (size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      line.remove_prefix(i + 1);
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i == line.size()) return false;
    switch (line[i]) {
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      default: return false;
    }
  }
  return false;
}

struct ParseError {
  size_t line = 0;
  std::string what;
};

// Reads a section line's key path ("HKEY_CLASSES_ROOT\a\b") into `path`.
bool ParseSectionPath(std::string_view inner, std::vector<std::string>* path, std::string* what) {
  if (!inner.empty() && inner.front() == '-') {
    *what = "key deletions are not kept in the registry file";
    return false;
  }
  const bool rootOnly = inner.size() == kRootName.size();
  if (inner.size() < kRootName.size() || !EqualNoCase(inner.substr(0, kRootName.size()), kRootName) ||
      (!rootOnly && inner[kRootName.size()] != '\\')) {
    *what = "only keys under HKEY_CLASSES_ROOT are kept in the registry file";
    return false;
  }
  if (rootOnly) return true;
  if (AppendPath(inner.substr(kRootName.size() + 1), path) != ERROR_SUCCESS) {
    *what = "a key name is empty, too long or too deep, or holds a control character";
    return false;
  }
  return true;
}

// Parses a whole file into `root`.  A file without content is an empty
// registry; anything the format does not allow is an error, so that no key or
// value is ever dropped without notice.
bool Parse(std::string_view text, Key& root, ParseError* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool seenHeader = false;
  Key* current = nullptr;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    error->line = number;
    if (!seenHeader) {
      if (line != kHeader) {
        error->what = "the file does not start with the line \"" + std::string(kHeader) + "\"";
        return false;
      }
      seenHeader = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        error->what = "a key line does not end with ']'";
        return false;
      }
      std::vector<std::string> path;
      if (!ParseSectionPath(line.substr(1, line.size() - 2), &path, &error->what)) return false;
      current = &root;
      bool created = false;
      for (const std::string& name : path) current = FindOrAddSubkey(*current, name, &created);
      continue;
    }
    if (line.front() != '@' && line.front() != '"') {
      error->what = "the line is neither a key nor a value";
      return false;
    }
    if (current == nullptr) {
      error->what = "a value comes before the first key";
      return false;
    }
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (!TakeQuoted(line, &name) || name.empty()) {
      error->what = "a value name is not a well-formed quoted string";
      return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') {
      error->what = "a value name is not followed by '='";
      return false;
    }
    line = Trim(line.substr(1));
    std::string data;
    if (line.empty() || line.front() != '"') {
      error->what = "only string values are kept in the registry file";
      return false;
    }
    if (!TakeQuoted(line, &data) || !Trim(line).empty()) {
      error->what = "a value is not a well-formed quoted string";
      return false;
    }
    if (FindValue(*current, name) != nullptr) {
      error->what = "a value is given twice for the same key";
      return false;
    }
    current->values.push_back(Value{std::move(name), std::move(data)});
  }
  return true;
}

// ---------------------------------------------------------------------------
// The file

struct Location {
  std::string file;
  std::string defaultFolder;  // created on first write; empty for $VORLANE_REGISTRY
};

LSTATUS Locate(Location* location) {
  const char* chosen = std::getenv("VORLANE_REGISTRY");
  if (chosen != nullptr && *chosen != 0) {
    location->file = chosen;
    return ERROR_SUCCESS;
  }
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr ? home : "";
    if (homeDir.empty()) {
      passwd entry{};
      passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
          found->pw_dir != nullptr)
        homeDir = found->pw_dir;
    }
    if (homeDir.empty()) return ERROR_PATH_NOT_FOUND;
    config = homeDir + "/.config";
  }
  location->defaultFolder = config + "/" + std::string(kDefaultFolder);
  location->file = location->defaultFolder + "/" + std::string(kDefaultFile);
  return ERROR_SUCCESS;
}

// Creates the default folder and its parents (owner-only, as configuration
// folders are).
LSTATUS MakeFolder(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ERROR_PATH_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// Reads the whole file; a missing file is an empty one.  `reason` receives
// what went wrong.
LSTATUS ReadFile(const std::string& file, std::string* text, std::string* reason) {
  text->clear();
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ERROR_SUCCESS;
    *reason = std::strerror(errno);
    return ERROR_CANTREAD;
  }
  struct stat info {};
  LSTATUS status = ERROR_SUCCESS;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = "not a regular file";
    status = ERROR_CANTREAD;
  }
  char buffer[65536];
  while (status == ERROR_SUCCESS) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text->append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      *reason = std::strerror(errno);
      status = ERROR_CANTREAD;
    }
  }
  close(fd);
  return status;
}

LSTATUS Load(const std::string& file, Key& root, std::string* problem) {
  std::string text;
  std::string reason;
  if (ReadFile(file, &text, &reason) != ERROR_SUCCESS) {
    if (problem != nullptr) *problem = file + ": cannot be read (" + reason + ")";
    return ERROR_CANTREAD;
  }
  ParseError error;
  if (!Parse(text, root, &error)) {
    if (problem != nullptr)
      *problem = file + ":" + std::to_string(error.line) + ": " + error.what;
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Writes the registry to a temporary file beside `file`, flushes it to the
// disk and renames it over `file`: the old file stays whole until the new one
// is complete.
LSTATUS Save(const std::string& file, const Key& root) {
  const std::string text = Serialize(root);
  std::string temporary = file + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return ERROR_CANTWRITE;
  struct stat old {};
  const mode_t mode = stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

// Holds an exclusive lock on "<file>.lock" while changes are made.  The lock
// file is never renamed or removed, so every process locks the same file.
class ChangeLock {
 public:
  ChangeLock() = default;
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;
  ~ChangeLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }

  LSTATUS Acquire(const std::string& file) {
    const std::string path = file + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_CANTWRITE;
    while (flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
  }

 private:
  int fd_ = -1;
};

// The registry as it is now, for a query.
LSTATUS Read(Key& root) {
  Location location;
  LSTATUS status = Locate(&location);
  if (status != ERROR_SUCCESS) return status;
  return Load(location.file, root, nullptr);
}

// A change to the registry: `change` edits the registry read under the lock
// and says whether it changed anything; the file is written only then.
using Change = std::function<LSTATUS(Key& root, bool& changed)>;

LSTATUS Update(const Change& change) {
  Location location;
  LSTATUS status = Locate(&location);
  if (status == ERROR_SUCCESS && !location.defaultFolder.empty()) status = MakeFolder(location.defaultFolder);
  if (status != ERROR_SUCCESS) return status;
  ChangeLock lock;
  status = lock.Acquire(location.file);
  if (status != ERROR_SUCCESS) return status;
  Key root;
  status = Load(location.file, root, nullptr);
  if (status != ERROR_SUCCESS) return status;
  bool changed = false;
  status = change(root, changed);
  if (status != ERROR_SUCCESS || !changed) return status;
  return Save(location.file, root);
}

// ---------------------------------------------------------------------------
// Handles

// HKEY_CLASSES_ROOT and the platform's other predefined roots are small
// constants with bit 31 set, which 64-bit hosts write zero- or sign-extended.
// Returns that 32-bit constant for such a handle and 0 for a key opened here.
uint32_t PredefinedValue(HKEY handle) {
  const uint64_t value = reinterpret_cast<uintptr_t>(handle);
  const uint64_t high = value >> 32;
  const auto low = static_cast<uint32_t>(value);
  return (high == 0 || high == 0xFFFFFFFFu) && (low & kPredefinedMask) == kClassesRootValue ? low : 0;
}

// The path that a handle names: HKEY_CLASSES_ROOT or a key opened here.  The
// other predefined roots are not kept.
LSTATUS HandlePath(HKEY handle, std::vector<std::string>* path) {
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  const uint32_t predefined = PredefinedValue(handle);
  if (predefined != 0) {
    if (predefined != kClassesRootValue) return ERROR_INVALID_HANDLE;
    path->clear();
    return ERROR_SUCCESS;
  }
  *path = handle->path;
  return ERROR_SUCCESS;
}

// The handle's path followed by `subKey`.
LSTATUS FullPath(HKEY handle, const char* subKey, std::vector<std::string>* path) {
  LSTATUS status = HandlePath(handle, path);
  if (status != ERROR_SUCCESS) return status;
  return subKey == nullptr ? ERROR_SUCCESS : AppendPath(subKey, path);
}

LSTATUS NewHandle(std::vector<std::string> path, PHKEY result) {
  auto* handle = new (std::nothrow) HKEY__{};
  if (handle == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  handle->path = std::move(path);
  *result = handle;
  return ERROR_SUCCESS;
}

// Runs one registry call; allocation failures in the containers become
// ERROR_NOT_ENOUGH_MEMORY, and nothing escapes as an exception.
template <class Call>
LSTATUS Guard(Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// The key an open handle names, read from the file into `root`;
// ERROR_KEY_DELETED when another writer has removed it since it was opened.
LSTATUS ReadOpenKey(HKEY hKey, Key& root, Key** key) {
  std::vector<std::string> path;
  LSTATUS status = HandlePath(hKey, &path);
  if (status != ERROR_SUCCESS) return status;
  status = Read(root);
  if (status != ERROR_SUCCESS) return status;
  *key = FindKey(root, path);
  return *key != nullptr ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// A key read for one of the calls below; ERROR_FILE_NOT_FOUND when missing.
LSTATUS ReadKey(const std::string& path, Key& root, Key** key) {
  std::vector<std::string> names;
  LSTATUS status = AppendPath(path, &names);
  if (status != ERROR_SUCCESS) return kNotFound;
  status = Read(root);
  if (status != ERROR_SUCCESS) return status;
  *key = FindKey(root, names);
  return *key != nullptr ? ERROR_SUCCESS : kNotFound;
}

}  // namespace

LSTATUS ReadRegistryValue(const std::string& path, const std::string& name, std::string* value) {
  return Guard([&]() -> LSTATUS {
    Key root;
    Key* key = nullptr;
    const LSTATUS status = ReadKey(path, root, &key);
    if (status != ERROR_SUCCESS) return status;
    const Value* found = FindValue(*key, name);
    if (found == nullptr) return kNotFound;
    *value = found->data;
    return ERROR_SUCCESS;
  });
}

LSTATUS ReadRegistrySubkeys(const std::string& path, std::vector<std::string>* names) {
  return Guard([&]() -> LSTATUS {
    Key root;
    Key* key = nullptr;
    const LSTATUS status = ReadKey(path, root, &key);
    if (status != ERROR_SUCCESS) return status;
    names->clear();
    for (const auto& subkey : key->subkeys) names->push_back(subkey->name);
    return ERROR_SUCCESS;
  });
}

LSTATUS ApplyRegistryEdits(const std::vector<RegistryEdit>& edits) {
  return Guard([&]() -> LSTATUS {
    std::vector<std::vector<std::string>> paths(edits.size());
    for (size_t i = 0; i < edits.size(); ++i) {
      const LSTATUS status = AppendPath(edits[i].path, &paths[i]);
      if (status != ERROR_SUCCESS) return status;
      if (paths[i].empty() && edits[i].kind == RegistryEdit::Kind::DeleteTree) return ERROR_ACCESS_DENIED;
    }
    return Update([&](Key& root, bool& changed) -> LSTATUS {
      for (size_t i = 0; i < edits.size(); ++i) {
        const RegistryEdit& edit = edits[i];
        const std::vector<std::string>& path = paths[i];
        if (edit.kind == RegistryEdit::Kind::DeleteTree) {
          if (DeleteSubtree(root, path)) changed = true;
          continue;
        }
        Key* key = &root;
        for (const std::string& name : path) key = FindOrAddSubkey(*key, name, &changed);
        if (edit.kind == RegistryEdit::Kind::SetValue && SetValue(*key, edit.name, edit.value)) changed = true;
      }
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace vorlane::platform

using namespace vorlane::platform;

extern "C" {

LSTATUS RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD, char*, DWORD, REGSAM, void*,
                       PHKEY phkResult, DWORD* lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Guard([&]() -> LSTATUS {
    std::vector<std::string> base;
    LSTATUS status = HandlePath(hKey, &base);
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::string> path = base;
    if (lpSubKey != nullptr) status = AppendPath(lpSubKey, &path);
    if (status != ERROR_SUCCESS) return status;
    bool created = false;
    status = Update([&](Key& root, bool& changed) -> LSTATUS {
      Key* key = FindKey(root, base);
      if (key == nullptr) return ERROR_KEY_DELETED;
      for (size_t i = base.size(); i < path.size(); ++i) key = FindOrAddSubkey(*key, path[i], &created);
      changed = created;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    if (lpdwDisposition != nullptr)
      *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(std::move(path), phkResult);
  });
}

LSTATUS RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Guard([&]() -> LSTATUS {
    std::vector<std::string> base;
    LSTATUS status = HandlePath(hKey, &base);
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::string> path = base;
    if (lpSubKey != nullptr) status = AppendPath(lpSubKey, &path);
    if (status != ERROR_SUCCESS) return status == ERROR_BADKEY ? kNotFound : status;
    Key root;
    status = Read(root);
    if (status != ERROR_SUCCESS) return status;
    if (FindKey(root, base) == nullptr) return ERROR_KEY_DELETED;
    if (FindKey(root, path) == nullptr) return kNotFound;
    return NewHandle(std::move(path), phkResult);
  });
}

LSTATUS RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                      DWORD cbData) {
  if (dwType != REG_SZ || (lpData == nullptr && cbData != 0)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LSTATUS {
    std::vector<std::string> path;
    LSTATUS status = HandlePath(hKey, &path);
    if (status != ERROR_SUCCESS) return status;
    // A string ends at its first null character, whether cbData counts it or not.
    const auto* chars = reinterpret_cast<const char*>(lpData);
    const std::string data(chars, cbData == 0 ? 0 : strnlen(chars, cbData));
    const std::string name = lpValueName != nullptr ? lpValueName : "";
    return Update([&](Key& root, bool& changed) -> LSTATUS {
      Key* key = FindKey(root, path);
      if (key == nullptr) return ERROR_KEY_DELETED;
      changed = SetValue(*key, name, data);
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                        DWORD* lpcbData) {
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LSTATUS {
    Key root;
    Key* key = nullptr;
    const LSTATUS status = ReadOpenKey(hKey, root, &key);
    if (status != ERROR_SUCCESS) return status;
    const Value* value = FindValue(*key, lpValueName != nullptr ? lpValueName : "");
    if (value == nullptr) return kNotFound;
    if (lpType != nullptr) *lpType = REG_SZ;
    const uint64_t needed = uint64_t{value->data.size()} + 1;
    if (needed > 0xFFFFFFFFu) return ERROR_MORE_DATA;
    if (lpcbData == nullptr) return ERROR_SUCCESS;
    const DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(needed);
    if (lpData == nullptr) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    std::memcpy(lpData, value->data.c_str(), static_cast<size_t>(needed));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKey(HKEY hKey, const char* lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LSTATUS {
    std::vector<std::string> path;
    LSTATUS status = FullPath(hKey, lpSubKey, &path);
    if (status != ERROR_SUCCESS) return status == ERROR_BADKEY ? kNotFound : status;
    if (path.empty()) return ERROR_ACCESS_DENIED;  // the root stays
    return Update([&](Key& root, bool& changed) -> LSTATUS {
      Key* parent = FindKey(root, {path.begin(), path.end() - 1});
      Key* key = parent != nullptr ? FindSubkey(*parent, path.back()) : nullptr;
      if (key == nullptr) return kNotFound;
      if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
      parent->subkeys.erase(SubkeyPosition(*parent, path.back()));
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegDeleteTree(HKEY hKey, const char* lpSubKey) {
  return Guard([&]() -> LSTATUS {
    std::vector<std::string> path;
    LSTATUS status = FullPath(hKey, lpSubKey, &path);
    if (status != ERROR_SUCCESS) return status == ERROR_BADKEY ? kNotFound : status;
    const bool emptyOnly = lpSubKey == nullptr;
    if (path.empty() && !emptyOnly) return ERROR_ACCESS_DENIED;
    return Update([&](Key& root, bool& changed) -> LSTATUS {
      if (emptyOnly) {
        Key* key = FindKey(root, path);
        if (key == nullptr) return ERROR_KEY_DELETED;
        changed = !key->values.empty() || !key->subkeys.empty();
        key->values.clear();
        key->subkeys.clear();
        return ERROR_SUCCESS;
      }
      if (!DeleteSubtree(root, path)) return kNotFound;
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD*, char* lpClass,
                     DWORD* lpcchClass, void*) {
  if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LSTATUS {
    Key root;
    Key* key = nullptr;
    const LSTATUS status = ReadOpenKey(hKey, root, &key);
    if (status != ERROR_SUCCESS) return status;
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& name = key->subkeys[dwIndex]->name;
    if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    // Keys here have no class name.
    if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
      lpClass[0] = 0;
      *lpcchClass = 0;
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD*,
                     DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LSTATUS {
    Key root;
    Key* key = nullptr;
    const LSTATUS status = ReadOpenKey(hKey, root, &key);
    if (status != ERROR_SUCCESS) return status;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& value = key->values[dwIndex];
    const uint64_t needed = uint64_t{value.data.size()} + 1;
    if (value.name.size() >= *lpcchValueName || needed > 0xFFFFFFFFu) return ERROR_MORE_DATA;
    if (lpcbData != nullptr) {
      const DWORD room = *lpcbData;
      *lpcbData = static_cast<DWORD>(needed);
      if (lpData != nullptr && room < needed) return ERROR_MORE_DATA;
      if (lpData != nullptr) std::memcpy(lpData, value.data.c_str(), static_cast<size_t>(needed));
    }
    std::memcpy(lpValueName, value.name.c_str(), value.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpType != nullptr) *lpType = REG_SZ;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (hKey == nullptr) return ERROR_INVALID_HANDLE;
  const uint32_t predefined = PredefinedValue(hKey);
  if (predefined != 0) return predefined == kClassesRootValue ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  delete hKey;
  return ERROR_SUCCESS;
}

LSTATUS RegistryDescribeProblem(char* buffer, DWORD size) {
  return Guard([&]() -> LSTATUS {
    Location location;
    std::string message;
    LSTATUS status = Locate(&location);
    if (status != ERROR_SUCCESS) {
      message = "no registry file: neither VORLANE_REGISTRY nor a home folder is set";
    } else {
      Key root;
      status = Load(location.file, root, &message);
      if (status == ERROR_SUCCESS) message = location.file;
    }
    if (buffer != nullptr && size > 0) {
      const size_t n = std::min<size_t>(message.size(), size - 1);
      std::memcpy(buffer, message.data(), n);
      buffer[n] = 0;
    }
    return status;
  });
}

}  // extern "C"
