// A notification used from a second single-threaded apartment, as a host
// with a worker thread uses it: the creating thread marshals it over, the
// worker advises a sink of its own through the proxy and waits for Closed
// while the creating thread shows the notification and pumps; then the worker
// unadvises, releases everything and ends, while the creating thread still
// pumps. Every step is bounded: a run that does not end in time names the
// step its worker was in. The number of runs is the first argument (default
// 10). Each check prints "ok" or "not ok"; the exit code counts the failures.
#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo_notification.h"

namespace {

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

constexpr DWORD kStepLimitMs = 20000;

const char* const kSteps[] = {"starting",    "unmarshalling", "advising",          "waiting for Closed",
                              "unadvising",  "releasing the sink", "releasing the point", "releasing the proxy",
                              "uninitialising", "done"};
enum Step { Starting, Unmarshalling, Advising, WaitingForClosed, Unadvising, ReleasingSink, ReleasingPoint,
            ReleasingProxy, Uninitialising, Done };

struct Worker {
    IStream* stream = nullptr;  // the marshalled notification, taken by the worker
    HANDLE advised = nullptr;   // set once the sink is advised (or the worker gave up)
    std::atomic<int> step{Starting};
    HRESULT advise = E_FAIL, unadvise = E_FAIL;
    std::wstring closedWith;
};

// Pumps the worker's messages until done(); false after kStepLimitMs.
template <class Condition>
bool PumpUntil(Condition done) {
    return host::PumpUntil(kStepLimitMs, done);
}

DWORD WINAPI WorkerThread(void* argument) {
    auto* w = static_cast<Worker*>(argument);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        SetEvent(w->advised);
        return 1;
    }
    w->step = Unmarshalling;
    INotification* n = nullptr;
    CoGetInterfaceAndReleaseStream(w->stream, IID_INotification, reinterpret_cast<void**>(&n));
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    w->step = Advising;
    if (n) n->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container) container->FindConnectionPoint(DIID_NotificationEvents, &point);
    DWORD cookie = 0;
    auto* sink = new host::NotificationSink([w](const host::NotificationEvent& e) {
        if (e.id == 3) w->closedWith = e.result.empty() ? L"<empty>" : e.result;
    });
    if (point) w->advise = point->Advise(sink, &cookie);
    SetEvent(w->advised);
    w->step = WaitingForClosed;
    if (SUCCEEDED(w->advise)) PumpUntil([w] { return !w->closedWith.empty(); });
    w->step = Unadvising;
    if (point) w->unadvise = point->Unadvise(cookie);
    w->step = ReleasingSink;
    sink->Release();
    w->step = ReleasingPoint;
    if (point) point->Release();
    if (container) container->Release();
    w->step = ReleasingProxy;
    if (n) n->Release();
    w->step = Uninitialising;
    CoUninitialize();
    w->step = Done;
    return 0;
}

// Where the creating thread is, for the watchdog: a run that stalls in a
// call that does not return (no bounded wait of ours can see it) is named by
// the watchdog, which ends the process.
const char* const kPhases[] = {"creating", "waiting for the advise", "showing and waiting", "joining the worker",
                               "releasing"};
enum Phase { Creating, AwaitingAdvise, ShowingAndWaiting, Joining, Releasing };
std::atomic<int> g_run{0}, g_phase{Creating};
std::atomic<Worker*> g_worker{nullptr};
std::atomic<ULONGLONG> g_runStarted{0};
constexpr ULONGLONG kRunLimitMs = 5 * kStepLimitMs;

DWORD WINAPI Watchdog(void*) {
    for (;;) {
        Sleep(250);  // how often it looks; no result depends on it
        if (GetTickCount64() - g_runStarted.load() < kRunLimitMs) continue;
        Worker* w = g_worker.load();
        host::Line("not ok - run %d stalled: the creating thread was %s, the worker %s", g_run.load(),
                   kPhases[g_phase.load()], w ? kSteps[w->step.load()] : "not started");
        host::Line("1 failure(s)");
        fflush(stdout);
        ExitProcess(1);
    }
}

