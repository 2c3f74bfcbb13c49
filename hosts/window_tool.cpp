// Looks at popups from outside their process, as another program on the
// desktop would, for the end-to-end tests.
//
//   window_tool info        TIMEOUT   the newest settled popup's title, pixel size,
//                                     task-bar styles, topmost flag and layer alpha
//   window_tool close       TIMEOUT   posts WM_CLOSE to the newest settled popup
//   window_tool exit-point  TIMEOUT   screen point at the centre of its close image
//   window_tool button-point TIMEOUT I N
//                                     screen point at the centre of button I of
//                                     the N buttons of the newest settled popup
//   window_tool wait-shown  TIMEOUT N waits until N popups have settled
//   window_tool wait-gone   TIMEOUT   waits until no popup is left
//   window_tool wait-watcher TIMEOUT  waits until a nubelo-popup --result watches
//                                     (its message-only window exists)
//   window_tool hold-focus  TIMEOUT   holds the foreground with a window of its own
//                                     through a popup's whole life (closing it once
//                                     it has settled) and says whether it kept it
//
// A popup has settled when it is visible and topmost: its slide-in is over.
// Every wait polls with a bound (TIMEOUT seconds) and exits 2 when it runs out.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

std::vector<HWND> Popups() { return host::TaggedWindows(); }
std::vector<HWND> SettledPopups() { return host::SettledPopups(); }
HWND Newest(const std::vector<HWND>& windows) { return host::Newest(windows); }
using host::WaitFor;

HWND WaitSettled(DWORD timeoutMs, size_t count = 1) {
    std::vector<HWND> settled;
    host::PumpUntil(timeoutMs, [&] { return (settled = SettledPopups()).size() >= count; });
    return settled.size() >= count ? Newest(settled) : nullptr;
}

int Info(DWORD timeoutMs) {
    HWND w = WaitSettled(timeoutMs);
    if (!w) return host::Line("TIMEOUT"), 2;
    RECT r{};
    GetWindowRect(w, &r);
    const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    BYTE alpha = 0;
    DWORD flags = 0;
    const bool layered = (ex & WS_EX_LAYERED) && GetLayeredWindowAttributes(w, nullptr, &alpha, &flags);
    const std::wstring title = host::TitleOf(w);
    host::Line("TITLE=%s", host::Utf8(title).c_str());
    host::Line("TITLE-LENGTH=%d", static_cast<int>(title.size()));
    host::Line("SIZE=%ldx%ld", r.right - r.left, r.bottom - r.top);
    host::Line("TOOLWINDOW=%d", (ex & WS_EX_TOOLWINDOW) ? 1 : 0);
    host::Line("APPWINDOW=%d", (ex & WS_EX_APPWINDOW) ? 1 : 0);
    host::Line("TOPMOST=%d", (ex & WS_EX_TOPMOST) ? 1 : 0);
    if (layered && (flags & LWA_ALPHA)) host::Line("ALPHA=%d", alpha);
    else host::Line("ALPHA=none");
    return 0;
}

int Close(DWORD timeoutMs) {
    HWND w = WaitSettled(timeoutMs);
    if (!w) return host::Line("TIMEOUT"), 2;
    PostMessageW(w, WM_CLOSE, 0, 0);
    host::Line("CLOSE-POSTED");
    return 0;
}

// The close image is 240 x 240 twips at the panel's top right: its centre
// lies 240 twips in from the window's right edge and 180 twips down.
int ExitPoint(DWORD timeoutMs) {
    HWND w = WaitSettled(timeoutMs);
    if (!w) return host::Line("TIMEOUT"), 2;
    RECT r{};
    GetWindowRect(w, &r);
    HDC screen = GetDC(nullptr);
    const double twipsPerPixel = 1440.0 / GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const long x = r.right - static_cast<long>(240 / twipsPerPixel + 0.5);
    const long y = r.top + static_cast<long>(180 / twipsPerPixel + 0.5);
    host::Line("%ld %ld", x, y);
    return 0;
}

