// Messages that another program sends or posts to a popup while its host
// waits in a call: system commands and the messages that could start one of
// the window system's modal loops, a destroy that no DestroyWindow started,
// new titles, and the user data of the thread's windows rewritten. The
// host's call (a modal Popup of Nubelo.Display, or Wait on a
// Nubelo.Notification) must return on time, with no window left.
//
//   outside_messages display|notification
//       the host: shows one popup of the class per case, and starts the
//       other process, which delivers each case to it
//   outside_messages flood
//       the host: waits with a timeout on an untimed notification while the
//       other process posts to its popup without pause; the wait must end
//       on time all the same
//   outside_messages --helper PID THREAD | --flooder PID THREAD
//       the other process: for each case, waits for the next shown popup of
//       thread THREAD of process PID, delivers the case's messages, and
//       times the host's return (signalled through a named event)
//
// Both processes print "ok" or "not ok" lines; each exit code counts its
// failures, and the host counts the other process's exit code as one more
// check.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo.h"
#include "nubelo_notification.h"

namespace {

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

// --- the cases ------------------------------------------------------------------

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

enum class Kind {
    Ignored,    // changes nothing: the other process then posts WM_CLOSE
    Closes,     // closes the popup as WM_CLOSE does
    Destroys,   // a destroy that no DestroyWindow started: the popup ends
    Retitles,   // a new title from another process and another thread
    Rewrites,   // another process rewrites the user data of the thread's windows
};

struct Case {
    std::string name;
    Kind kind;
    bool sent;  // sent (SendMessageTimeout) or posted by the other process
    std::vector<Message> messages;
    LONG_PTR userData = 0;  // what Rewrites writes
};

constexpr UINT kPopupSystemMenu = 0x0313;  // what the task bar sends for a window's menu
constexpr LPARAM kAtPopup = MAKELPARAM(1200, 1000);

std::vector<Case> Cases() {
    const struct {
        const char* name;
        Message message;
    } modal[] = {
        {"SC_MOVE", {WM_SYSCOMMAND, SC_MOVE, kAtPopup}},
        {"SC_SIZE", {WM_SYSCOMMAND, SC_SIZE, kAtPopup}},
        {"SC_MOVE with HTCAPTION (0xF012)", {WM_SYSCOMMAND, SC_MOVE | HTCAPTION, kAtPopup}},
        {"SC_SIZE with HTBOTTOMRIGHT (0xF008)", {WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, kAtPopup}},
        {"SC_MINIMIZE", {WM_SYSCOMMAND, SC_MINIMIZE, 0}},
        {"SC_MAXIMIZE", {WM_SYSCOMMAND, SC_MAXIMIZE, 0}},
        {"SC_RESTORE", {WM_SYSCOMMAND, SC_RESTORE, 0}},
        {"SC_KEYMENU", {WM_SYSCOMMAND, SC_KEYMENU, 0}},
        {"SC_KEYMENU with a space", {WM_SYSCOMMAND, SC_KEYMENU, ' '}},
        {"SC_MOUSEMENU", {WM_SYSCOMMAND, SC_MOUSEMENU, kAtPopup}},
        {"SC_HSCROLL", {WM_SYSCOMMAND, SC_HSCROLL, kAtPopup}},
        {"SC_CONTEXTHELP", {WM_SYSCOMMAND, SC_CONTEXTHELP, 0}},
        {"0xFFF0", {WM_SYSCOMMAND, 0xFFF0, 0}},
        {"WM_NCLBUTTONDOWN HTCAPTION", {WM_NCLBUTTONDOWN, HTCAPTION, kAtPopup}},
        {"WM_NCLBUTTONDOWN HTBOTTOMRIGHT", {WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, kAtPopup}},
        {"WM_NCLBUTTONDOWN HTSYSMENU", {WM_NCLBUTTONDOWN, HTSYSMENU, kAtPopup}},
        {"WM_NCLBUTTONDOWN HTCLOSE", {WM_NCLBUTTONDOWN, HTCLOSE, kAtPopup}},
        {"WM_NCLBUTTONDBLCLK HTCAPTION", {WM_NCLBUTTONDBLCLK, HTCAPTION, kAtPopup}},
        {"WM_NCRBUTTONDOWN HTCAPTION", {WM_NCRBUTTONDOWN, HTCAPTION, kAtPopup}},
        {"WM_NCRBUTTONUP HTCAPTION", {WM_NCRBUTTONUP, HTCAPTION, kAtPopup}},
        {"WM_SYSKEYDOWN Alt+Space", {WM_SYSKEYDOWN, VK_SPACE, LPARAM(1 | (0x39 << 16) | (1 << 29))}},
        {"WM_SYSCHAR Alt+Space", {WM_SYSCHAR, ' ', LPARAM(1 | (0x39 << 16) | (1 << 29))}},
        {"WM_SYSKEYUP F10", {WM_SYSKEYUP, VK_F10, LPARAM(1 | (0x44 << 16) | (3u << 30))}},
        {"WM_CONTEXTMENU", {WM_CONTEXTMENU, 0, kAtPopup}},
        {"WM_ENTERMENULOOP", {WM_ENTERMENULOOP, TRUE, 0}},
        {"WM_POPUPSYSTEMMENU", {kPopupSystemMenu, 0, kAtPopup}},
    };
    std::vector<Case> cases;
    for (bool sent : {false, true}) {
        for (const auto& m : modal) cases.push_back({m.name, Kind::Ignored, sent, {m.message}});
        cases.push_back({"SC_CLOSE", Kind::Closes, sent, {{WM_SYSCOMMAND, SC_CLOSE, 0}}});
        cases.push_back({"WM_DESTROY", Kind::Destroys, sent, {{WM_DESTROY, 0, 0}}});
        cases.push_back({"WM_NCDESTROY", Kind::Destroys, sent, {{WM_NCDESTROY, 0, 0}}});
        cases.push_back({"WM_DESTROY and WM_NCDESTROY", Kind::Destroys, sent, {{WM_DESTROY, 0, 0}, {WM_NCDESTROY, 0, 0}}});
    }
    cases.push_back({"WM_SETTEXT", Kind::Retitles, true, {{WM_SETTEXT, 0, 0}}});
    cases.push_back({"user data 0 on every window of the thread", Kind::Rewrites, false, {}, 0});
    cases.push_back({"user data 0x5EADBEEF on every window of the thread", Kind::Rewrites, false, {}, 0x5EADBEEF});
    return cases;
}

std::string Describe(const Case& c) {
    if (c.kind == Kind::Rewrites) return c.name;
    return std::string(c.sent ? "sent " : "posted ") + c.name;
}

// The host's side signals each return; the other process's side waits for it.
std::wstring ReturnedEventName(DWORD pid) { return L"Local\\nubelo-outside-returned-" + std::to_wstring(pid); }
// Another thread of the host has tried its own title.
std::wstring RetitledEventName(DWORD pid) { return L"Local\\nubelo-outside-retitled-" + std::to_wstring(pid); }

using host::PopupsOfThread;

// The thread's first popup, other than previous, that is shown with its tag.
HWND WaitForShownPopup(DWORD thread, HWND previous, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
        for (HWND w : PopupsOfThread(thread))
            if (w != previous && IsWindowVisible(w) && host::IsTagged(w)) return w;
        Sleep(10);
    } while (GetTickCount64() < end);
    return nullptr;
}

