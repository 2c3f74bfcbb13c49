// Self-registration: what DllRegisterServer and DllInstall write and what
// DllUnregisterServer and DllInstall remove, as one table written under one
// of two roots, plus the type library.
#pragma once

#include <windows.h>

namespace nubelo::component {

// Where the registration lives: the machine's classes (HKEY_CLASSES_ROOT,
// needs administrator rights) or the calling user's own classes
// (HKEY_CURRENT_USER\Software\Classes, which COM reads before the machine's).
enum class Scope { Machine, User };

// Writes the classes (Display and Notification), their ProgIDs and both type
// libraries (with their interfaces, for type-library marshalling). On failure whatever was written is removed.
HRESULT RegisterServer(Scope scope = Scope::Machine);
// Removes exactly what RegisterServer writes; what is already gone counts as
// removed, so it succeeds when run twice. Keys that the other bitness's build
// shares (the ProgID, the type library's common keys) stay while that build
// is still registered in the same scope.
HRESULT UnregisterServer(Scope scope = Scope::Machine);

// DllInstall: the command line "user", in any case, registers or removes the
// registration in the user's classes; any other command line is refused with
// E_INVALIDARG and changes nothing.
HRESULT Install(bool install, const wchar_t* commandLine);

}  // namespace nubelo::component
