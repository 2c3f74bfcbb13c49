// The type library embedded in the module as resource 1 TYPELIB.
#pragma once

#include <oaidl.h>

namespace nubelo::component {

// Loads the module's own type library without touching the registry.
HRESULT LoadModuleTypeLib(ITypeLib** result);
// The type information of _Display, from which IDispatch is served.
HRESULT LoadDisplayTypeInfo(ITypeInfo** result);

}  // namespace nubelo::component