// --- the other process ------------------------------------------------------------

SIZE SizeOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Sends with a bound, so that a host caught in a loop cannot hold us too;
// the time it took.
ULONGLONG Send(HWND w, const Message& m) {
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, m.message, m.wParam, m.lParam, SMTO_NORMAL, 3000, &result);
    return GetTickCount64() - start;
}

// Ends the loops of the window system that may hold the host: the move and
// size loop, the right button's, a menu's; then closes what is left.
void Rescue(DWORD thread, HWND w) {
    PostThreadMessageW(thread, WM_KEYDOWN, VK_ESCAPE, 0);
    PostThreadMessageW(thread, WM_LBUTTONUP, 0, 0);
    PostThreadMessageW(thread, WM_RBUTTONUP, 0, 0);
    if (IsWindow(w)) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(w, WM_CANCELMODE, 0, 0, SMTO_NORMAL, 1000, &result);
        PostMessageW(w, WM_CLOSE, 0, 0);
        SendMessageTimeoutW(w, WM_NCDESTROY, 0, 0, SMTO_NORMAL, 1000, &result);
    }
}

// The popup and the thread's message-only windows, as any process can list them.
void RewriteUserData(HWND popup, DWORD thread, LONG_PTR data) {
    SetWindowLongPtrW(popup, GWLP_USERDATA, data);
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr)) != nullptr;)
        if (GetWindowThreadProcessId(w, nullptr) == thread) SetWindowLongPtrW(w, GWLP_USERDATA, data);
}

