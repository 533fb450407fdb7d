// The module's lock count: live objects plus outstanding class-object locks.
// It is the only value the module shares between objects.
#pragma once

namespace vorlane {

void LockModule();
void UnlockModule();
long ModuleLockCount();

}  // namespace vorlane
