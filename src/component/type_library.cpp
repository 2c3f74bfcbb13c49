#include "component/type_library.h"

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "component/com_ptr.h"
#include "component/module.h"
#include "nubelo.h"

namespace nubelo::component {

HRESULT LoadModuleTypeLib(ITypeLib** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    const std::wstring path = ModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    // oleaut32 keeps loaded libraries by path, so this is cheap after the first.
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, result);
}

HRESULT LoadDisplayTypeInfo(ITypeInfo** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    ComPtr<ITypeLib> library;
    const HRESULT hr = LoadModuleTypeLib(library.put());
    if (FAILED(hr)) return hr;
    return library->GetTypeInfoOfGuid(IID__Display, result);
}

}  // namespace nubelo::component
