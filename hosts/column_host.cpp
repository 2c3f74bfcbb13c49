// A host of several popups on one thread, for the tests and the benchmark of
// the shared column. It reports what happens to each of its popups.
//
//   column_host [--count K] [--time S] [--height TW] [--header TEXT] [--every MS]
//               [--start-event NAME] [--pause-event NAME] [--hang-after S]
//               [--measure-event NAME] [--measure-seconds S] [--timeout S]
//
//   --count K          shows K popups (default 1), modeless, one every MS ms
//   --start-event      prints READY and shows nothing until the named event is set
//   --pause-event      after the first popup, prints PAUSED and waits for the event
//   --hang-after S     once every popup has settled, stops pumping messages for
//                      S seconds (HANG ... AWAKE), as a hung program would
//   --measure-event    once the event is set, counts for --measure-seconds what the
//                      thread's popups cost: walks of the desktop (each walk asks a
//                      window of the walking thread for its title length, so a
//                      hidden window of ours counts them), listings of the popups
//                      (a walk or a cheap look reads the title of each popup of the
//                      thread once: LISTINGS counts those reads, per popup), moves
//                      of our popups by any process, and the process's CPU time
//
// Lines, each with T= the system's millisecond tick count:
//   CALL i MS=n          how long Popup took to return (modeless: its load)
//   POPUP i TITLE=tag    CLOSED i
//   SETTLED i   visible and topmost: slid in, or raised by a newer popup's placement
// then CLOSEDBY=reason once every popup has closed, or TIMEOUT.
#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"
#include "nubelo.h"

namespace {

struct Options {
    int count = 1;
    long time = 0, height = 0;
    bool hasHeight = false;
    std::wstring header = L"Column";
    DWORD everyMs = 0, hangMs = 0, measureMs = 5000, timeoutMs = 120000;
    std::wstring startEvent, pauseEvent, measureEvent;
};

bool Parse(const std::vector<std::wstring>& args, Options& o) {
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        const std::wstring& a = args[i];
        const std::wstring& v = args[i + 1];
        const long n = std::wcstol(v.c_str(), nullptr, 10);
        if (a == L"--count") o.count = static_cast<int>(n);
        else if (a == L"--time") o.time = n;
        else if (a == L"--height") o.height = n, o.hasHeight = true;
        else if (a == L"--header") o.header = v;
        else if (a == L"--every") o.everyMs = static_cast<DWORD>(n);
        else if (a == L"--start-event") o.startEvent = v;
        else if (a == L"--pause-event") o.pauseEvent = v;
        else if (a == L"--hang-after") o.hangMs = static_cast<DWORD>(n) * 1000;
        else if (a == L"--measure-event") o.measureEvent = v;
        else if (a == L"--measure-seconds") o.measureMs = static_cast<DWORD>(n) * 1000;
        else if (a == L"--timeout") o.timeoutMs = static_cast<DWORD>(n) * 1000;
        else return false;
    }
    return o.count >= 1;
}

unsigned long long Tick() { return GetTickCount64(); }

// Our popups, in showing order.
struct Tracked {
    HWND window;
    int index;
    bool settled = false, closed = false;
};
std::vector<Tracked> tracked;

// --- what the benchmark counts ----------------------------------------------------

unsigned long long walks = 0, moves = 0, popupTitleReads = 0;

LRESULT CALLBACK SentinelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXTLENGTH) ++walks;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Every move of a window ends in a WM_WINDOWPOSCHANGING sent to it on its own
// thread, whether the thread moved it or another process queued the move.
LRESULT CALLBACK CallHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == WM_GETTEXTLENGTH) {
            for (const Tracked& t : tracked)
                if (t.window == call->hwnd) ++popupTitleReads;
        }
        if (call->message == WM_WINDOWPOSCHANGING) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(call->lParam);
            if (!(pos->flags & SWP_NOMOVE))
                for (const Tracked& t : tracked)
                    if (t.window == call->hwnd) ++moves;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void StartCounting() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SentinelProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ColumnWalkCounter";
    RegisterClassW(&wc);
    // Top level and hidden: every walk of this thread meets it.
    CreateWindowExW(0, wc.lpszClassName, L"walk counter", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                    nullptr, wc.hInstance, nullptr);
    SetWindowsHookExW(WH_CALLWNDPROC, CallHook, nullptr, GetCurrentThreadId());
}

