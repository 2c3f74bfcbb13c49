// What the hosts that drive Nubelo.Display through its table of functions
// share: creating it by its ProgID and reading the thread's close reason.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "nubelo.h"

namespace host {

inline HRESULT CreateDisplay(_Display** result) {
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(L"Nubelo.Display", &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display, reinterpret_cast<void**>(result));
}

// The thread's ClosedBy, or "<failed>".
inline std::wstring ClosedBy(_Display* d) {
    BSTR text = nullptr;
    if (FAILED(d->get_ClosedBy(&text))) return L"<failed>";
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

}  // namespace host
