#include "platform/win32/win32_platform.h"

#include "platform/win32/popup_window.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_toolkit.h"

namespace nubelo::win32 {
namespace {

HINSTANCE g_moduleInstance = nullptr;

// The module that holds this code, for a host that links it in directly
// and has no DllMain to report it.
HINSTANCE ModuleOfThisCode() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &module);
    return module;
}

}  // namespace

void SetModuleInstance(HINSTANCE instance) { g_moduleInstance = instance; }

HINSTANCE ModuleInstance() {
    if (!g_moduleInstance) g_moduleInstance = ModuleOfThisCode();
    return g_moduleInstance;
}

void ReleaseCallingThreadPopups() { Win32PopupWindow::ReleaseCallingThreadWindows(); }

Desktop& SharedDesktop() {
    static Win32Desktop desktop;
    return desktop;
}

Toolkit& SharedToolkit() {
    static Win32Toolkit toolkit;
    return toolkit;
}

}  // namespace nubelo::win32
