// A host that shows timed popups one after another, each after the last has
// closed, and reports what the process holds as they pile up: a popup that
// leaves anything behind (a window, a GDI object, heap) shows as growth.
//
//   memory_host [--count K] [--report-at N] [--time S] [--modal 0|1]
//               [--close auto|settled] [--timeout S]
//
//   --count K      shows K popups (default 1000)
//   --report-at N  also reports after the N-th popup has closed (default 100)
//   --time S       each popup's DisplayTimeSeconds (default 1)
//   --modal 1      each Popup call returns when its popup has closed; 0 (the
//                  default): modeless, the host pumps until it has closed
//   --close        auto (default): each popup closes by itself; settled: a
//                  modeless popup is sent WM_CLOSE once it stands settled,
//                  which makes a quicker run through the same creation,
//                  slide-in, re-stacks and close
//   --plain 1      no Nubelo at all: the reference of what the window system
//                  itself keeps per window, each "popup" a plain layered,
//                  topmost tool window with a title, two fonts and a painted
//                  bitmap, moved up in ten 25 ms steps and destroyed
//
// Lines:
//   AT n WS=bytes      the working set after the n-th popup has closed
//   DONE MS=duration   or FAILED / TIMEOUT
#include <windows.h>
#include <oleauto.h>
#include <psapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display_support.h"
#include "host_support.h"

namespace {

struct Options {
    int count = 1000, reportAt = 100;
    LONG time = 1;
    bool modal = false, closeSettled = false, plain = false;
    DWORD timeoutMs = 60000;  // for each popup
};

bool Parse(const std::vector<std::wstring>& args, Options& o) {
    const bool parsed = host::ParseOptions(args, [&o](const std::wstring& a, const std::wstring& v, long n) {
        if (a == L"--count") o.count = static_cast<int>(n);
        else if (a == L"--report-at") o.reportAt = static_cast<int>(n);
        else if (a == L"--time") o.time = n;
        else if (a == L"--modal") o.modal = n != 0;
        else if (a == L"--close" && (v == L"auto" || v == L"settled")) o.closeSettled = v == L"settled";
        else if (a == L"--plain") o.plain = n != 0;
        else if (a == L"--timeout") o.timeoutMs = static_cast<DWORD>(n) * 1000;
        else return false;
        return true;
    });
    if (!parsed) return false;
    return o.count >= 1 && o.time > 0 && !(o.modal && o.closeSettled);
}

void Report(int n) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    host::Line("AT %d WS=%llu", n, static_cast<unsigned long long>(counters.WorkingSetSize));
}

// Shows one popup and returns once it has closed.
bool ShowAndWait(_Display* d, const Options& o, int index) {
    LONG time = o.time;
    VARIANT_BOOL modal = o.modal ? VARIANT_TRUE : VARIANT_FALSE;
    const std::wstring header = L"Memory " + std::to_wstring(index);
    BSTR text = SysAllocString(header.c_str());
    HRESULT hr = d->put_Header(&text);
    SysFreeString(text);
    if (SUCCEEDED(hr)) hr = d->put_DisplayTimeSeconds(&time);
    if (SUCCEEDED(hr)) hr = d->put_ModalForm(&modal);
    if (SUCCEEDED(hr)) hr = d->Popup();
    if (FAILED(hr)) return host::Line("FAILED %d hr=%s", index, host::HrText(hr).c_str()), false;
    if (o.modal) return true;
    bool closing = false;
    const bool closed = host::PumpUntil(o.timeoutMs, [&] {
        const std::vector<HWND> shown = host::ThreadVisibleWindows();
        if (o.closeSettled && !closing && !shown.empty() && host::IsSettled(shown.front())) {
            PostMessageW(shown.front(), WM_CLOSE, 0, 0);
            closing = true;
        }
        return shown.empty();
    });
    if (!closed) host::Line("TIMEOUT %d", index);
    return closed;
}

// --- the reference: plain windows -------------------------------------------------

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        RECT r{};
        GetWindowRect(window, &r);
        SetWindowPos(window, nullptr, r.left, r.top - 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA)) >= 10) DestroyWindow(window);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HDC buffer = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 300, 100);
        HGDIOBJ old = SelectObject(buffer, bitmap);
        HFONT fonts[] = {CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"),
                         CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma")};
        for (HFONT font : fonts) {
            HGDIOBJ was = SelectObject(buffer, font);
            TextOutW(buffer, 4, 4, L"Header and body", 15);
            SelectObject(buffer, was);
            DeleteObject(font);
        }
        BitBlt(dc, 0, 0, 300, 100, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, old);
        DeleteObject(bitmap);
        DeleteDC(buffer);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool ShowPlain(const Options& o, int index) {
    static const ATOM registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MemoryPlainWindow";
        return RegisterClassW(&wc);
    }();
    if (!registered) return host::Line("FAILED %d plain class", index), false;
    int steps = 0;
    const std::wstring title = L"Memory " + std::to_wstring(index);
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                             L"MemoryPlainWindow", title.c_str(), WS_POPUP, 900, 800, 300, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!w) return host::Line("FAILED %d plain window", index), false;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&steps));
    SetLayeredWindowAttributes(w, 0, 230, LWA_ALPHA);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    SetTimer(w, 1, 25, nullptr);
    const bool gone = host::PumpUntil(o.timeoutMs, [&] { return !IsWindow(w); });
    if (!gone) host::Line("TIMEOUT %d", index);
    return gone;
}

}  // namespace

int main() {
    Options options;
    if (!Parse(host::Arguments(), options)) {
        host::Line("usage: memory_host [--count K] [--report-at N] [--time S] [--modal 0|1] "
                   "[--close auto|settled] [--timeout S]");
        return 64;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    if (options.plain) {
        const ULONGLONG started = GetTickCount64();
        for (int i = 1; i <= options.count; ++i) {
            if (!ShowPlain(options, i)) return CoUninitialize(), 2;
            if (i == options.reportAt || i == options.count) Report(i);
        }
        host::Line("DONE MS=%llu", GetTickCount64() - started);
        CoUninitialize();
        return 0;
    }
    _Display* display = nullptr;
    const HRESULT hr = host::CreateDisplay(&display);
    int code = 1;
    if (SUCCEEDED(hr)) {
        const ULONGLONG started = GetTickCount64();
        code = 0;
        for (int i = 1; i <= options.count && code == 0; ++i) {
            if (!ShowAndWait(display, options, i)) code = 2;
            else if (i == options.reportAt || i == options.count) Report(i);
        }
        if (code == 0) host::Line("DONE MS=%llu", GetTickCount64() - started);
        display->Release();
    } else {
        host::Line("CREATE-FAILED hr=%s", host::HrText(hr).c_str());
    }
    CoUninitialize();
    return code;
}
