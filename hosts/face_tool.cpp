// Tells the face tests where the popups stand, so that they can read their
// pixels from a screenshot of the X display.
//
//   face_tool popups TIMEOUT N
//
// Waits until N popups have settled (visible and topmost) and have stood
// still for a moment, then prints
//
//   DPI=<the screen's pixels per inch>
//   WINDOW-COLOUR=<r> <g> <b>      the system colour COLOR_WINDOW
//   POPUP <left> <top> <width> <height>   one line per popup, oldest first
//
// Exits 2 when TIMEOUT seconds pass first.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

struct Popup {
    std::wstring title;
    RECT rect;
    bool operator==(const Popup& o) const { return title == o.title && EqualRect(&rect, &o.rect); }
};

std::vector<Popup> SettledPopups() {
    std::vector<Popup> found;
    for (HWND window : host::TaggedWindows()) {
        if (!host::IsSettled(window)) continue;
        Popup p{host::TitleOf(window), {}};
        GetWindowRect(window, &p.rect);
        found.push_back(p);
    }
    // The tags sort by creation time.
    std::sort(found.begin(), found.end(), [](const Popup& a, const Popup& b) { return a.title < b.title; });
    return found;
}

int Popups(DWORD timeoutMs, size_t count) {
    // Still means the same popups at the same places over several looks: the
    // column re-stacks every 100 ms.
    constexpr int kStillLooks = 5;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    std::vector<Popup> last;
    int still = 0;
    for (;;) {
        const std::vector<Popup> now = SettledPopups();
        still = (now.size() == count && now == last) ? still + 1 : 0;
        last = now;
        if (still >= kStillLooks) break;
        if (GetTickCount64() >= end) return host::Line("TIMEOUT settled=%u", unsigned(now.size())), 2;
        host::PumpFor(50);
    }
    HDC screen = GetDC(nullptr);
    host::Line("DPI=%d", GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    host::Line("WINDOW-COLOUR=%d %d %d", GetRValue(window), GetGValue(window), GetBValue(window));
    for (const Popup& p : last)
        host::Line("POPUP %ld %ld %ld %ld", p.rect.left, p.rect.top, p.rect.right - p.rect.left,
                   p.rect.bottom - p.rect.top);
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() < 3 || args[0] != L"popups") {
        host::Line("usage: face_tool popups TIMEOUT N");
        return 64;
    }
    const DWORD timeoutMs = static_cast<DWORD>(std::wcstol(args[1].c_str(), nullptr, 10)) * 1000;
    return Popups(timeoutMs, std::wcstoul(args[2].c_str(), nullptr, 10));
}