// --- the popups ---------------------------------------------------------------

void Track() {
    for (Tracked& t : tracked) {
        if (t.closed) continue;
        if (!IsWindow(t.window)) {
            t.closed = true;
            host::Line("CLOSED %d T=%llu", t.index, Tick());
        } else if (!t.settled && IsWindowVisible(t.window) &&
                   (GetWindowLongW(t.window, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            t.settled = true;
            host::Line("SETTLED %d T=%llu", t.index, Tick());
        }
    }
}

bool AllClosed() {
    for (const Tracked& t : tracked)
        if (!t.closed) return false;
    return true;
}

bool AllSettledOrClosed() {
    for (const Tracked& t : tracked)
        if (!t.settled && !t.closed) return false;
    return true;
}

// Pumps and tracks until done() or until event (if any) is set, for at most
// waitMs. True when it ended for done() or the event.
template <class Done>
bool PumpTracking(DWORD waitMs, HANDLE event, Done done) {
    const ULONGLONG end = Tick() + waitMs;
    for (;;) {
        Track();
        if (done()) return true;
        const ULONGLONG now = Tick();
        if (now >= end) return false;
        const DWORD slice = static_cast<DWORD>(end - now < 20 ? end - now : 20);
        const DWORD got = MsgWaitForMultipleObjects(event ? 1 : 0, &event, FALSE, slice, QS_ALLINPUT);
        if (event && got == WAIT_OBJECT_0) return true;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Opened at the start and held, so that a signal sent at any time after READY
// is seen, however late we come to wait for it.
struct Events {
    HANDLE start = nullptr, pause = nullptr, measure = nullptr;
};
Events events;

HANDLE OpenNamed(const std::wstring& name) {
    return name.empty() ? nullptr : CreateEventW(nullptr, TRUE, FALSE, name.c_str());
}

bool WaitEvent(HANDLE event, DWORD timeoutMs) {
    return event && PumpTracking(timeoutMs, event, [] { return false; });
}

HWND NewPopup() {
    for (HWND w : host::ThreadVisibleWindows()) {
        if (!host::IsTagged(w)) continue;
        bool known = false;
        for (const Tracked& t : tracked) known = known || t.window == w;
        if (!known) return w;
    }
    return nullptr;
}

HRESULT Apply(_Display* d, const Options& o, int index) {
    LONG time = o.time, height = o.height;
    const std::wstring header = o.header + L" " + std::to_wstring(index);
    BSTR text = SysAllocString(header.c_str());
    HRESULT hr = d->put_Header(&text);
    SysFreeString(text);
    if (SUCCEEDED(hr)) hr = d->put_DisplayTimeSeconds(&time);
    if (SUCCEEDED(hr) && o.hasHeight) hr = d->put_PopupHeight(&height);
    return hr;
}

bool ShowOne(_Display* d, const Options& o, int index) {
    HRESULT hr = Apply(d, o, index);
    if (SUCCEEDED(hr)) {
        const ULONGLONG called = Tick();
        hr = d->Popup();
        host::Line("CALL %d MS=%llu", index, Tick() - called);
    }
    if (FAILED(hr)) {
        host::Line("POPUP %d FAILED hr=%s", index, host::HrText(hr).c_str());
        return false;
    }
    HWND w = NewPopup();
    if (!w) {
        host::Line("POPUP %d MISSING T=%llu", index, Tick());
        return true;
    }
    tracked.push_back({w, index});
    host::Line("POPUP %d T=%llu TITLE=%s", index, Tick(), host::Utf8(host::TitleOf(w)).c_str());
    return true;
}

void Measure(const Options& o) {
    if (!WaitEvent(events.measure, o.timeoutMs)) return host::Line("MEASURE-NOT-STARTED");
    const unsigned long long walks0 = walks, moves0 = moves, reads0 = popupTitleReads;
    const unsigned long long cpu0 = host::ProcessCpuMs(), t0 = Tick();
    // Only the popups' own messages wake the thread meanwhile: no tracking,
    // so that what is measured is what the popups cost.
    for (ULONGLONG end = t0 + o.measureMs, now = t0; now < end; now = Tick()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    unsigned long long open = 0;
    for (const Tracked& t : tracked) open += t.closed ? 0 : 1;
    host::Line("MEASURE WALKS=%llu LISTINGS=%llu MOVES=%llu CPU-MS=%llu MS=%llu", walks - walks0,
               open ? (popupTitleReads - reads0) / open : 0, moves - moves0, host::ProcessCpuMs() - cpu0,
               Tick() - t0);
}

void PrintClosedBy(_Display* d) {
    BSTR closedBy = nullptr;
    const HRESULT hr = d->get_ClosedBy(&closedBy);
    if (SUCCEEDED(hr))
        host::Line("CLOSEDBY=%s", host::Utf8(std::wstring(closedBy, SysStringLen(closedBy))).c_str());
    else
        host::Line("CLOSEDBY-FAILED hr=%s", host::HrText(hr).c_str());
    SysFreeString(closedBy);
}

int Run(_Display* d, const Options& o) {
    events = {OpenNamed(o.startEvent), OpenNamed(o.pauseEvent), OpenNamed(o.measureEvent)};
    if (!o.measureEvent.empty()) StartCounting();
    if (!o.startEvent.empty()) {
        host::Line("READY");
        if (!WaitEvent(events.start, o.timeoutMs)) return host::Line("TIMEOUT"), 2;
    }
    for (int i = 1; i <= o.count; ++i) {
        if (i == 2 && !o.pauseEvent.empty()) {
            host::Line("PAUSED");
            if (!WaitEvent(events.pause, o.timeoutMs)) return host::Line("TIMEOUT"), 2;
        }
        if (!ShowOne(d, o, i)) return 1;
        if (i < o.count) PumpTracking(o.everyMs, nullptr, [] { return false; });
    }
    if (o.hangMs) {
        if (!PumpTracking(o.timeoutMs, nullptr, AllSettledOrClosed)) return host::Line("TIMEOUT"), 2;
        host::Line("HANG T=%llu", Tick());
        Sleep(o.hangMs);  // no message is pumped meanwhile
        host::Line("AWAKE T=%llu", Tick());
    }
    if (!o.measureEvent.empty()) Measure(o);
    if (!PumpTracking(o.timeoutMs, nullptr, AllClosed)) return host::Line("TIMEOUT"), 2;
    PrintClosedBy(d);
    return 0;
}

}  // namespace

int main() {
    Options options;
    if (!Parse(host::Arguments(), options)) {
        host::Line("usage: column_host [--count K] [--time S] [--height TW] [--header T] [--every MS] "
                   "[--start-event N] [--pause-event N] [--hang-after S] [--measure-event N] "
                   "[--measure-seconds S] [--timeout S]");
        return 64;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    CLSID clsid{};
    _Display* display = nullptr;
    HRESULT hr = CLSIDFromProgID(L"Nubelo.Display", &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display,
                              reinterpret_cast<void**>(&display));
    int code = 1;
    if (SUCCEEDED(hr)) {
        code = Run(display, options);
        display->Release();
    } else {
        host::Line("CREATE-FAILED hr=%s", host::HrText(hr).c_str());
    }
    CoUninitialize();
    return code;
}
