// A C++ host of one popup, for the end-to-end tests.
//
//   popup_host [--icon N] [--header TEXT] [--body TEXT] [--time S] [--height TW]
//              [--width TW] [--transparency P] [--modal V] [--release] [--timeout S]
//              [--linger-until FILE]
//
// Creates Nubelo.Display through COM, sets what is given, calls Popup and
// pumps messages until its popups have closed, then prints ClosedBy. With
// --release it lets go of the object right after a modeless Popup and asks
// COM to free unused libraries; the popup must live on regardless. With
// --linger-until it goes on pumping messages after that, until FILE exists
// (or the timeout has passed): another process can then still call into it.
#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <string>

#include "display_support.h"
#include "host_support.h"

namespace {

struct Options {
    std::wstring header, body;
    bool hasHeader = false, hasBody = false;
    long icon = 0, time = 0, height = 0, width = 0, transparency = 0, modal = 0;
    bool hasIcon = false, hasTime = false, hasHeight = false, hasWidth = false,
         hasTransparency = false, hasModal = false;
    bool release = false;
    DWORD timeoutMs = 60000;
    std::wstring lingerUntil;
};

bool Parse(const std::vector<std::wstring>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--release") {
            o.release = true;
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const std::wstring& v = args[++i];
        const long n = std::wcstol(v.c_str(), nullptr, 10);
        if (a == L"--header") o.header = v, o.hasHeader = true;
        else if (a == L"--body") o.body = v, o.hasBody = true;
        else if (a == L"--icon") o.icon = n, o.hasIcon = true;
        else if (a == L"--time") o.time = n, o.hasTime = true;
        else if (a == L"--height") o.height = n, o.hasHeight = true;
        else if (a == L"--width") o.width = n, o.hasWidth = true;
        else if (a == L"--transparency") o.transparency = n, o.hasTransparency = true;
        else if (a == L"--modal") o.modal = n, o.hasModal = true;
        else if (a == L"--timeout") o.timeoutMs = static_cast<DWORD>(n) * 1000;
        else if (a == L"--linger-until") o.lingerUntil = v;
        else return false;
    }
    return true;
}

HRESULT Apply(_Display* d, const Options& o) {
    HRESULT hr = S_OK;
    auto step = [&](HRESULT r) { if (SUCCEEDED(hr)) hr = r; };
    if (o.hasIcon) { short v = static_cast<short>(o.icon); step(d->put_Icon(&v)); }
    if (o.hasHeader) {
        BSTR v = SysAllocStringLen(o.header.data(), static_cast<UINT>(o.header.size()));
        step(d->put_Header(&v));
        SysFreeString(v);
    }
    if (o.hasBody) {
        BSTR v = SysAllocStringLen(o.body.data(), static_cast<UINT>(o.body.size()));
        step(d->put_Body(&v));
        SysFreeString(v);
    }
    if (o.hasTime) { LONG v = o.time; step(d->put_DisplayTimeSeconds(&v)); }
    if (o.hasHeight) { LONG v = o.height; step(d->put_PopupHeight(&v)); }
    if (o.hasWidth) { LONG v = o.width; step(d->put_PopupWidth(&v)); }
    if (o.hasTransparency) { short v = static_cast<short>(o.transparency); step(d->put_TransparencyLevel(&v)); }
    if (o.hasModal) { VARIANT_BOOL v = static_cast<VARIANT_BOOL>(o.modal); step(d->put_ModalForm(&v)); }
    return hr;
}

using host::CreateDisplay;

// Asks the module itself whether it may be unloaded now.
const char* CanUnloadText() {
    HMODULE module = GetModuleHandleW(L"Nubelo.dll");
    if (!module) return "NOT-LOADED";
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    if (!canUnload) return "NO-EXPORT";
    return canUnload() == S_OK ? "S_OK" : "S_FALSE";
}

void PrintClosedBy() {
    // Any Display object of the thread reads the thread's close reason.
    _Display* reader = nullptr;
    if (FAILED(CreateDisplay(&reader))) {
        host::Line("CLOSEDBY-FAILED");
        return;
    }
    BSTR closedBy = nullptr;
    const HRESULT hr = reader->get_ClosedBy(&closedBy);
    if (SUCCEEDED(hr))
        host::Line("CLOSEDBY=%s", host::Utf8(std::wstring(closedBy, SysStringLen(closedBy))).c_str());
    else
        host::Line("CLOSEDBY-FAILED hr=%s", host::HrText(hr).c_str());
    SysFreeString(closedBy);
    reader->Release();
}

void Linger(const std::wstring& file, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < end)
        host::PumpFor(50);
    host::Line("LINGERED");
}

int Run(const Options& o) {
    _Display* display = nullptr;
    HRESULT hr = CreateDisplay(&display);
    if (FAILED(hr)) {
        host::Line("CREATE-FAILED hr=%s", host::HrText(hr).c_str());
        return 1;
    }
    hr = Apply(display, o);
    if (SUCCEEDED(hr)) hr = display->Popup();
    host::Line("POPUP hr=%s", host::HrText(hr).c_str());
    if (FAILED(hr)) {
        display->Release();
        return 1;
    }
    if (o.release) {
        display->Release();
        display = nullptr;
        host::Line("CANUNLOAD-WHILE-SHOWN=%s", CanUnloadText());
        CoFreeUnusedLibraries();
        host::Line("LOADED-AFTER-FREE=%s", GetModuleHandleW(L"Nubelo.dll") ? "yes" : "no");
    }
    const bool closed = host::PumpUntilNoWindows(o.timeoutMs);
    if (display) display->Release();
    if (!closed) {
        host::Line("TIMEOUT");
        return 2;
    }
    PrintClosedBy();
    if (o.release) host::Line("CANUNLOAD-AFTER=%s", CanUnloadText());
    if (!o.lingerUntil.empty()) Linger(o.lingerUntil, o.timeoutMs);
    return 0;
}

}  // namespace

int main() {
    Options options;
    if (!Parse(host::Arguments(), options)) {
        host::Line("usage: popup_host [--icon N] [--header T] [--body T] [--time S] [--height TW] "
                   "[--width TW] [--transparency P] [--modal V] [--release] [--timeout S] "
                   "[--linger-until FILE]");
        return 64;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int code = Run(options);
    CoUninitialize();
    return code;
}
