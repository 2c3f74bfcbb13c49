// What a host finds the moment a modeless Popup has returned, before its
// thread pumps a single message, and what it finds once it has pumped: the
// load's work that the call leaves to the thread's loop must not show before
// it, and what the call promises must be there when it returns. Each check
// prints "ok" or "not ok"; the exit code counts the failures.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "display_support.h"
#include "host_support.h"

namespace {

int g_failures = 0;

void Check(bool passed, const char* what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what);
    if (!passed) ++g_failures;
}

HWND OwnPopup() {
    for (HWND w : host::PopupsOfThread(GetCurrentThreadId()))
        if (host::IsTagged(w)) return w;
    return nullptr;
}

// The window above w in the z-order is none, or a topmost one: w is the top
// of the windows that are not topmost.
bool TopOfTheOrdinaryWindows(HWND w) {
    const HWND above = GetWindow(w, GW_HWNDPREV);
    return !above || (GetWindowLongPtrW(above, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

HICON Icon(HWND w, WPARAM which) {
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(w, WM_GETICON, which, 0, SMTO_BLOCK, 2000, &icon);
    return reinterpret_cast<HICON>(icon);
}

// A window of the host's thread that, asked for its title by the load's
// listing, shows another window of the thread: that one then stands above
// the popup, which the load has made before, until the load raises it.
HWND g_raised = nullptr;
bool g_armed = false;
LRESULT CALLBACK AskedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH && g_armed) {
        g_armed = false;
        g_raised = host::PlainWindow(L"ReturnCallsRaised", L"Editor", 0, 0, 200, 100);
        ShowWindow(g_raised, SW_SHOWNOACTIVATE);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ReturnedPopup(_Display* d, bool windowShownDuringLoad) {
    LONG seconds = 0;
    d->put_DisplayTimeSeconds(&seconds);
    g_armed = windowShownDuringLoad;
    Check(SUCCEEDED(d->Popup()), "Popup succeeds");
    const HWND w = OwnPopup();
    Check(w != nullptr, "the popup carries its tag when Popup returns");
    if (!w) return;
    Check(IsWindowVisible(w) != FALSE, "and it is visible");
    Check(host::ClosedByText(d) == L"OKCLICK", "and ClosedBy holds the untimed preset");
    if (windowShownDuringLoad) Check(g_raised != nullptr, "a window of the thread was shown during the load");
    Check(TopOfTheOrdinaryWindows(w), windowShownDuringLoad
                                          ? "and the popup stands above it: the top of the windows that are not topmost"
                                          : "and it is the top of the windows that are not topmost");
    const bool iconLater = host::WaitFor(5000, [&] { return Icon(w, ICON_SMALL) && Icon(w, ICON_BIG); });
    Check(iconLater, "once the thread has pumped, the window has its small and big icons");
    PostMessageW(w, WM_CLOSE, 0, 0);
    Check(host::WaitFor(30000, [] { return OwnPopup() == nullptr; }), "the popup closes when asked");
    if (g_raised) DestroyWindow(g_raised);
    g_raised = nullptr;
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    _Display* d = nullptr;
    Check(SUCCEEDED(host::CreateDisplay(&d)), "Nubelo.Display is created");
    // A plain window of the thread, which the load's listing asks for its title.
    WNDCLASSW wc{};
    wc.lpfnWndProc = AskedProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ReturnCallsAsked";
    RegisterClassW(&wc);
    const HWND asked = CreateWindowExW(0, wc.lpszClassName, L"Host notes", WS_OVERLAPPED, 0, 0, 100, 50, nullptr,
                                       nullptr, wc.hInstance, nullptr);
    Check(asked != nullptr, "the host's window is made");
    if (d) {
        ReturnedPopup(d, false);
        ReturnedPopup(d, true);
        d->Release();
    }
    if (asked) DestroyWindow(asked);
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