void Retitle(HWND w, DWORD hostPid, ULONGLONG& slowest) {
    const std::wstring before = host::TitleOf(w);
    const std::wstring hello = L"hello";
    const std::wstring huge(1000000, L'x');
    for (const std::wstring* text : {&hello, &huge}) {
        slowest = std::max(slowest, Send(w, {WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text->c_str())}));
        Check(host::TitleOf(w) == before, "a title of " + std::to_string(text->size()) +
                                              " characters sent by another process leaves the tag as it was");
    }
    // And another thread of the host's own process tries the same.
    HANDLE retitled = OpenEventW(SYNCHRONIZE, FALSE, RetitledEventName(hostPid).c_str());
    Check(retitled && WaitForSingleObject(retitled, 10000) == WAIT_OBJECT_0,
          "another thread of the host has tried a title of its own");
    if (retitled) CloseHandle(retitled);
    Check(host::TitleOf(w) == before, "and the tag is still the same");
}

int Helper(DWORD hostPid, DWORD thread) {
    HANDLE returned = OpenEventW(SYNCHRONIZE, FALSE, ReturnedEventName(hostPid).c_str());
    if (!returned) return host::Line("not ok - the host's event opens"), 1;
    HWND previous = nullptr;
    for (const Case& c : Cases()) {
        const std::string what = Describe(c);
        HWND w = WaitForShownPopup(thread, previous, 20000);
        previous = w;
        Check(w != nullptr, what + ": the host's popup is shown");
        if (!w) {
            WaitForSingleObject(returned, 60000);
            continue;
        }
        const SIZE size = SizeOf(w);
        ULONGLONG slowest = 0;
        for (const Message& m : c.messages) {
            if (c.sent) slowest = std::max(slowest, Send(w, m));
            else PostMessageW(w, m.message, m.wParam, m.lParam);
        }
        if (c.kind == Kind::Retitles) Retitle(w, hostPid, slowest);
        if (c.kind == Kind::Rewrites) RewriteUserData(w, thread, c.userData);
        if (c.sent) Check(slowest < 2000, what + ": each send returns at once (" + std::to_string(slowest) + " ms)");
        if (c.kind == Kind::Ignored && c.sent) {
            const SIZE now = SizeOf(w);
            Check(IsWindow(w) && !IsIconic(w) && !IsZoomed(w) && now.cx == size.cx && now.cy == size.cy,
                  what + ": the popup stands as it was");
        }
        if (c.kind == Kind::Destroys) {
            // What the window meets next: paint, the pointer, its timers, a reader.
            PostMessageW(w, WM_PAINT, 0, 0);
            PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            for (WPARAM timer = 1; timer <= 5; ++timer) PostMessageW(w, WM_TIMER, timer, 0);
            DWORD_PTR result = 0;
            SendMessageTimeoutW(w, WM_GETOBJECT, 0, OBJID_CLIENT, SMTO_NORMAL, 2000, &result);
        }
        if (c.kind != Kind::Closes && c.kind != Kind::Destroys) PostMessageW(w, WM_CLOSE, 0, 0);
        const ULONGLONG start = GetTickCount64();
        const bool back = WaitForSingleObject(returned, 5000) == WAIT_OBJECT_0;
        Check(back, what + ": the host's call returns within 5 s (" + std::to_string(GetTickCount64() - start) +
                        " ms)");
        if (!back) {
            Rescue(thread, w);
            if (WaitForSingleObject(returned, 20000) != WAIT_OBJECT_0)
                return host::Line("not ok - the host is still held: giving up"), g_failures;
        }
    }
    CloseHandle(returned);
    return g_failures;
}

// --- the host ----------------------------------------------------------------------

bool PumpUntilNoPopups(DWORD timeoutMs) {
    return host::PumpUntil(timeoutMs, [] { return PopupsOfThread(GetCurrentThreadId()).empty(); });
}

