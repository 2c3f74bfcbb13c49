/*
 * Registers window classes under the module's instance, replacing one of the same name whose
 * procedure differs, and starts window timers.
 */
#include "platform/win32/module_window.h"

#include <algorithm>

#include "platform/long_timer.h"
#include "platform/win32/win32_platform.h"

namespace nubelo::win32 {

bool RegisterModuleWindowClass(WNDCLASSEXW design) {
    const HINSTANCE instance = ModuleInstance();
    design.cbSize = sizeof design;
    design.hInstance = instance;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExW(instance, design.lpszClassName, &existing)) {
        if (existing.lpfnWndProc == design.lpfnWndProc) return true;
        ::UnregisterClassW(design.lpszClassName, instance);
    }
    return ::RegisterClassExW(&design) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool ArmWindowTimer(HWND window, UINT_PTR id, uint64_t waitMs) {
    // Clamping comes before the narrowing to UINT: 0 becomes 1, and 4294967301 becomes the limit
    // instead of wrapping to 5.
    const UINT wait = UINT(std::clamp<uint64_t>(waitMs, 1, LongTimer::kPlatformLimitMs));
    // Arming an id that is already running replaces that timer.
    return ::SetTimer(window, id, wait, nullptr) != 0;
}

}  // namespace nubelo::win32
