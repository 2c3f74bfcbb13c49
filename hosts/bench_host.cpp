// The column benchmark's host for what one call or one notification costs,
// beside the plain program's figures it is measured against.
//
//   bench_host popup COUNT EVERY       COUNT modeless Display.Popup calls (timed, 1 s),
//                                      one every EVERY ms: CALL i US=n, how long each took
//   bench_host show COUNT EVERY        the same with Notification.Show
//   bench_host create COUNT EVERY      the plain program: COUNT times, a window of the
//                                      popup's kind made with CreateWindowExW (hidden, a
//                                      tool window that never activates, while no other
//                                      window of the thread stands: CREATE i US=n),
//                                      one plain walk reading every top-level window's
//                                      title (WALK i US=n) and one move of the hidden
//                                      window with SetWindowPos (SETPOS i US=n)
//   bench_host queued EVENT SECONDS    one Notification that waits for room: prints
//                                      STATE s and READY, and once EVENT is set, the
//                                      process's CPU over SECONDS: MEASURE CPU-MS= MS=
//   bench_host progress RATE EVENT     one untimed Notification with a bar: READY once it
//                                      stands; then, each time the next of the events
//                                      EVENT-1, EVENT-2, ... is set, it starts (odd) or
//                                      stops (even) moving the bar RATE times a second,
//                                      printing after each stop BUSY k UPDATES= MS=;
//                                      EVENT-end ends it
//   bench_host floor PERIOD MODE EVENT the plain program doing the least a popup's period
//                                      needs: a thread timer every PERIOD ms and, in MODE
//                                      enum, one EnumDesktopWindows at each tick (MODE
//                                      timer: nothing more); READY, and once EVENT is set,
//                                      PERIODS=n for the ticks it had
// Every mode ends by closing what it showed; DONE last. Exits 1 when a call fails.
#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo.h"
#include "nubelo_notification.h"

namespace {

long long Microseconds() {
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / frequency.QuadPart;
}

template <class T>
T* Create(const wchar_t* progId, REFIID iid) {
    CLSID clsid{};
    T* object = nullptr;
    if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// Pumps for ms; every periodMs (0: never) calls tick first.
template <class Tick>
void PumpTicking(DWORD ms, DWORD periodMs, Tick tick) {
    const ULONGLONG end = GetTickCount64() + ms;
    ULONGLONG next = GetTickCount64();
    for (ULONGLONG now = next; now < end; now = GetTickCount64()) {
        if (periodMs && now >= next) {
            tick();
            next += periodMs;
        }
        const ULONGLONG until = periodMs ? (next < end ? next : end) : end;
        host::PumpFor(until > now ? DWORD(until - now) : 0);
    }
}

// Pumps messages for all of ms (a plain PumpFor returns at the first message).
void PumpFull(DWORD ms) { PumpTicking(ms, 0, [] {}); }

// Pumps messages for ms, then until the thread's popups have closed.
void PumpAndWaitClosed(DWORD ms) {
    PumpFull(ms);
    host::WaitFor(60000, [] { return host::OwnTaggedWindows() == 0; });
}

int Popups(int count, DWORD everyMs) {
    _Display* d = Create<_Display>(L"Nubelo.Display", IID__Display);
    if (!d) return host::Line("CREATE-FAILED"), 1;
    LONG seconds = 1;
    host::Text header(L"Bench");
    HRESULT hr = d->put_DisplayTimeSeconds(&seconds);
    BSTR text = header.get();
    if (SUCCEEDED(hr)) hr = d->put_Header(&text);
    for (int i = 1; i <= count && SUCCEEDED(hr); ++i) {
        const long long start = Microseconds();
        hr = d->Popup();
        host::Line("CALL %d US=%lld", i, Microseconds() - start);
        PumpFull(everyMs);
    }
    PumpAndWaitClosed(0);
    d->Release();
    return SUCCEEDED(hr) ? 0 : (host::Line("FAILED hr=%s", host::HrText(hr).c_str()), 1);
}

int Shows(int count, DWORD everyMs) {
    HRESULT hr = S_OK;
    for (int i = 1; i <= count && SUCCEEDED(hr); ++i) {
        INotification* n = Create<INotification>(L"Nubelo.Notification", IID_INotification);
        if (!n) return host::Line("CREATE-FAILED"), 1;
        const host::Text header(L"Bench");
        hr = n->put_Header(header.get());
        if (SUCCEEDED(hr)) hr = n->put_DisplayTimeSeconds(1);
        if (SUCCEEDED(hr)) hr = n->put_PauseOnHover(VARIANT_FALSE);
        if (SUCCEEDED(hr)) {
            const long long start = Microseconds();
            hr = n->Show();
            host::Line("CALL %d US=%lld", i, Microseconds() - start);
        }
        n->Release();  // the notification stands until it closes by itself
        PumpFull(everyMs);
    }
    PumpAndWaitClosed(0);
    return SUCCEEDED(hr) ? 0 : (host::Line("FAILED hr=%s", host::HrText(hr).c_str()), 1);
}

BOOL CALLBACK ReadTitle(HWND window, LPARAM) {
    const int n = GetWindowTextLengthA(window);
    std::string title(size_t(n > 0 ? n : 0) + 1, '\0');
    GetWindowTextA(window, title.data(), n + 1);
    return TRUE;
}

int Creates(int count, DWORD everyMs) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"BenchPopupKind";
    if (!RegisterClassExW(&wc)) return host::Line("REGISTER-FAILED"), 1;
    // No other window of the thread stands, as beside the popups of the
    // popup and show modes, each shown alone: under Wine a thread's window
    // costs about twice as much then as beside another of its windows.
    for (int i = 1; i <= count; ++i) {
        long long start = Microseconds();
        const HWND w = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"NubeloWindow",
                                       WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 344, 82, nullptr, nullptr,
                                       wc.hInstance, nullptr);
        host::Line("CREATE %d US=%lld", i, Microseconds() - start);
        if (!w) return host::Line("CREATE-FAILED"), 1;
        start = Microseconds();
        EnumWindows(ReadTitle, 0);
        host::Line("WALK %d US=%lld", i, Microseconds() - start);
        start = Microseconds();
        SetWindowPos(w, nullptr, 100 + i, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        host::Line("SETPOS %d US=%lld", i, Microseconds() - start);
        DestroyWindow(w);
        PumpFull(everyMs);
    }
    return 0;
}

HANDLE OpenEvent(const std::wstring& name) { return CreateEventW(nullptr, TRUE, FALSE, name.c_str()); }

void WaitEvent(HANDLE event) {
    while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) host::PumpFor(0);
}

