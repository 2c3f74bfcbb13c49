// The window messages a host's thread sees during a call, and what they do
// to a popup: a host whose window procedure destroys the popup at each step
// of its load and of its life, a modal popup closed by a close sent from
// another thread or destroyed by the host, a WM_QUIT posted by another
// process into a timed modal popup, and another program's window titled with the tag prefix beside four
// popups. Each check prints "ok" or "not ok"; the exit code counts failures.
//
//   window_messages [N]                 runs every scenario, or only the N-th
//   window_messages --post-quit T C     (the helper process) waits for a
//                                       shown popup of thread T, then posts
//                                       WM_QUIT with exit code C to T
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "host_support.h"
#include "nubelo.h"

namespace {

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

using host::PopupsOfThread;

// Waits (bounded) for a popup of the thread that has slid in; the waiting
// thread need not pump.
HWND WaitForSettledPopup(DWORD thread, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
        for (HWND w : PopupsOfThread(thread))
            if (host::IsTagged(w) && host::IsSettled(w)) return w;
        Sleep(20);
    } while (GetTickCount64() < end);
    return nullptr;
}

// Pumps until the calling thread has no popup window left; false on timeout.
bool PumpUntilNoPopups(DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!PopupsOfThread(GetCurrentThreadId()).empty()) {
        if (GetTickCount64() >= end) return false;
        host::PumpFor(20);
    }
    return true;
}

void CloseOwnPopups() {
    for (HWND w : PopupsOfThread(GetCurrentThreadId())) PostMessageW(w, WM_CLOSE, 0, 0);
    PumpUntilNoPopups(30000);
}

struct Display {
    _Display* d = nullptr;
    Display() {
        CLSID clsid{};
        if (SUCCEEDED(CLSIDFromProgID(L"Nubelo.Display", &clsid)))
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display, reinterpret_cast<void**>(&d));
    }
    ~Display() {
        if (d) d->Release();
    }
    void Request(LONG seconds, bool modal) {
        VARIANT_BOOL modalForm = modal ? VARIANT_TRUE : VARIANT_FALSE;
        d->put_DisplayTimeSeconds(&seconds);
        d->put_ModalForm(&modalForm);
    }
    std::wstring ClosedBy() {
        BSTR text = nullptr;
        if (FAILED(d->get_ClosedBy(&text))) return L"<failed>";
        std::wstring result(text, SysStringLen(text));
        SysFreeString(text);
        return result;
    }
};

// --- the host's window procedure destroys the popup ----------------------------
//
// Two windows of the host's thread: a plain one, and one titled like a popup
// of another build, which the load's placement raises. During the load the
// host's window procedure runs at every title read of the walk and at the
// raise; the n-th message it gets destroys the popup.