// Waits for handle while pumping this thread's messages; false after limitMs.
// MWMO_INPUTAVAILABLE: a message that a peek elsewhere on the thread has
// already seen, such as a call of the worker's into this apartment, still
// counts; without it the wait sleeps on a queue that holds the call.
bool PumpWhileWaiting(HANDLE handle, DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        const DWORD waited =
            MsgWaitForMultipleObjectsEx(1, &handle, DWORD(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (waited == WAIT_OBJECT_0) return true;
        host::PumpFor(0);
    }
}

INotification* Create() {
    INotification* n = nullptr;
    CLSID clsid{};
    if (SUCCEEDED(CLSIDFromProgID(L"Nubelo.Notification", &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification, reinterpret_cast<void**>(&n));
    return n;
}

// One run; what went wrong, or "" when nothing did.
std::string RunOnce(int run) {
    g_run = run;
    g_phase = Creating;
    g_runStarted = GetTickCount64();
    INotification* n = Create();
    if (!n) return "no notification is created";
    Worker w;
    g_worker = &w;
    w.advised = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HRESULT hr = CoMarshalInterThreadInterfaceInStream(IID_INotification, n, &w.stream);
    HANDLE thread = SUCCEEDED(hr) ? CreateThread(nullptr, 0, WorkerThread, &w, 0, nullptr) : nullptr;
    std::string failure;
    g_phase = AwaitingAdvise;
    if (!thread) {
        failure = "the worker does not start";
    } else if (!PumpWhileWaiting(w.advised, kStepLimitMs) || FAILED(w.advise)) {
        failure = "the worker's sink is not advised (" + host::HrText(w.advise) + ")";
    } else {
        const host::Text header(L"Apartments " + std::to_wstring(run));
        n->put_Header(header.get());
        n->put_DisplayTimeSeconds(1);
        n->put_PauseOnHover(VARIANT_FALSE);
        BSTR result = nullptr;
        g_phase = ShowingAndWaiting;
        if (n->Show() != S_OK || FAILED(n->Wait(int(kStepLimitMs), &result)) || !result ||
            std::wstring(result) != L"AUTOCLOSE")
            failure = "the notification does not close by itself";
        SysFreeString(result);
    }
    g_phase = Joining;
    if (thread && !PumpWhileWaiting(thread, 2 * kStepLimitMs))
        failure = std::string("the worker stalled while ") + kSteps[w.step.load()];
    else if (failure.empty() && w.closedWith != L"AUTOCLOSE")
        failure = "the worker's sink heard Closed(\"" + host::Utf8(w.closedWith) + "\")";
    else if (failure.empty() && w.unadvise != S_OK)
        failure = "the worker's Unadvise after Closed gives " + host::HrText(w.unadvise);
    if (thread) CloseHandle(thread);
    CloseHandle(w.advised);
    g_phase = Releasing;
    n->Release();
    g_worker = nullptr;
    return failure;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    const int runs = args.empty() ? 10 : _wtoi(args[0].c_str());
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int failed = 0;
    std::string first;
    const ULONGLONG start = GetTickCount64();
    g_runStarted = start;
    CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
    for (int run = 1; run <= runs; ++run) {
        const std::string failure = RunOnce(run);
        if (failure.empty()) continue;
        ++failed;
        host::Line("# run %d: %s", run, failure.c_str());
        if (first.empty()) first = failure;
    }
    host::Line("# %d runs in %llu ms", runs, static_cast<unsigned long long>(GetTickCount64() - start));
    Check(failed == 0, std::to_string(runs) + " runs: a worker apartment's sink hears Closed, unadvises with "
                                              "S_OK and lets go without a stall" +
                           (first.empty() ? "" : " (" + std::to_string(failed) + " failed; first: " + first + ")"));
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
