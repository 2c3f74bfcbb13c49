// A timed, modal Nubelo.Display popup; returns how it closed.
#include <windows.h>

#include <string>

#include "nubelo.h"

// Creates the popup, passes its settings through pointers to locals and runs it. The answer is its
// closing text, CREATE-FAILED without an object, or FAILED when Popup or get_ClosedBy fails.
std::wstring ShowDisplay() {
    _Display* popup = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Display, nullptr, CLSCTX_INPROC_SERVER, IID__Display,
                                  reinterpret_cast<void**>(&popup));
    if (FAILED(hr)) return L"CREATE-FAILED";
    BSTR header = SysAllocString(L"Consumer: Display");
    LONG seconds = 1;
    VARIANT_BOOL modal = VARIANT_TRUE;
    popup->put_Header(&header);
    popup->put_DisplayTimeSeconds(&seconds);
    popup->put_ModalForm(&modal);
    hr = popup->Popup();
    BSTR closedBy = nullptr;
    if (SUCCEEDED(hr)) hr = popup->get_ClosedBy(&closedBy);
    // A BSTR stores its length, so text after an embedded null is kept.
    std::wstring result = SUCCEEDED(hr) ? std::wstring(closedBy, SysStringLen(closedBy)) : L"FAILED";
    SysFreeString(closedBy);
    SysFreeString(header);
    popup->Release();
    return result;
}
