// Looks at the shared column from outside, as another program on the desktop
// would, for the column tests and the benchmark.
//
//   column_probe column                  the column now, oldest first, and its checks
//   column_probe wait-column TIMEOUT N   waits until exactly N popups stand, settled
//                                        and stacked as the column rule puts them, and
//                                        stay so for a while; prints the column
//   column_probe close-all               posts WM_CLOSE to every popup
//   column_probe close-title TITLE       posts WM_CLOSE to the popup with that title
//   column_probe clutter N               owns N hidden top-level windows until killed
//   column_probe signal NAME             sets the named event
//   column_probe late-tag DELAY          shows a plain topmost window 344 x 82 pixels,
//                                        and DELAY ms later gives it a fresh tag:
//                                        CREATED, TAGGED TITLE=tag, then JOINED once
//                                        it has been moved onto the work area's
//                                        right edge, and CLOSED when WM_CLOSE comes
//
// The checks, each printed as NAME=1 or NAME=0, with W and H the work area's
// width and height in pixels: every popup visible and topmost (SETTLED), every
// right edge at x = W (RIGHT-EDGES), the oldest popup's bottom at y = H
// (BOTTOM), each newer popup above the older ones (OLDEST-LOWEST), no two
// popups overlapping (NO-OVERLAP), and each popup sitting directly on the one
// before (CONTIGUOUS). Positions count from the work area's width and height
// alone, wherever the work area starts. Waits poll with a bound and exit 2
// when it runs out.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

struct Seen {
    HWND window;
    std::wstring title;
    RECT rect;
    bool visible, topmost;
};

// The column's order: by title, then by the handle as decimal text.
std::wstring SortKey(const Seen& s) {
    return s.title + L'\0' + std::to_wstring(static_cast<int32_t>(reinterpret_cast<intptr_t>(s.window)));
}

std::vector<Seen> Column() {
    const std::vector<HWND> found = host::TaggedWindows();
    std::vector<Seen> column;
    for (HWND w : found) {
        Seen s{w, host::TitleOf(w), {}, IsWindowVisible(w) != FALSE,
               (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0};
        if (!GetWindowRect(w, &s.rect)) continue;  // gone meanwhile
        column.push_back(s);
    }
    std::sort(column.begin(), column.end(),
              [](const Seen& a, const Seen& b) { return SortKey(a) < SortKey(b); });
    return column;
}

RECT WorkArea() {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

struct Checks {
    bool settled = true, rightEdges = true, bottom = true, oldestLowest = true, noOverlap = true,
         contiguous = true;
    bool All() const { return settled && rightEdges && bottom && oldestLowest && noOverlap && contiguous; }
};

Checks Check(const std::vector<Seen>& column, const RECT& area) {
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    Checks c;
    for (size_t i = 0; i < column.size(); ++i) {
        const RECT& r = column[i].rect;
        c.settled = c.settled && column[i].visible && column[i].topmost;
        c.rightEdges = c.rightEdges && r.right == width;
        if (i == 0) c.bottom = r.bottom == height;
        if (i > 0) {
            const RECT& below = column[i - 1].rect;
            c.oldestLowest = c.oldestLowest && r.top < below.top;
            c.contiguous = c.contiguous && r.bottom == below.top;
        }
        for (size_t j = 0; j < i; ++j) {
            RECT both;
            c.noOverlap = c.noOverlap && !IntersectRect(&both, &r, &column[j].rect);
        }
    }
    return c;
}

void Print(const std::vector<Seen>& column, const RECT& area) {
    host::Line("WORKAREA=%ld,%ld,%ld,%ld", area.left, area.top, area.right, area.bottom);
    host::Line("COUNT=%u", static_cast<unsigned>(column.size()));
    for (size_t i = 0; i < column.size(); ++i) {
        const Seen& s = column[i];
        host::Line("POPUP %u RECT=%ld,%ld,%ld,%ld VISIBLE=%d TOPMOST=%d TITLE=%s", static_cast<unsigned>(i),
                   s.rect.left, s.rect.top, s.rect.right, s.rect.bottom, s.visible ? 1 : 0, s.topmost ? 1 : 0,
                   host::Utf8(s.title).c_str());
    }
    const Checks c = Check(column, area);
    host::Line("SETTLED=%d", c.settled);
    host::Line("RIGHT-EDGES=%d", c.rightEdges);
    host::Line("BOTTOM=%d", c.bottom);
    host::Line("OLDEST-LOWEST=%d", c.oldestLowest);
    host::Line("NO-OVERLAP=%d", c.noOverlap);
    host::Line("CONTIGUOUS=%d", c.contiguous);
}

bool SameRects(const std::vector<Seen>& a, const std::vector<Seen>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].window != b[i].window || !EqualRect(&a[i].rect, &b[i].rect)) return false;
    return true;
}

