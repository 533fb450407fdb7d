// The module: its lock count (live objects plus outstanding class-object
// locks, the only value the module shares between objects), its class object
// and the path of its own file.
#pragma once

#include <string>

#include "vorlane/automation.h"

namespace vorlane {

void LockModule();
void UnlockModule();
long ModuleLockCount();

// The class object of VideoTransform, made on the first request and kept for
// the life of the module.
IClassFactory* ClassObject();

// The full path of the file this code was loaded from: the shared module by
// the path the loader opened it under, made absolute and normalised but with
// symbolic links kept (so that a registration naming libvorlane.so.1 still
// holds when an upgrade replaces the file behind it), or the program it is
// linked into.  HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it cannot be found.
HRESULT ModuleFilePath(std::string* path);

}  // namespace vorlane
