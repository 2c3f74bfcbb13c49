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
//   column_probe listing                 the desktop's shared listing as it stands
//   column_probe wait-shared TIMEOUT N   waits until processes have listed N times by
//                                        reading the shared listing; SHARED, then
//                                        PUBLISHED=listings published meanwhile TAKEN=N'
//   column_probe kill-lister TIMEOUT     ends the process that lists for the desktop
//                                        (KILLED PID=), then waits until another
//                                        publishes: REPLACED PID= TOOK=ms
//   column_probe nudge TIMEOUT           moves each popup of the settled column 40 pixels
//                                        up, one at a time, and waits until the column
//                                        stands settled again: NUDGED I PID= LISTER=0|1,
//                                        then BACK I MS= (or TIMEOUT, exit 2)
//   column_probe hostile-section KIND EVENT  makes the shared listing's section first,
//                                        as another program could: KIND short (64
//                                        bytes), version (a later version's header)
//                                        or random (random bytes); READY, then once
//                                        EVENT is set UNCHANGED or CHANGED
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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_support.h"
#include "platform/win32/listing_section.h"
#include "stacking/desktop_listing.h"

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

// --- The listing that the processes of the desktop share --------------------

using nubelo::DesktopListing;
using nubelo::DesktopListingState;

std::unique_ptr<nubelo::SharedSection> OpenListing() {
    return nubelo::win32::MapListingSection(nubelo::win32::ListingSectionName(), DesktopListing::kSize, false);
}

void PrintListing(const char* what, const DesktopListingState& s) {
    host::Line("%s T=%llu OURS=%d OWNER=%u PUBLISHER=%u SEQUENCE=%u TAKEN=%llu COUNT=%u MADE=%llu", what,
               GetTickCount64(), s.magic == DesktopListing::kMagic ? 1 : 0, s.leaseOwner, s.publisher, s.sequence,
               static_cast<unsigned long long>(s.taken), s.count, static_cast<unsigned long long>(s.madeMs));
}

int Listing() {
    const std::unique_ptr<nubelo::SharedSection> section = OpenListing();
    if (!section) return host::Line("NO-SECTION"), 2;
    PrintListing("LISTING", DesktopListing::Inspect(*section));
    return 0;
}

// Polls the section every 50 ms until done(state) or the time runs out.
template <class Done>
bool PollListing(DWORD timeoutMs, DesktopListingState& state, Done done) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    std::unique_ptr<nubelo::SharedSection> section;
    for (;;) {
        if (!section) section = OpenListing();
        if (section) {
            state = DesktopListing::Inspect(*section);
            if (state.magic == DesktopListing::kMagic && done(state)) return true;
        }
        if (GetTickCount64() >= end) return false;
        Sleep(50);
    }
}

int WaitShared(DWORD timeoutMs, uint64_t count) {
    DesktopListingState first, now;
    if (!PollListing(timeoutMs, first, [](const DesktopListingState&) { return true; }))
        return host::Line("NO-SECTION"), 2;
    PrintListing("FIRST", first);
    const bool shared = PollListing(timeoutMs, now, [&](const DesktopListingState& s) { return s.taken - first.taken >= count; });
    PrintListing(shared ? "SHARED" : "TIMEOUT", now);
    host::Line("PUBLISHED=%u TAKEN=%llu", (now.sequence - first.sequence) / 2,
               static_cast<unsigned long long>(now.taken - first.taken));
    return shared ? 0 : 2;
}

