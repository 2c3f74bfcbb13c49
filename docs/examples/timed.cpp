// A timed, modal popup from C++ through the interface's table of functions.
#include <windows.h>
#include <cstdio>

#include "nubelo.h"  // generated from nubelo.idl: _Display, CLSID_Display

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _Display* popup = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Display, nullptr, CLSCTX_INPROC_SERVER,
                                  IID__Display, reinterpret_cast<void**>(&popup));
    if (SUCCEEDED(hr)) {
        BSTR header = SysAllocString(L"Report ready");
        BSTR body = SysAllocString(L"The nightly report has been written.");
        LONG seconds = 2;
        VARIANT_BOOL modal = VARIANT_TRUE;
        popup->put_Header(&header);  // settings are passed by reference
        popup->put_Body(&body);
        popup->put_DisplayTimeSeconds(&seconds);
        popup->put_ModalForm(&modal);
        hr = popup->Popup();
        BSTR closedBy = nullptr;
        if (SUCCEEDED(hr)) hr = popup->get_ClosedBy(&closedBy);
        if (SUCCEEDED(hr)) std::printf("%ls\n", closedBy);  // AUTOCLOSE
        SysFreeString(closedBy);
        SysFreeString(header);
        SysFreeString(body);
        popup->Release();
    }
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
