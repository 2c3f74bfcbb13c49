// Window handles between the component's 32-bit integers and HWND.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/desktop.h"

namespace nubelo::win32 {

// Window handles carry 32 significant bits on every bitness; widening
// sign-extends, as the system does between 32- and 64-bit processes.
inline HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<intptr_t>(h)); }
inline WindowHandle ToHandle(HWND h) {
    return static_cast<WindowHandle>(static_cast<int32_t>(reinterpret_cast<intptr_t>(h)));
}

inline bool OwnedByCallingThread(HWND h) {
    return ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
}

}  // namespace nubelo::win32