int Queued(const std::wstring& eventName, DWORD ms) {
    const HANDLE event = OpenEvent(eventName);
    INotification* n = Create<INotification>(L"Nubelo.Notification", IID_INotification);
    if (!n || !event) return host::Line("CREATE-FAILED"), 1;
    const host::Text header(L"Bench queued");
    HRESULT hr = n->put_Header(header.get());
    if (SUCCEEDED(hr)) hr = n->put_WaitForRoom(VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = n->Show();
    BSTR state = nullptr;
    if (SUCCEEDED(hr)) hr = n->get_State(&state);
    if (FAILED(hr)) return n->Release(), host::Line("FAILED hr=%s", host::HrText(hr).c_str()), 1;
    host::Line("STATE %s", host::Utf8(std::wstring(state, SysStringLen(state))).c_str());
    SysFreeString(state);
    host::Line("READY");
    WaitEvent(event);
    const unsigned long long cpu0 = host::ProcessCpuMs(), t0 = GetTickCount64();
    PumpTicking(ms, 0, [] {});
    host::Line("MEASURE CPU-MS=%llu MS=%llu", host::ProcessCpuMs() - cpu0, GetTickCount64() - t0);
    n->Close();
    n->Release();
    host::PumpFor(100);
    return 0;
}

// Pumps until event is set, calling tick every periodMs (0: never).
template <class Tick>
void PumpUntil(HANDLE event, DWORD periodMs, Tick tick) {
    ULONGLONG next = GetTickCount64();
    while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
        const ULONGLONG now = GetTickCount64();
        if (periodMs && now >= next) {
            tick();
            next += periodMs;
            continue;
        }
        const DWORD waitMs = periodMs ? DWORD(next - now) : INFINITE;
        MsgWaitForMultipleObjects(1, &event, FALSE, waitMs, QS_ALLINPUT);
        host::PumpFor(0);
    }
}

