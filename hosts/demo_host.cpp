// The demo: a few notifications through Nubelo.Display, shown modeless from
// one thread, which then runs its message loop until they have all closed.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>

#include "host_support.h"
#include "nubelo.h"

namespace {

struct Notice {
    short icon;
    const wchar_t* header;
    const wchar_t* body;
    LONG seconds;
    short transparency;
};

const Notice kNotices[] = {
    {1, L"Build finished", L"Nubelo.dll was built and registered in a private Wine prefix.", 12, 0},
    {2, L"Three popups", L"They share the bottom-right corner, stacked upwards, oldest lowest.", 14, 0},
    {3, L"Half transparent", L"TransparencyLevel 50: this one is drawn at alpha 128.", 16, 50},
};

HRESULT Show(_Display* d, const Notice& n) {
    short icon = n.icon, transparency = n.transparency;
    LONG seconds = n.seconds;
    VARIANT_BOOL modeless = VARIANT_FALSE;
    BSTR header = SysAllocString(n.header);
    BSTR body = SysAllocString(n.body);
    HRESULT hr = d->put_Icon(&icon);
    if (SUCCEEDED(hr)) hr = d->put_Header(&header);
    if (SUCCEEDED(hr)) hr = d->put_Body(&body);
    if (SUCCEEDED(hr)) hr = d->put_DisplayTimeSeconds(&seconds);
    if (SUCCEEDED(hr)) hr = d->put_TransparencyLevel(&transparency);
    if (SUCCEEDED(hr)) hr = d->put_ModalForm(&modeless);
    if (SUCCEEDED(hr)) hr = d->Popup();
    SysFreeString(header);
    SysFreeString(body);
    return hr;
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    CLSID clsid{};
    _Display* d = nullptr;
    HRESULT hr = CLSIDFromProgID(L"Nubelo.Display", &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display,
                              reinterpret_cast<void**>(&d));
    for (const Notice& n : kNotices) {
        if (FAILED(hr)) break;
        hr = Show(d, n);
        host::PumpFor(300);  // let each one start its slide before the next
    }
    // Only a failure has anything to say: the popups speak for themselves.
    if (FAILED(hr)) {
        std::fprintf(stderr, "The demo's popups could not be shown: %s\n", host::HrText(hr).c_str());
        std::fflush(stderr);
    }
    if (d) d->Release();
    const bool closed = SUCCEEDED(hr) && host::PumpUntilNoWindows(120000);
    CoUninitialize();
    return closed ? 0 : 1;
}
