// What every window class of the module shares: its registration, and the
// arming of its windows' timers.
#pragma once

#include <windows.h>

#include <cstdint>

namespace nubelo::win32 {

// Registers the module's window class described by design (its name,
// procedure and look; the instance is the module's). A class of that name
// left by an earlier copy of the module that was since unloaded points into
// freed code: it is replaced. True when the class is ours to use.
bool RegisterModuleWindowClass(WNDCLASSEXW design);

// Arms the window's timer id for waitMs (a LongTimer's NextWait()): the
// platform timer waits at least 1 ms and at most its longest wait.
bool ArmWindowTimer(HWND window, UINT_PTR id, uint64_t waitMs);

}  // namespace nubelo::win32
