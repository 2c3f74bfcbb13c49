// What keeps the module loaded, and its path. Every object, window and timer
// of the module holds a win32::ModuleRef (platform/win32/module_ref.h); the
// server locks of its class factories are counted here, apart. Its instance
// handle is the platform's (win32_platform.h).
#pragma once

#include <windows.h>

#include <string>

namespace nubelo::component {

// The module's full path; throws std::bad_alloc, empty when it cannot be read.
std::wstring ModulePath();

// IClassFactory::LockServer. An unlock without a lock is ignored: the count
// never goes below zero, where it could hide a later lock.
void LockServer(bool lock);

// True when nothing of the module is in use: no module reference (object,
// popup window, thread timer, accessible object) and no server lock.
bool CanUnload();

}  // namespace nubelo::component
