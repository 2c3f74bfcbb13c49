// Nubelo.Notification's lifetime at the edges of its thread and module:
//   ended          a thread ends with notifications shown and queued, its
//                  references never released
//   uninitialized  a thread calls CoUninitialize with them shown and queued,
//                  then releases them and ends
//   unload         CoFreeUnusedLibraries while another thread holds a sink
//                  advised on a shown notification, then an accessible object
//                  of a closed one
//   cycles         200 notifications with a sink, created, shown and closed
//                  one after another: the working set stays level
// Each check prints "ok" or "not ok"; the exit code counts the failures.
#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>
#include <psapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo_notification.h"

namespace {

// Spelled out: MinGW's import library gives a jump thunk for IID_IAccessible.
const IID kIAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

INotification* Create() {
    CLSID clsid{};
    INotification* n = nullptr;
    if (FAILED(CLSIDFromProgID(L"Nubelo.Notification", &clsid))) return nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification, reinterpret_cast<void**>(&n));
    return n;
}

std::wstring State(INotification* n) { return host::ReadText(n, &INotification::get_State); }

// Waits for a thread while pumping this one's messages; its exit code.
DWORD Join(HANDLE thread) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        if (GetTickCount64() > end) return 98;
        host::PumpFor(0);
    }
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

HANDLE Start(LPTHREAD_START_ROUTINE run, void* context) {
    return CreateThread(nullptr, 0, run, context, 0, nullptr);
}

// After whatever another thread did: this thread still shows a notification,
// hears its events and closes it.
void StillWorks(const std::string& after) {
    INotification* n = Create();
    std::vector<DISPID> heard;
    if (n) host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) { heard.push_back(e.id); });
    const bool shown = n && n->Show() == S_OK &&
                       host::PumpUntil(30000, [&] { return !heard.empty() && heard.front() == 1; });
    if (n) n->Close();
    const bool closed = n && host::PumpUntil(30000, [&] { return !heard.empty() && heard.back() == 3; });
    Check(shown && closed && State(n) == L"closed",
          after + ": a new notification is shown, heard and closed on the main thread");
    if (n) n->Release();
}

// ------------------------------------------------------------ a thread's end

// Six untimed notifications that wait for room: four shown, two queued.
struct Six {
    std::vector<INotification*> all;
    bool Show() {
        for (int i = 0; i < 6; ++i) {
            INotification* n = Create();
            if (!n) return false;
            const host::Text header(L"Thread end " + std::to_wstring(i));
            n->put_Header(header.get());
            n->put_WaitForRoom(VARIANT_TRUE);
            host::NotificationSink::Connect(n, [](const host::NotificationEvent&) {});
            all.push_back(n);
            if (n->Show() != S_OK) return false;
        }
        return host::PumpUntil(30000, [&] {
            int shown = 0, queued = 0;
            for (INotification* n : all) {
                const std::wstring state = State(n);
                shown += state == L"shown";
                queued += state == L"queued";
            }
            return shown == 4 && queued == 2 && host::SettledPopups().size() >= 4;
        });
    }
};

enum class Ending { Ends, Uninitializes };

DWORD WINAPI SixThenEnd(void* context) {
    const Ending how = *static_cast<Ending*>(context);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    Six six;
    if (!six.Show()) return 2;
    if (how == Ending::Ends) return 0;  // nothing released, COM never left
    CoUninitialize();
    // The objects outlive the apartment: calls and releases on them now must
    // neither crash nor hang.
    six.all.front()->Close();
    for (INotification* n : six.all) n->Release();
    host::PumpFor(100);
    return 0;
}

void ThreadEnds(Ending how, const std::string& what) {
    Ending context = how;
    const DWORD code = Join(Start(SixThenEnd, &context));
    Check(code == 0, what + ": the thread showed four notifications and queued two, then ended (" +
                         std::to_string(code) + ")");
    Check(host::PumpUntil(15000, [] { return host::OwnTaggedWindows() == 0; }), what + ": none of its popups is left");
    StillWorks(what);
}

// ------------------------------------------------------------ unloads

struct Holder {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // the holder has reached a step
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);     // the main thread is done with it
    std::atomic<int> failures{0};
    std::vector<std::string> notes;
};

bool Await(HANDLE event) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        if (GetTickCount64() > end) return false;
        host::PumpFor(0);
    }
    return true;
}

HWND OwnPopup() {
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w)) return w;
    return nullptr;
}

DWORD WINAPI HoldSinkThenAccessible(void* context) {
    auto& h = *static_cast<Holder*>(context);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    auto fail = [&](const char* why) {
        h.notes.push_back(why);
        ++h.failures;
    };
    // 1. A sink advised on a shown notification.
    INotification* n = Create();
    std::vector<DISPID> heard;
    if (!n || !host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) { heard.push_back(e.id); }))
        fail("the holder's notification and sink are made");
    if (n && (n->Show() != S_OK || !host::PumpUntil(30000, [&] { return !heard.empty(); })))
        fail("the holder's notification is shown");
    SetEvent(h.ready);
    Await(h.go);
    if (n) {
        const host::Text header(L"Still here");
        if (n->put_Header(header.get()) != S_OK) fail("a live update after the unload attempt succeeds");
        n->Close();
        if (!host::PumpUntil(30000, [&] { return !heard.empty() && heard.back() == 3; }))
            fail("the sink hears Closed after the unload attempt");
        n->Release();
    }
    // 2. An accessible object of a notification that has closed since.
    IAccessible* accessible = nullptr;
    n = Create();
    HWND popup = nullptr;
    if (n && n->Show() == S_OK && host::PumpUntil(30000, [&] { return (popup = OwnPopup()) != nullptr; }))
        AccessibleObjectFromWindow(popup, DWORD(OBJID_CLIENT), kIAccessible, reinterpret_cast<void**>(&accessible));
    if (!accessible) fail("the holder gets the popup's accessible object");
    if (n) {
        n->Close();
        host::PumpUntil(30000, [&] { return OwnPopup() == nullptr; });
        n->Release();
    }
    SetEvent(h.ready);
    Await(h.go);
    if (accessible) {
        VARIANT self;
        VariantInit(&self);
        V_VT(&self) = VT_I4;
        V_I4(&self) = CHILDID_SELF;
        BSTR name = nullptr;
        accessible->get_accName(self, &name);  // its window is gone: an error, or the last name
        SysFreeString(name);
        LONG children = -1;
        accessible->get_accChildCount(&children);
        accessible->Release();
    }
    SetEvent(h.ready);
    Await(h.go);
    CoUninitialize();
    return 0;
}

