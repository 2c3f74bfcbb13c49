// Shows a timed Nubelo.Notification and a timed Nubelo.Display popup and
// prints how each closed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "nubelo_notification.h"

// Creates a notification through COM, shows it for a second and waits for its result, then calls
// ShowDisplay, printing one line for each.
std::wstring ShowDisplay();

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INotification* n = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Notification, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_INotification, reinterpret_cast<void**>(&n));
    if (SUCCEEDED(hr)) {
        BSTR header = SysAllocString(L"Consumer: Notification");
        BSTR result = nullptr;
        n->put_Header(header);
        n->put_DisplayTimeSeconds(1);
        hr = n->Show();
        // -1 sets no limit on the wait. The result string belongs to this caller, who frees it
        // below.
        if (SUCCEEDED(hr)) hr = n->Wait(-1, &result);
        if (SUCCEEDED(hr)) std::printf("Notification %ls\n", result);
        SysFreeString(result);
        SysFreeString(header);
        n->Release();
    }
    if (FAILED(hr)) std::printf("Notification failed 0x%08lx\n", static_cast<unsigned long>(hr));
    // The returned string is a temporary that lives until printf returns, so its pointer stays
    // valid.
    std::printf("Display %ls\n", ShowDisplay().c_str());
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
