// The registry's own calls for the platform stand-in: reads of one value or
// one key's subkeys in a single look at the file, and several changes made as
// one.
#pragma once

#include <string>
#include <vector>

#include "vorlane/registry.h"

namespace vorlane::platform {

// The default value ("" name) or a named value of HKEY_CLASSES_ROOT\path;
// ERROR_FILE_NOT_FOUND when the key or the value is missing.
LSTATUS ReadRegistryValue(const std::string& path, const std::string& name, std::string* value);
// The names of the subkeys of HKEY_CLASSES_ROOT\path in order;
// ERROR_FILE_NOT_FOUND when the key is missing.
LSTATUS ReadRegistrySubkeys(const std::string& path, std::vector<std::string>* names);

// Changes made as one: under one lock, with one read and one write of the
// file, so that no other process sees or disturbs a state between them.
// Registration uses it, so that two processes that register the same class at
// the same time cannot undo each other's keys.
struct RegistryEdit {
  enum class Kind {
    CreateKey,     // the key at `path` (and its parents) exists afterwards
    SetValue,      // creates the key if needed and sets the value `name` ("" default) to `value`
    DeleteTree,    // the key at `path` with everything below it is gone afterwards
  };
  Kind kind;
  std::string path;  // below HKEY_CLASSES_ROOT, "\"-separated
  std::string name;
  std::string value;
};

// Applies the edits in order.  At the first one that fails (a key name that
// cannot be stored, deleting the root) nothing is written and its status is
// returned; otherwise the file is written once.
LSTATUS ApplyRegistryEdits(const std::vector<RegistryEdit>& edits);

}  // namespace vorlane::platform
