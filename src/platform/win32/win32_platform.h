// The Win32 realisation of the desktop seam, as the COM component uses it.
#pragma once

#include <windows.h>

#include "platform/desktop.h"

namespace nubelo::win32 {

// What the module knows of itself, kept here alone: its instance handle.
// What keeps it loaded is counted by module_ref.h.
//
// Called from DllMain on process attach: the module whose resources hold the
// artwork and whose window class the popups use.
void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

// The desktop and the toolkit of the calling thread.
Desktop& SharedDesktop();
Toolkit& SharedToolkit();

// DLL_THREAD_DETACH: the calling thread ends with popups still up. Its loop
// will never run them again, and the system takes such windows away without
// a message, so they are destroyed here, quietly: no close behaviour runs,
// and their objects, their resources and their count go with them.
void ReleaseCallingThreadPopups();

}  // namespace nubelo::win32
