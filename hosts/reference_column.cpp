// The reference for the column benchmark: what popups cost that follow the
// plain rule, with no popup behaviour around it. It shows K tagged windows
// (344 x 82 pixels, topmost, never activated) and every 100 ms makes W
// re-stacks as the rule has them: a walk of every top-level window reading
// each title with GetWindowTextLengthA and GetWindowTextA, the class name and
// visibility of each tagged one, the sort, the work area, two placement
// reads and a MoveWindow for each tagged window.
//
//   reference_column --windows K --walks W --measure-event NAME [--measure-seconds S]
//
// Prints READY once its windows are shown, then, once the event is set and S
// seconds have passed, MEASURE WALKS=... MOVES=... CPU-MS=... MS=..., and
// goes on until WM_CLOSE has closed all its windows.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

constexpr char kPrefix[] = "Quorvanta Popup ";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr UINT_PTR kTimer = 1;

unsigned long long walks = 0, moves = 0;
int walksPerPeriod = 1;
int open = 0;

struct Tagged {
    std::string title;
    HWND window;
};

BOOL CALLBACK Collect(HWND window, LPARAM list) {
    const int n = GetWindowTextLengthA(window);
    std::string title(size_t(n > 0 ? n : 0) + 1, '\0');
    const int copied = GetWindowTextA(window, title.data(), n + 1);
    title.resize(size_t(copied > 0 ? copied : 0));
    if (title.compare(0, kPrefixLength, kPrefix) != 0) return TRUE;
    char className[260];
    GetClassNameA(window, className, sizeof className);
    IsWindowVisible(window);
    reinterpret_cast<std::vector<Tagged>*>(list)->push_back({title, window});
    return TRUE;
}

int PlacementHeight(HWND h) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    GetWindowPlacement(h, &p);
    return p.rcNormalPosition.bottom - p.rcNormalPosition.top;
}

int PlacementWidth(HWND h) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    GetWindowPlacement(h, &p);
    return p.rcNormalPosition.right - p.rcNormalPosition.left;
}

void Restack() {
    std::vector<Tagged> column;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&column));
    ++walks;
    std::sort(column.begin(), column.end(), [](const Tagged& a, const Tagged& b) {
        return a.title + '\0' + std::to_string(reinterpret_cast<intptr_t>(a.window)) <
               b.title + '\0' + std::to_string(reinterpret_cast<intptr_t>(b.window));
    });
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int below = 0;
    for (const Tagged& t : column) {
        const int height = PlacementHeight(t.window), width = PlacementWidth(t.window);
        MoveWindow(t.window, (area.right - area.left) - width, (area.bottom - area.top) - below - height, width,
                   height, TRUE);
        ++moves;
        below += height;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimer) {
        for (int k = 0; k < walksPerPeriod; ++k) Restack();
        return 0;
    }
    if (message == WM_DESTROY && --open == 0) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Dispatches one waiting message, or waits up to waitMs for one. A thread
// whose re-stacks take longer than their period always has a timer message
// due: a pump that emptied the queue before looking at the clock or the
// event again would never come back.
void PumpOne(DWORD waitMs, HANDLE event = nullptr) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        return;
    }
    MsgWaitForMultipleObjects(event ? 1 : 0, event ? &event : nullptr, FALSE, waitMs, QS_ALLINPUT);
}

void Pump(DWORD ms) {
    for (ULONGLONG end = GetTickCount64() + ms, now = GetTickCount64(); now < end; now = GetTickCount64())
        PumpOne(DWORD(end - now));
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    int windows = 1;
    DWORD measureMs = 5000;
    std::wstring event;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const long n = std::wcstol(args[i + 1].c_str(), nullptr, 10);
        if (args[i] == L"--windows")
            windows = int(n);
        else if (args[i] == L"--walks")
            walksPerPeriod = int(n);
        else if (args[i] == L"--measure-seconds")
            measureMs = DWORD(n) * 1000;
        else if (args[i] == L"--measure-event")
            event = args[i + 1];
    }
    if (windows < 1 || walksPerPeriod < 1 || event.empty() || args.size() % 2) {
        host::Line("usage: reference_column --windows K --walks W --measure-event NAME [--measure-seconds S]");
        return 64;
    }
    HANDLE measure = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ReferenceColumn";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    HWND first = nullptr;
    for (int k = 0; k < windows; ++k) {
        HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName,
                                 host::FreshTag(unsigned(k)).c_str(), WS_POPUP, 0, 0, 344, 82, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        if (!w) return host::Line("CREATE-FAILED"), 1;
        ShowWindow(w, SW_SHOWNOACTIVATE);
        ++open;
        if (!first) first = w;
    }
    SetTimer(first, kTimer, 100, nullptr);
    host::Line("READY");
    while (WaitForSingleObject(measure, 0) != WAIT_OBJECT_0) PumpOne(INFINITE, measure);
    const unsigned long long walks0 = walks, moves0 = moves, cpu0 = host::ProcessCpuMs(), t0 = GetTickCount64();
    Pump(measureMs);
    host::Line("MEASURE WALKS=%llu MOVES=%llu CPU-MS=%llu MS=%llu", walks - walks0, moves - moves0,
               host::ProcessCpuMs() - cpu0, GetTickCount64() - t0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
