/*
 * Finds and loads the type libraries carried in the module's own file, then picks single type
 * descriptions out of them. Each loader builds on the one before: path, library, type information
 * by GUID.
 */
#include "component/type_library.h"

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "component/module.h"
#include "core/ascii_text.h"
#include "nubelo.h"
#include "platform/win32/com_ptr.h"

namespace nubelo::component {

// An empty module path comes back empty, with no suffix, so the caller can tell failure.
// Notification, value 2, adds a backslash and "2".
std::wstring TypeLibraryPath(TypeLibrary which) {
    std::wstring path = ModulePath();
    if (path.empty() || which == TypeLibrary::Display) return path;
    const std::string number = IntegerText(static_cast<int>(which));
    return path + L"\\" + std::wstring(number.begin(), number.end());
}

HRESULT LoadModuleTypeLib(TypeLibrary which, ITypeLib** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    const std::wstring path = TypeLibraryPath(which);
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    // oleaut32 keeps loaded libraries by path, so this is cheap after the first.
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, result);
}

// The result is null on a failed load, and the local library reference is released on return.
HRESULT LoadModuleTypeInfo(TypeLibrary which, REFGUID guid, ITypeInfo** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    win32::ComPtr<ITypeLib> library;
    const HRESULT hr = LoadModuleTypeLib(which, library.put());
    if (FAILED(hr)) return hr;
    return library->GetTypeInfoOfGuid(guid, result);
}

HRESULT LoadDisplayTypeInfo(ITypeInfo** result) {
    return LoadModuleTypeInfo(TypeLibrary::Display, IID__Display, result);
}

}  // namespace nubelo::component
