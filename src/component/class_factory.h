// The module's class objects, one per creatable class, from a table.
#pragma once

#include <windows.h>

namespace nubelo::component {

// DllGetClassObject: a new class factory for clsid, queried for iid.
// CLASS_E_CLASSNOTAVAILABLE for a class the module does not serve.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** result);

}  // namespace nubelo::component
