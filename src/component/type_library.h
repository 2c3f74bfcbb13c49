// The type libraries embedded in the module: Display's as resource
// 1 TYPELIB, the notification's as resource 2 TYPELIB.
#pragma once

#include <oaidl.h>

#include <string>

namespace nubelo::component {

// The resource index of each embedded library.
enum class TypeLibrary { Display = 1, Notification = 2 };

// The path that loads one library: the module's path, followed by
// "\2" for any library but the first (LoadTypeLib's own convention).
std::wstring TypeLibraryPath(TypeLibrary which);

// Loads one of the module's own type libraries without touching the registry.
HRESULT LoadModuleTypeLib(TypeLibrary which, ITypeLib** result);
inline HRESULT LoadModuleTypeLib(ITypeLib** result) {
    return LoadModuleTypeLib(TypeLibrary::Display, result);
}
// The type information with that GUID in one of the module's libraries.
HRESULT LoadModuleTypeInfo(TypeLibrary which, REFGUID guid, ITypeInfo** result);
// The type information of _Display, from which IDispatch is served.
HRESULT LoadDisplayTypeInfo(ITypeInfo** result);

}  // namespace nubelo::component