// Moves each popup out of its slot as another program could, and times how
// long the column's re-stacks take to put it back: with processes sharing
// one listing, the lister's re-stack puts back a reader's popup as its own.
int Nudge(DWORD timeoutMs) {
    const std::vector<Seen> settled = Column();
    if (settled.empty() || !Check(settled, WorkArea()).All()) return host::Line("NOT-SETTLED"), 2;
    const std::unique_ptr<nubelo::SharedSection> section = OpenListing();
    const uint32_t lister = section ? DesktopListing::Inspect(*section).leaseOwner : 0;
    for (size_t i = 0; i < settled.size(); ++i) {
        const Seen& s = settled[i];
        DWORD pid = 0;
        GetWindowThreadProcessId(s.window, &pid);
        // Synchronous: the owner's thread has moved it when this returns.
        const ULONGLONG nudged = GetTickCount64();
        if (!SetWindowPos(s.window, nullptr, s.rect.left, s.rect.top - 40, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
            return host::Line("MOVE-FAILED %u", static_cast<unsigned>(i)), 1;
        host::Line("NUDGED %u PID=%lu LISTER=%d", static_cast<unsigned>(i), pid, pid == lister ? 1 : 0);
        for (;;) {
            host::PumpFor(10);
            const std::vector<Seen> now = Column();
            if (SameRects(now, settled)) break;
            if (GetTickCount64() - nudged >= timeoutMs) {
                host::Line("TIMEOUT");
                Print(now, WorkArea());
                return 2;
            }
        }
        host::Line("BACK %u MS=%llu", static_cast<unsigned>(i), GetTickCount64() - nudged);
    }
    return 0;
}

int KillLister(DWORD timeoutMs) {
    DesktopListingState before, after;
    if (!PollListing(timeoutMs, before, [](const DesktopListingState& s) { return s.leaseOwner != 0; }))
        return host::Line("NO-LISTER"), 2;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, before.leaseOwner);
    if (!process || !TerminateProcess(process, 9)) return host::Line("KILL-FAILED PID=%u", before.leaseOwner), 1;
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    const ULONGLONG killed = GetTickCount64();
    host::Line("KILLED PID=%u T=%llu", before.leaseOwner, killed);
    const bool replaced = PollListing(timeoutMs, after, [&](const DesktopListingState& s) {
        return s.publisher != before.leaseOwner && s.leaseOwner == s.publisher && s.madeMs > killed;
    });
    PrintListing(replaced ? "AFTER" : "TIMEOUT", after);
    if (!replaced) return 2;
    host::Line("REPLACED PID=%u TOOK=%llu", after.publisher, static_cast<unsigned long long>(after.madeMs - killed));
    return 0;
}

int HostileSection(const std::wstring& kind, const std::wstring& eventName) {
    const size_t size = kind == L"short" ? 64 : DesktopListing::kSize;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                        nubelo::win32::ListingSectionName().c_str());
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS) return host::Line("EXISTS"), 1;
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
    if (!bytes) return host::Line("MAP-FAILED"), 1;
    const uint32_t header[] = {DesktopListing::kMagic, DesktopListing::kVersion + (kind == L"version" ? 1 : 0),
                               static_cast<uint32_t>(kind == L"short" ? 64 : DesktopListing::kSize),
                               DesktopListing::kCapacity};
    if (kind == L"random") {
        uint32_t x = 19;
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
    } else {
        std::memcpy(bytes, header, sizeof header);
    }
    const std::vector<unsigned char> made(bytes, bytes + size);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    host::Line("READY");
    WaitForSingleObject(event, 600000);
    const bool same = std::memcmp(bytes, made.data(), size) == 0;
    host::Line(same ? "UNCHANGED" : "CHANGED");
    return same ? 0 : 1;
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
    if (command == L"listing") return Listing();
    if (command == L"wait-shared" && args.size() == 3)
        return WaitShared(static_cast<DWORD>(number(1)) * 1000, static_cast<uint64_t>(number(2)));
    if (command == L"kill-lister" && args.size() == 2) return KillLister(static_cast<DWORD>(number(1)) * 1000);
    if (command == L"nudge" && args.size() == 2) return Nudge(static_cast<DWORD>(number(1)) * 1000);
    if (command == L"hostile-section" && args.size() == 3) return HostileSection(args[1], args[2]);
    host::Line("usage: column_probe column | wait-column TIMEOUT N | close-all | close-title TITLE | "
               "clutter N | signal NAME | late-tag DELAY | listing | wait-shared TIMEOUT N | "
               "kill-lister TIMEOUT | nudge TIMEOUT | hostile-section short|version|random EVENT");
    return 64;
}
