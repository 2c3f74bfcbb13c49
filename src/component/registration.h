// Self-registration: what DllRegisterServer writes and DllUnregisterServer
// removes, as one table, plus the type library.
#pragma once

#include <windows.h>

namespace nubelo::component {

// Writes the class, its ProgID and the type library (with _Display for
// type-library marshalling). On failure whatever was written is removed.
HRESULT RegisterServer();
// Removes exactly what RegisterServer writes; what is already gone counts as
// removed, so it succeeds when run twice.
HRESULT UnregisterServer();

}  // namespace nubelo::component