void DestroyOwnPopups() {
    for (HWND w : PopupsOfThread(GetCurrentThreadId())) DestroyWindow(w);
}

// Tries a title from a second thread of this process once the popup is shown.
struct Retitler {
    DWORD thread = 0;
    HANDLE done = nullptr;
    static DWORD WINAPI Run(void* param) {
        auto* r = static_cast<Retitler*>(param);
        if (HWND w = WaitForShownPopup(r->thread, nullptr, 20000)) SetWindowTextW(w, L"hello from a thread");
        SetEvent(r->done);
        return 0;
    }
};

// One popup of the class, shown until it is gone; what its call said.
std::string ShowOne(bool display, std::wstring& result) {
    const LONG seconds = 8;  // a bound of its own, for a close that never comes
    if (display) {
        _Display* d = nullptr;
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(L"Nubelo.Display", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Display, reinterpret_cast<void**>(&d))))
            return "created";
        LONG time = seconds;
        VARIANT_BOOL modal = VARIANT_TRUE;
        d->put_DisplayTimeSeconds(&time);
        d->put_ModalForm(&modal);
        const HRESULT hr = d->Popup();
        d->Release();
        result = SUCCEEDED(hr) ? L"S_OK" : L"failed";
        return "Popup";
    }
    INotification* n = nullptr;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Nubelo.Notification", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification, reinterpret_cast<void**>(&n))))
        return "created";
    n->put_DisplayTimeSeconds(seconds);
    BSTR text = nullptr;
    if (SUCCEEDED(n->Show()) && SUCCEEDED(n->Wait(15000, &text))) result.assign(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    n->Release();
    return "Wait";
}

// Starts this program again as the other process of ROLE, aimed at this
// process and thread.
bool StartOtherProcess(const wchar_t* role, DWORD pid, PROCESS_INFORMATION& pi) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + role + L" " + std::to_wstring(pid) + L" " +
                           std::to_wstring(GetCurrentThreadId());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
}

int Host(bool display) {
    const DWORD pid = GetCurrentProcessId();
    HANDLE returned = CreateEventW(nullptr, FALSE, FALSE, ReturnedEventName(pid).c_str());
    Retitler retitler{GetCurrentThreadId(), CreateEventW(nullptr, TRUE, FALSE, RetitledEventName(pid).c_str())};

    PROCESS_INFORMATION pi{};
    if (!StartOtherProcess(L"--helper", pid, pi)) return host::Line("not ok - the other process starts"), 1;

    const char* surface = display ? "a modal Popup" : "Wait on a notification";
    for (const Case& c : Cases()) {
        HANDLE second = nullptr;
        if (c.kind == Kind::Retitles) second = CreateThread(nullptr, 0, Retitler::Run, &retitler, 0, nullptr);
        std::wstring result;
        const ULONGLONG start = GetTickCount64();
        const std::string call = ShowOne(display, result);
        const ULONGLONG took = GetTickCount64() - start;
        SetEvent(returned);
        const bool gone = PumpUntilNoPopups(3000);
        const std::wstring expected = display ? L"S_OK" : L"EVICTED";
        Check(result == expected && gone, std::string(surface) + ", " + Describe(c) + ": " + call + " returns " +
                                              host::Utf8(result) + " after " + std::to_string(took) +
                                              " ms, and no popup window is left");
        if (second) {
            WaitForSingleObject(second, 30000);
            CloseHandle(second);
        }
        DestroyOwnPopups();
    }
    DWORD helperExit = 1;
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &helperExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Check(helperExit == 0, "the other process's checks pass (" + std::to_string(helperExit) + " failure(s))");
    CloseHandle(returned);
    CloseHandle(retitler.done);
    return g_failures;
}


// --- a stream of posted messages ------------------------------------------------------

std::wstring FloodStopEventName(DWORD pid) { return L"Local\\nubelo-outside-flood-stop-" + std::to_wstring(pid); }
std::wstring FloodingEventName(DWORD pid) { return L"Local\\nubelo-outside-flooding-" + std::to_wstring(pid); }