struct Destroyer {
    bool armed = false;
    UINT only = 0;  // counts only this message when set
    int seen = 0;
    int destroyAt = 0;  // 0: never
    bool destroyed = false;
    std::string messages;  // the ones counted, in hex
} g_destroyer;

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool counts = g_destroyer.armed && (!g_destroyer.only || message == g_destroyer.only);
    if (counts) {
        char id[16];
        std::snprintf(id, sizeof id, " %04X", message);
        g_destroyer.messages += id;
    }
    if (counts && ++g_destroyer.seen == g_destroyer.destroyAt) {
        for (HWND popup : PopupsOfThread(GetCurrentThreadId())) {
            DestroyWindow(popup);
            g_destroyer.destroyed = true;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND HostWindow(const wchar_t* title, int y) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DestroyingHost";
    RegisterClassW(&wc);  // fails harmlessly once the class exists
    HWND w = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 10, y, 300, 80, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    return w;
}

// The load runs inside Popup: the messages seen meanwhile are its steps.
// Each load meets the peer as the first did, not yet raised.
int MessagesDuringLoad(Display& display, HWND peer, int destroyAt, HRESULT& hr) {
    SetWindowPos(peer, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    g_destroyer = {};
    g_destroyer.destroyAt = destroyAt;
    g_destroyer.armed = true;
    hr = display.d->Popup();
    g_destroyer.armed = false;
    return g_destroyer.seen;
}

void DestroyedDuringLoadAndLife() {
    Display display;
    if (!display.d) return Check(false, "Nubelo.Display is created");
    HWND plain = HostWindow(L"Host notes", 10);
    HWND peer = HostWindow(L"Quorvanta Popup 2000-01-01 00:00:00.00000", 100);
    display.Request(30, false);

    HRESULT hr = S_OK;
    const int steps = MessagesDuringLoad(display, peer, 0, hr);
    Check(SUCCEEDED(hr) && steps >= 4,
          "an undisturbed load sends the host's windows their title reads and the raise (" +
              std::to_string(steps) + " messages:" + g_destroyer.messages + ")");
    CloseOwnPopups();

    for (int at = 1; at <= steps; ++at) {
        const int seen = MessagesDuringLoad(display, peer, at, hr);
        const bool gone = PopupsOfThread(GetCurrentThreadId()).empty();
        Check(g_destroyer.destroyed && seen >= at && gone,
              "the popup destroyed at the host's message " + std::to_string(at) + " of its load: Popup returns " +
                  host::HrText(hr) + ", no crash, no window left (messages:" + g_destroyer.messages + ")");
        CloseOwnPopups();
    }

    // During its life: a re-stack's walk reads the host's titles.
    display.Request(30, false);
    g_destroyer = {};
    const HRESULT shown = display.d->Popup();
    g_destroyer.only = WM_GETTEXTLENGTH;
    g_destroyer.destroyAt = 1;
    g_destroyer.armed = true;
    const bool gone = PumpUntilNoPopups(10000);
    g_destroyer.armed = false;
    Check(SUCCEEDED(shown) && g_destroyer.destroyed && gone,
          "the popup destroyed inside a re-stack's walk: no crash, no window left");

    // The thread's state is whole: the next popup slides in and times out.
    display.Request(1, false);
    Check(SUCCEEDED(display.d->Popup()), "a later Popup on the thread succeeds");
    Check(PumpUntilNoPopups(20000) && display.ClosedBy() == L"AUTOCLOSE",
          "and its popup closes by itself, AUTOCLOSE");
    DestroyWindow(plain);
    DestroyWindow(peer);
}

// --- a modal popup that goes while its loop waits ---------------------------------
//
// A close sent from another thread is handled inside the wait for messages,
// and nothing is posted to the popup's thread after it; a destroy by the
// host's own code runs from a message the loop dispatched.

struct ModalEnd {
    const char* name;
    UINT message;  // sent from another thread; 0: the host's timer destroys it
    WPARAM wParam;
};

struct ModalWatch {
    const ModalEnd* end = nullptr;
    DWORD popupThread = 0;
    std::atomic<bool> found{false};  // written by the sending thread, read by the timer
    ULONGLONG goneAt = 0;            // when the popup window was gone
    HANDLE returned = nullptr;  // set by the popup's thread once Popup returns
};
ModalWatch* g_watch = nullptr;

DWORD WINAPI SendingThread(void* param) {
    auto* w = static_cast<ModalWatch*>(param);
    const HWND popup = WaitForSettledPopup(w->popupThread, 20000);
    w->found = popup != nullptr;
    if (popup && w->end->message) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(popup, w->end->message, w->end->wParam, 0, SMTO_NORMAL, 10000, &result);
        w->goneAt = GetTickCount64();
    }
    // A loop that does not wake would hold the thread for good: wake it
    // after a while, so that the check fails instead of the run hanging.
    if (WaitForSingleObject(w->returned, 5000) == WAIT_TIMEOUT) PostThreadMessageW(w->popupThread, WM_NULL, 0, 0);
    return 0;
}

// The host's own timer, dispatched by the modal loop.
void CALLBACK DestroyingTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!g_watch || !g_watch->found) return;
    KillTimer(nullptr, timer);
    for (HWND popup : PopupsOfThread(GetCurrentThreadId())) DestroyWindow(popup);
    g_watch->goneAt = GetTickCount64();
}

void ModalPopupGoesWhileItsLoopWaits() {
    const ModalEnd ends[] = {
        {"a WM_CLOSE sent from another thread", WM_CLOSE, 0},
        {"a WM_SYSCOMMAND SC_CLOSE sent from another thread", WM_SYSCOMMAND, SC_CLOSE},
        {"a destroy by the host's own timer", 0, 0},
    };
    Display display;
    if (!display.d) return Check(false, "Nubelo.Display is created");
    for (const ModalEnd& end : ends) {
        display.Request(0, true);
        ModalWatch w;
        w.end = &end;
        w.popupThread = GetCurrentThreadId();
        w.returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_watch = &w;
        const UINT_PTR timer = end.message ? 0 : SetTimer(nullptr, 0, 200, DestroyingTimer);
        HANDLE helper = CreateThread(nullptr, 0, SendingThread, &w, 0, nullptr);
        const HRESULT hr = display.d->Popup();
        const ULONGLONG returnedAt = GetTickCount64();
        SetEvent(w.returned);
        WaitForSingleObject(helper, 30000);
        CloseHandle(helper);
        CloseHandle(w.returned);
        if (timer) KillTimer(nullptr, timer);
        g_watch = nullptr;
        const ULONGLONG lag = returnedAt >= w.goneAt ? returnedAt - w.goneAt : 0;
        const std::string what = std::string("a modal popup closed by ") + end.name;
        Check(w.found && w.goneAt && SUCCEEDED(hr), what + ": Popup returns");
        Check(w.found && w.goneAt && lag < 1000, "within a second of the close (" + std::to_string(lag) + " ms)");
        Check(PopupsOfThread(GetCurrentThreadId()).empty(), "and no popup window is left");
        CloseOwnPopups();
    }
}

