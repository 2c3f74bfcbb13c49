// The Win32 realisation of the desktop seam, as the COM component uses it.
#pragma once

#include <windows.h>

#include "platform/desktop.h"

namespace nubelo::win32 {

// Called from DllMain on process attach: the module whose resources hold the
// artwork and whose window class the popups use.
void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

// The desktop and the toolkit of the calling thread.
Desktop& SharedDesktop();
Toolkit& SharedToolkit();

// How many popup windows of this module exist right now, on any thread. The
// module must not be unloaded while any does.
long LivePopupWindows();
// How many thread timers (their message-only windows) exist right now; the
// module must not be unloaded while any does either.
long LiveThreadTimers();

}  // namespace nubelo::win32