int Progress(DWORD rate, const std::wstring& eventName) {
    const HANDLE end = OpenEvent(eventName + L"-end");
    INotification* n = Create<INotification>(L"Nubelo.Notification", IID_INotification);
    if (!n || !end || rate == 0) return host::Line("CREATE-FAILED"), 1;
    const host::Text header(L"Bench progress");
    HRESULT hr = n->put_Header(header.get());
    if (SUCCEEDED(hr)) hr = n->put_Progress(0);
    if (SUCCEEDED(hr)) hr = n->put_PauseOnHover(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = n->Show();
    if (FAILED(hr)) return n->Release(), host::Line("FAILED hr=%s", host::HrText(hr).c_str()), 1;
    // Standing: slid in and topmost.
    host::WaitFor(10000, [] {
        for (HWND w : host::ThreadVisibleWindows())
            if (host::IsTagged(w) && host::IsSettled(w)) return true;
        return false;
    });
    host::Line("READY");
    // The phases come from the benchmark, which measures this process from
    // outside over each of them: standing still, then moving the bar.
    // Each event is held from before it can be set until it has been seen:
    // a named event lasts only while someone holds it.
    long value = 0;
    for (int k = 1; SUCCEEDED(hr); k += 2) {
        const HANDLE start = OpenEvent(eventName + L"-" + std::to_wstring(k));
        const HANDLE stop = OpenEvent(eventName + L"-" + std::to_wstring(k + 1));
        const HANDLE both[] = {start, end};
        while (MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 2)
            host::PumpFor(0);
        const bool started = WaitForSingleObject(start, 0) == WAIT_OBJECT_0;
        if (started) {
            long updates = 0;
            const ULONGLONG t0 = GetTickCount64();
            PumpUntil(stop, 1000 / rate, [&] {
                ++updates;
                if (FAILED(n->put_Progress(++value % 101))) hr = E_FAIL;
            });
            host::Line("BUSY %d UPDATES=%ld MS=%llu", (k + 1) / 2, updates, GetTickCount64() - t0);
        }
        CloseHandle(stop);
        CloseHandle(start);
        if (!started) break;  // the end
    }
    n->Close();
    n->Release();
    host::PumpFor(100);
    return SUCCEEDED(hr) ? 0 : (host::Line("UPDATE-FAILED"), 1);
}

int countedWindows = 0;

BOOL CALLBACK CountWindow(HWND, LPARAM) {
    ++countedWindows;
    return TRUE;
}

int Floor(DWORD periodMs, bool enumerate, const std::wstring& eventName) {
    const HANDLE end = OpenEvent(eventName);
    if (!end || periodMs == 0 || !SetTimer(nullptr, 0, periodMs, nullptr)) return host::Line("CREATE-FAILED"), 1;
    host::Line("READY");
    long periods = 0;
    MSG message;
    while (MsgWaitForMultipleObjects(1, &end, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_TIMER) continue;
            ++periods;
            if (enumerate) EnumDesktopWindows(nullptr, CountWindow, 0);
        }
    }
    host::Line("PERIODS=%ld WINDOWS=%d", periods, periods ? countedWindows / int(periods) : 0);
    return 0;
}

int Run(const std::vector<std::wstring>& a) {
    auto number = [&](size_t i) { return i < a.size() ? std::wcstol(a[i].c_str(), nullptr, 10) : 0; };
    const std::wstring mode = a.empty() ? L"" : a[0];
    if (mode == L"popup" && a.size() == 3) return Popups(int(number(1)), DWORD(number(2)));
    if (mode == L"show" && a.size() == 3) return Shows(int(number(1)), DWORD(number(2)));
    if (mode == L"create" && a.size() == 3) return Creates(int(number(1)), DWORD(number(2)));
    if (mode == L"queued" && a.size() == 3) return Queued(a[1], DWORD(number(2)) * 1000);
    if (mode == L"progress" && a.size() == 3) return Progress(DWORD(number(1)), a[2]);
    if (mode == L"floor" && a.size() == 4 && (a[2] == L"enum" || a[2] == L"timer"))
        return Floor(DWORD(number(1)), a[2] == L"enum", a[3]);
    host::Line("usage: bench_host popup|show|create COUNT EVERY | queued EVENT SECONDS | "
               "progress RATE EVENT | floor PERIOD enum|timer EVENT");
    return 64;
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int code = Run(host::Arguments());
    host::Line("DONE");
    CoUninitialize();
    return code;
}