// --- WM_QUIT posted from another process into a timed modal popup --------------

int PostQuitHelper(DWORD thread, UINT code) {
    if (!WaitForSettledPopup(thread, 20000)) return 2;
    return PostThreadMessageW(thread, WM_QUIT, code, 0) ? 0 : 3;
}

void ModalEndedByQuitFromAnotherProcess() {
    Display display;
    if (!display.d) return Check(false, "Nubelo.Display is created");
    display.Request(20, true);
    constexpr UINT kExitCode = 42;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --post-quit " + std::to_wstring(GetCurrentThreadId()) +
                           L" " + std::to_wstring(kExitCode);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return Check(false, "the helper process starts");

    const ULONGLONG start = GetTickCount64();
    const HRESULT hr = display.d->Popup();
    const ULONGLONG took = GetTickCount64() - start;
    const bool left = !PopupsOfThread(GetCurrentThreadId()).empty();
    const std::wstring closedBy = display.ClosedBy();
    MSG quit{};
    const bool sawQuit = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.message == WM_QUIT;

    DWORD helperExit = 1;
    WaitForSingleObject(pi.hProcess, 30000);
    GetExitCodeProcess(pi.hProcess, &helperExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Check(helperExit == 0, "the other process found the popup and posted WM_QUIT to its thread");
    Check(SUCCEEDED(hr) && took < 15000,
          "a timed modal Popup returns on the quit (" + std::to_string(took) + " ms of 20 s)");
    Check(!left, "no popup window is left when it returns");
    Check(closedBy == L"AUTOCLOSE", "ClosedBy reads AUTOCLOSE (" + host::Utf8(closedBy) + ")");
    Check(sawQuit && quit.wParam == kExitCode, "the host's own loop then sees the quit, with its exit code");
    CloseOwnPopups();
}

// --- another program's window titled with the prefix, beside four popups ---------

void FourPopupsBesideAPrefixedTitle() {
    Display display;
    if (!display.d) return Check(false, "Nubelo.Display is created");
    display.Request(60, false);
    std::set<HWND> four;
    for (int k = 0; k < 4; ++k) {
        const std::vector<HWND> before = PopupsOfThread(GetCurrentThreadId());
        display.d->Popup();
        for (HWND w : PopupsOfThread(GetCurrentThreadId()))
            if (!std::set<HWND>(before.begin(), before.end()).count(w)) four.insert(w);
        const ULONGLONG end = GetTickCount64() + 10000;
        bool settled = false;
        while (!settled && GetTickCount64() < end) {
            host::PumpFor(20);
            settled = true;
            for (HWND w : four) settled = settled && host::IsSettled(w);
        }
    }
    Check(four.size() == 4, "four popups stand");
    HWND notes = host::PlainWindow(L"NotesWindow", L"Quorvanta Popup notes", 10, 10, 400, 300);
    ShowWindow(notes, SW_SHOWNOACTIVATE);
    const ULONGLONG end = GetTickCount64() + 4000;
    while (GetTickCount64() < end) host::PumpFor(50);
    const std::vector<HWND> now = PopupsOfThread(GetCurrentThreadId());
    Check(std::set<HWND>(now.begin(), now.end()) == four,
          "after 4 s beside a window titled \"Quorvanta Popup notes\" the same four popups remain");
    DestroyWindow(notes);
    CloseOwnPopups();
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() == 3 && args[0] == L"--post-quit")
        return PostQuitHelper(DWORD(std::wcstoul(args[1].c_str(), nullptr, 10)),
                              UINT(std::wcstoul(args[2].c_str(), nullptr, 10)));

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const struct {
        const char* name;
        void (*run)();
    } scenarios[] = {
        {"the host destroys the popup during its load and its life", DestroyedDuringLoadAndLife},
        {"a modal popup that goes while its loop waits", ModalPopupGoesWhileItsLoopWaits},
        {"WM_QUIT from another process during a timed modal popup", ModalEndedByQuitFromAnotherProcess},
        {"four popups beside another program's prefixed title", FourPopupsBesideAPrefixedTitle},
    };
    const size_t only = args.size() == 1 ? size_t(std::wcstoul(args[0].c_str(), nullptr, 10)) : 0;
    for (size_t k = 0; k < std::size(scenarios); ++k) {
        if (only && only != k + 1) continue;
        host::Line("# %s", scenarios[k].name);
        scenarios[k].run();
    }
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
