// What keeps the module loaded (live objects, server locks, and popup windows
// on screen), and its path. Its instance handle and its count of windows are
// the platform's (win32_platform.h).
#pragma once

#include <windows.h>

#include <string>

namespace nubelo::component {

// The module's full path; throws std::bad_alloc, empty when it cannot be read.
std::wstring ModulePath();

// Every COM object the module hands out counts from construction to
// destruction, class factories included.
void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);

// True when nothing of the module is in use: no object, no lock and no popup
// window, whose window procedure and timers are this module's code.
bool CanUnload();

}  // namespace nubelo::component