// A notification's buttons stand in one row at the bottom right of the
// panel (30 twips inside the window), right-aligned, 1140 x 255 twips each
// with 60 between them and beside the panel's right edge, 15 above its
// bottom; the first of COUNT is the leftmost.
int ButtonPoint(DWORD timeoutMs, long index, long count) {
    HWND w = WaitSettled(timeoutMs);
    if (!w || index < 1 || index > count) return host::Line("TIMEOUT"), 2;
    RECT r{};
    GetWindowRect(w, &r);
    HDC screen = GetDC(nullptr);
    const double twipsPerPixel = 1440.0 / GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const double width = (r.right - r.left) * twipsPerPixel, height = (r.bottom - r.top) * twipsPerPixel;
    const double right = 30 + (width - 60) - 60 - (count - index) * (1140 + 60);
    const double top = 30 + (height - 60) - 15 - 255;
    host::Line("%ld %ld", r.left + static_cast<long>((right - 570) / twipsPerPixel + 0.5),
               r.top + static_cast<long>((top + 127) / twipsPerPixel + 0.5));
    return 0;
}

int WaitShown(DWORD timeoutMs, size_t count) {
    if (!WaitSettled(timeoutMs, count)) return host::Line("TIMEOUT"), 2;
    host::Line("SHOWN=%u", static_cast<unsigned>(SettledPopups().size()));
    return 0;
}

int WaitGone(DWORD timeoutMs) {
    if (!host::PumpUntil(timeoutMs, [] { return Popups().empty(); })) return host::Line("TIMEOUT"), 2;
    host::Line("GONE");
    return 0;
}

int WaitWatcher(DWORD timeoutMs) {
    auto watching = [] { return FindWindowExW(HWND_MESSAGE, nullptr, L"NubeloPopupWatcher", nullptr) != nullptr; };
    if (!host::PumpUntil(timeoutMs, watching)) return host::Line("TIMEOUT"), 2;
    host::Line("WATCHING");
    return 0;
}

int HoldFocus(DWORD timeoutMs) {
    HWND own = host::PlainWindow(L"NubeloFocusHolder", L"Focus holder", 100, 100, 400, 300);
    ShowWindow(own, SW_SHOW);
    SetForegroundWindow(own);
    SetFocus(own);
    if (!host::PumpUntil(timeoutMs, [&] { return GetForegroundWindow() == own; }))
        return host::Line("NO-FOREGROUND"), 3;
    host::Line("READY");

    // Watch from before the popup exists until it is gone again.
    bool kept = true;
    auto watch = [&] { kept = kept && GetForegroundWindow() == own; };
    HWND popup = nullptr;
    if (!host::PumpUntil(timeoutMs, [&] { watch(); return (popup = Newest(SettledPopups())) != nullptr; }))
        return host::Line("TIMEOUT"), 2;
    PostMessageW(popup, WM_CLOSE, 0, 0);
    if (!host::PumpUntil(timeoutMs, [&] { watch(); return !IsWindow(popup); }))
        return host::Line("TIMEOUT"), 2;
    watch();
    host::Line("FOREGROUND-KEPT=%d", kept ? 1 : 0);
    DestroyWindow(own);
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() < 2) {
        host::Line("usage: window_tool info|close|exit-point|wait-shown|wait-gone|wait-watcher|hold-focus TIMEOUT [N]");
        return 64;
    }
    const std::wstring& command = args[0];
    const DWORD timeoutMs = static_cast<DWORD>(std::wcstol(args[1].c_str(), nullptr, 10)) * 1000;
    if (command == L"info") return Info(timeoutMs);
    if (command == L"close") return Close(timeoutMs);
    if (command == L"exit-point") return ExitPoint(timeoutMs);
    if (command == L"wait-shown")
        return WaitShown(timeoutMs, args.size() > 2 ? std::wcstoul(args[2].c_str(), nullptr, 10) : 1);
    if (command == L"wait-gone") return WaitGone(timeoutMs);
    if (command == L"wait-watcher") return WaitWatcher(timeoutMs);
    if (command == L"button-point" && args.size() > 3)
        return ButtonPoint(timeoutMs, std::wcstol(args[2].c_str(), nullptr, 10),
                           std::wcstol(args[3].c_str(), nullptr, 10));
    if (command == L"hold-focus") return HoldFocus(timeoutMs);
    host::Line("unknown command");
    return 64;
}
