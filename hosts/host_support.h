// What the small host programs share: Unicode arguments, line output that
// reaches a Unix pipe under Wine at once, message pumping, and the popups'
// windows as the window system lists them.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace host {

// The identity tag every shown popup carries in its title starts with this.
inline const wchar_t kTagPrefix[] = L"Quorvanta Popup ";

inline std::vector<std::wstring> Arguments() {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result;
    for (int i = 1; list && i < count; ++i) result.emplace_back(list[i]);
    if (list) LocalFree(list);
    return result;
}

// Hands each "--name value" pair of args to take(name, value, number), the
// value read as a decimal number too; false when a name lacks its value or
// take refuses a pair.
template <class Take>
bool ParseOptions(const std::vector<std::wstring>& args, Take take) {
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        if (!take(args[i], args[i + 1], std::wcstol(args[i + 1].c_str(), nullptr, 10))) return false;
    }
    return true;
}

// A Unix path as Wine's Z: drive names it; any other path as it is.
inline std::wstring WindowsPath(const std::wstring& path) {
    if (path.empty() || path[0] != L'/') return path;
    std::wstring out = L"Z:" + path;
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// One line to stdout, flushed: the test scripts read it while we run.
template <class... Args>
void Line(const char* format, Args... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

inline std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    const int n = GetWindowTextW(window, title, 256);
    return std::wstring(title, n > 0 ? n : 0);
}

inline bool IsTagged(HWND window) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    return std::wcsncmp(title, kTagPrefix, std::wcslen(kTagPrefix)) == 0;
}

// Every top-level window of every process that carries the popup tag.
inline std::vector<HWND> TaggedWindows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) CALLBACK -> BOOL {
            if (IsTagged(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Tagged windows of this process.
inline size_t OwnTaggedWindows() {
    size_t count = 0;
    for (HWND w : TaggedWindows()) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) ++count;
    }
    return count;
}

// A window of the popups' class, shown or not, tagged or not yet.
inline bool IsPopupWindow(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return std::wcscmp(name, L"NubeloPopup") == 0;
}

// The popup windows of a thread of any process.
inline std::vector<HWND> PopupsOfThread(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) CALLBACK -> BOOL {
            if (IsPopupWindow(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A popup that has slid in: shown and always on top.
inline bool IsSettled(HWND window) {
    return IsWindowVisible(window) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Visible windows of the calling thread: its popups, once shown.
inline std::vector<HWND> ThreadVisibleWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) CALLBACK -> BOOL {
            if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Dispatches the thread's messages for up to waitMs.
// A plain top-level window of this process, of a class registered on first
// use: the windows that tests set beside the popups.
inline HWND PlainWindow(const wchar_t* className, const std::wstring& title, int x, int y,
                        int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);  // fails harmlessly once the class exists
    return CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

inline void PumpFor(DWORD waitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Pumps the thread's messages until done() holds; false when timeoutMs pass
// first.
template <class Condition>
bool PumpUntil(DWORD timeoutMs, Condition done) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        PumpFor(20);
    }
    return true;
}

// The description of the thread's error object (the last failed call's
// IErrorInfo), taken from it; empty when there is none.
inline std::wstring ErrorInfoText() {
    std::wstring text;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description)
            text.assign(description, SysStringLen(description));
        SysFreeString(description);
        info->Release();
    }
    return text;
}

// Pumps until the thread has no visible window left; false on timeout.
inline bool PumpUntilNoWindows(DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!ThreadVisibleWindows().empty()) {
        if (GetTickCount64() >= end) return false;
        PumpFor(50);
    }
    return true;
}

// Pumps until done() holds; false when timeoutMs pass first.
template <class Condition>
bool WaitFor(DWORD timeoutMs, Condition done) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        PumpFor(20);
    }
    return true;
}

// The newest of windows: the greatest tag, since the tags sort by creation time.
inline HWND Newest(const std::vector<HWND>& windows) {
    HWND newest = nullptr;
    std::wstring newestTitle;
    for (HWND w : windows) {
        const std::wstring title = TitleOf(w);
        if (!newest || title > newestTitle) newest = w, newestTitle = title;
    }
    return newest;
}

inline std::vector<HWND> SettledPopups() {
    std::vector<HWND> settled;
    for (HWND w : TaggedWindows())
        if (IsSettled(w)) settled.push_back(w);
    return settled;
}

// A Display's ClosedBy as text; "<failed>" when it cannot be read.
template <class Display>
std::wstring ClosedByText(Display* display) {
    BSTR text = nullptr;
    if (FAILED(display->get_ClosedBy(&text))) return L"<failed>";
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

// The process's CPU time so far, user and kernel, in milliseconds.
inline unsigned long long ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& f) {
        return ((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
}

// A fresh popup tag, its time stamp written as popups write theirs; extra
// (below 100) tells apart tags made in the same millisecond.
inline std::wstring FreshTag(unsigned extra = 0) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    wchar_t stamp[48];
    swprintf(stamp, 48, L"%04u-%02u-%02u %02u:%02u:%02u.%05u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond, t.wMilliseconds * 100u + extra % 100u);
    return kTagPrefix + std::wstring(stamp);
}

inline std::string HrText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace host
