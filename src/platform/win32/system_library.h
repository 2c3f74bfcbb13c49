// A system library that the DLL looks functions up in at run time, held
// loaded for the rest of the process: the functions found in it stay valid
// whatever the host loads and frees meanwhile.
#pragma once

#include <windows.h>

namespace nubelo::win32 {

// nullptr when the library cannot be found. One already loaded is taken
// with a reference of our own; otherwise it is loaded from the system
// folder only, never from the host's folder or the current one.
inline HMODULE HoldSystemLibrary(const wchar_t* name) {
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(0, name, &module)) return module;
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The function exported under name, as the type F, or nullptr.
template <class F>
F SystemFunction(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

}  // namespace nubelo::win32