// A column that holds its shape through this many polls, 50 ms apart, spans
// several re-stack periods of every popup: it has settled, it does not jitter.
constexpr int kStablePolls = 10;

int WaitColumn(DWORD timeoutMs, size_t count) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    std::vector<Seen> previous;
    int stable = 0;
    for (;;) {
        const RECT area = WorkArea();
        std::vector<Seen> column = Column();
        const bool good = column.size() == count && Check(column, area).All();
        stable = good && (stable == 0 || SameRects(column, previous)) ? stable + 1 : 0;
        previous = column;
        if (stable >= kStablePolls) {
            Print(column, area);
            return 0;
        }
        if (GetTickCount64() >= end) {
            host::Line("TIMEOUT");
            Print(column, area);
            return 2;
        }
        host::PumpFor(50);
    }
}

int CloseAll() {
    for (const Seen& s : Column()) PostMessageW(s.window, WM_CLOSE, 0, 0);
    host::Line("CLOSE-POSTED");
    return 0;
}

int CloseTitle(const std::wstring& title) {
    for (const Seen& s : Column()) {
        if (s.title != title) continue;
        PostMessageW(s.window, WM_CLOSE, 0, 0);
        host::Line("CLOSE-POSTED");
        return 0;
    }
    host::Line("NOT-FOUND");
    return 2;
}

int Clutter(int count) {
    for (int i = 0; i < count; ++i) {
        if (!host::PlainWindow(L"ColumnClutter", L"Other window " + std::to_wstring(i), 0, 0, 200, 100))
            return host::Line("CREATE-FAILED %d", i), 1;
    }
    host::Line("READY %d", count);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

int Signal(const std::wstring& name) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (!event || !SetEvent(event)) return host::Line("SIGNAL-FAILED"), 1;
    host::Line("SIGNALLED");
    CloseHandle(event);  // the waiters hold it open
    return 0;
}

LRESULT CALLBACK LatePeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int LateTag(DWORD delayMs) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = LatePeerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ColumnLatePeer";
    RegisterClassW(&wc);
    // Shown without activation, as a popup is, so that it closes at once.
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"Peer window", WS_POPUP,
                                  0, 0, 344, 82, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return host::Line("CREATE-FAILED"), 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    host::Line("CREATED T=%llu", GetTickCount64());
    // Any message ends one wait early: pump until the whole delay has passed.
    for (ULONGLONG end = GetTickCount64() + delayMs, now = GetTickCount64(); now < end; now = GetTickCount64())
        host::PumpFor(static_cast<DWORD>(end - now));
    const std::wstring tag = host::FreshTag();
    SetWindowTextW(window, tag.c_str());
    host::Line("TAGGED T=%llu TITLE=%s", GetTickCount64(), host::Utf8(tag).c_str());
    bool joined = false;
    while (IsWindow(window)) {
        RECT r{};
        GetWindowRect(window, &r);
        const RECT area = WorkArea();
        if (!joined && r.right == area.right - area.left) {
            joined = true;
            host::Line("JOINED T=%llu", GetTickCount64());
        }
        host::PumpFor(10);
    }
    host::Line("CLOSED T=%llu", GetTickCount64());
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    const std::wstring command = args.empty() ? L"" : args[0];
    auto number = [&](size_t i) { return i < args.size() ? std::wcstol(args[i].c_str(), nullptr, 10) : 0L; };
    if (command == L"column") return Print(Column(), WorkArea()), 0;
    if (command == L"wait-column" && args.size() == 3)
        return WaitColumn(static_cast<DWORD>(number(1)) * 1000, static_cast<size_t>(number(2)));
    if (command == L"close-all") return CloseAll();
    if (command == L"close-title" && args.size() == 2) return CloseTitle(args[1]);
    if (command == L"clutter" && args.size() == 2) return Clutter(static_cast<int>(number(1)));
    if (command == L"signal" && args.size() == 2) return Signal(args[1]);
    if (command == L"late-tag" && args.size() == 2) return LateTag(static_cast<DWORD>(number(1)));
    host::Line("usage: column_probe column | wait-column TIMEOUT N | close-all | close-title TITLE | "
               "clutter N | signal NAME | late-tag DELAY");
    return 64;
}