using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

HRESULT CanUnloadNow() {
    HMODULE module = GetModuleHandleW(L"Nubelo.dll");
    if (!module) return E_FAIL;
    const auto fn = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
    return fn ? fn() : E_FAIL;
}

void Unload() {
    // The DLL is this apartment's too, so that this apartment may unload it.
    INotification* mine = Create();
    Check(mine != nullptr, "the main thread makes a notification");
    if (mine) mine->Release();
    Holder h;
    HANDLE thread = Start(HoldSinkThenAccessible, &h);
    Check(Await(h.ready), "the other thread holds a sink advised on a shown notification");
    Check(CanUnloadNow() == S_FALSE, "DllCanUnloadNow answers S_FALSE while it does");
    CoFreeUnusedLibrariesEx(0, 0);
    CoFreeUnusedLibrariesEx(0, 0);
    Check(GetModuleHandleW(L"Nubelo.dll") != nullptr, "CoFreeUnusedLibraries leaves the DLL loaded");
    SetEvent(h.go);
    Check(Await(h.ready), "the other thread holds the accessible object of a closed notification");
    Check(CanUnloadNow() == S_FALSE, "DllCanUnloadNow answers S_FALSE while it does");
    CoFreeUnusedLibrariesEx(0, 0);
    Check(GetModuleHandleW(L"Nubelo.dll") != nullptr, "CoFreeUnusedLibraries leaves the DLL loaded");
    SetEvent(h.go);
    Check(Await(h.ready), "the other thread has used the accessible object and let it go");
    Check(CanUnloadNow() == S_OK, "DllCanUnloadNow answers S_OK once nothing is held");
    SetEvent(h.go);
    Check(Join(thread) == 0, "the other thread ends");
    Check(h.failures == 0, "the other thread's notifications, sink and accessible object all worked");
    for (const std::string& note : h.notes) host::Line("# failed in the other thread: %s", note.c_str());
    CloseHandle(h.ready);
    CloseHandle(h.go);
    CoFreeUnusedLibrariesEx(0, 0);
    StillWorks("after the unloads");
}

// ------------------------------------------------------------ cycles

SIZE_T WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

// One notification with a sink: shown until its window stands, closed,
// heard closed, released.
bool Cycle(int i) {
    INotification* n = Create();
    if (!n) return false;
    std::vector<DISPID> heard;
    host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) { heard.push_back(e.id); });
    const host::Text header(L"Cycle " + std::to_wstring(i));
    n->put_Header(header.get());
    bool ok = n->Show() == S_OK && host::PumpUntil(30000, [] { return OwnPopup() != nullptr; });
    n->Close();
    ok = host::PumpUntil(30000, [&] { return !heard.empty() && heard.back() == 3; }) && ok;
    n->Release();
    return host::PumpUntil(30000, [] { return OwnPopup() == nullptr; }) && ok;
}

void Cycles() {
    bool all = true;
    for (int i = 0; i < 50; ++i) all = Cycle(i) && all;  // warming up: fonts, classes, the type library
    const SIZE_T at50 = WorkingSet();
    for (int i = 50; i < 125; ++i) all = Cycle(i) && all;
    const SIZE_T at125 = WorkingSet();
    for (int i = 125; i < 200; ++i) all = Cycle(i) && all;
    const SIZE_T at200 = WorkingSet();
    const long long first = (long long)at125 - (long long)at50, second = (long long)at200 - (long long)at125;
    host::Line("# working set after 50 cycles %lu KiB, after 125 %lu KiB, after 200 %lu KiB",
               (unsigned long)(at50 / 1024), (unsigned long)(at125 / 1024), (unsigned long)(at200 / 1024));
    Check(all, "200 notifications with a sink are shown, heard closed and released");
    Check(at50 > 0, "the working set can be read");
    // Level: 75 cycles may not add more than 1 MiB (13 KiB a cycle), in either stretch.
    Check(first < 1024 * 1024 && second < 1024 * 1024,
          "the working set stays level (" + std::to_string(first / 1024) + " KiB over cycles 50-125, " +
              std::to_string(second / 1024) + " KiB over 125-200)");
    Check(host::OwnTaggedWindows() == 0, "no popup is left");
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() != 1) {
        host::Line("usage: notification_lifetime ended|uninitialized|unload|cycles");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    if (args[0] == L"ended") ThreadEnds(Ending::Ends, "a thread that ends");
    else if (args[0] == L"uninitialized") ThreadEnds(Ending::Uninitializes, "a thread that calls CoUninitialize");
    else if (args[0] == L"unload") Unload();
    else if (args[0] == L"cycles") Cycles();
    else Check(false, "a known scenario");
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