// Posts harmless messages to the thread's popup from several threads as fast
// as they can, faster than one thread can take them, until the host says stop
// (or 30 s, should the host be gone).
struct Stream {
    HWND popup;
    HANDLE stop;
    HANDLE flooding;
    ULONGLONG end;
    static DWORD WINAPI Run(void* param) {
        auto* s = static_cast<Stream*>(param);
        while (WaitForSingleObject(s->stop, 0) == WAIT_TIMEOUT && GetTickCount64() < s->end) {
            for (int i = 0; i < 200; ++i) PostMessageW(s->popup, WM_NULL, 0, 0);
            if (s->flooding) SetEvent(s->flooding);
        }
        return 0;
    }
};

int Flooder(DWORD hostPid, DWORD thread) {
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, FloodStopEventName(hostPid).c_str());
    if (!stop) return host::Line("not ok - the host's stop event opens"), 1;
    Stream stream{WaitForShownPopup(thread, nullptr, 20000), stop,
                  OpenEventW(EVENT_MODIFY_STATE, FALSE, FloodingEventName(hostPid).c_str()), GetTickCount64() + 30000};
    if (stream.popup) {
        HANDLE threads[4];
        for (HANDLE& t : threads) t = CreateThread(nullptr, 0, Stream::Run, &stream, 0, nullptr);
        WaitForMultipleObjects(4, threads, TRUE, 60000);
        for (HANDLE t : threads) CloseHandle(t);
    }
    if (stream.flooding) CloseHandle(stream.flooding);
    CloseHandle(stop);
    return stream.popup ? 0 : 1;
}

int Flood() {
    const DWORD pid = GetCurrentProcessId();
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, FloodStopEventName(pid).c_str());
    HANDLE flooding = CreateEventW(nullptr, TRUE, FALSE, FloodingEventName(pid).c_str());
    INotification* n = nullptr;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Nubelo.Notification", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification, reinterpret_cast<void**>(&n))))
        return host::Line("not ok - a notification is created"), 1;
    n->put_DisplayTimeSeconds(0);  // untimed: only the wait's own limit ends the call
    Check(SUCCEEDED(n->Show()), "the untimed notification is shown");

    PROCESS_INFORMATION pi{};
    if (!StartOtherProcess(L"--flooder", pid, pi)) return host::Line("not ok - the other process starts"), 1;

    // The popup stands (its slide-in runs in the host's loop), then the
    // stream starts.
    Check(host::PumpUntil(20000, [] { return !PopupsOfThread(GetCurrentThreadId()).empty(); }),
          "the popup is shown");
    Check(WaitForSingleObject(flooding, 20000) == WAIT_OBJECT_0, "the other process is posting");
    BSTR text = nullptr;
    const ULONGLONG start = GetTickCount64();
    const HRESULT hr = n->Wait(1000, &text);
    const ULONGLONG took = GetTickCount64() - start;
    Check(SUCCEEDED(hr) && SysStringLen(text) == 0,
          "Wait(1000) under a stream of posted messages returns \"\" while the popup stands");
    Check(took < 5000, "and it returns on time (" + std::to_string(took) + " ms)");
    SysFreeString(text);
    SetEvent(stop);
    DWORD flooderExit = 1;
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &flooderExit);
    Check(flooderExit == 0, "the other process found the popup and posted to it");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    n->Close();
    text = nullptr;
    n->Wait(10000, &text);
    SysFreeString(text);
    n->Release();
    CloseHandle(flooding);
    CloseHandle(stop);
    return g_failures;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() == 3 && args[0] == L"--helper")
        return Helper(DWORD(std::wcstoul(args[1].c_str(), nullptr, 10)), DWORD(std::wcstoul(args[2].c_str(), nullptr, 10)));
    if (args.size() == 3 && args[0] == L"--flooder")
        return Flooder(DWORD(std::wcstoul(args[1].c_str(), nullptr, 10)), DWORD(std::wcstoul(args[2].c_str(), nullptr, 10)));
    if (args.size() != 1 || (args[0] != L"display" && args[0] != L"notification" && args[0] != L"flood")) {
        host::Line("usage: outside_messages display|notification|flood");
        return 64;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int failures = args[0] == L"flood" ? Flood() : Host(args[0] == L"display");
    CoUninitialize();
    host::Line("%d failure(s)", failures);
    return failures == 0 ? 0 : 1;
}
