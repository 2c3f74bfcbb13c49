// What the hosts that drive Nubelo.Display through its table of functions
// share: creating it by its ProgID.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "nubelo.h"

namespace host {

inline HRESULT CreateDisplay(_Display** result) {
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(L"Nubelo.Display", &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display, reinterpret_cast<void**>(result));
}

}  // namespace host
