// Calls through the vtable of _Display as C++ hosts make them: bad input as a
// careless host would hand it over (NULL pointers, NULL and huge strings, the
// extreme value of every setting), and two threads with separate state. Each
// case prints "ok" or "not ok"; the exit code counts the failures.
#include <windows.h>
#include <oleauto.h>

#include <climits>
#include <string>
#include <vector>

#include "display_support.h"
#include "host_support.h"

namespace {

int g_failures = 0;

void Check(bool passed, const char* what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what);
    if (!passed) ++g_failures;
}

// Every put and the get with a NULL pointer: E_POINTER, and no crash.
void NullPointers(_Display* d) {
    struct Case {
        const char* name;
        HRESULT (*call)(_Display*);
    };
    const Case cases[] = {
        {"Icon(NULL) is E_POINTER", [](_Display* x) { return x->put_Icon(nullptr); }},
        {"Header(NULL) is E_POINTER", [](_Display* x) { return x->put_Header(nullptr); }},
        {"Body(NULL) is E_POINTER", [](_Display* x) { return x->put_Body(nullptr); }},
        {"DisplayTimeSeconds(NULL) is E_POINTER", [](_Display* x) { return x->put_DisplayTimeSeconds(nullptr); }},
        {"PopupHeight(NULL) is E_POINTER", [](_Display* x) { return x->put_PopupHeight(nullptr); }},
        {"PopupWidth(NULL) is E_POINTER", [](_Display* x) { return x->put_PopupWidth(nullptr); }},
        {"TransparencyLevel(NULL) is E_POINTER", [](_Display* x) { return x->put_TransparencyLevel(nullptr); }},
        {"ModalForm(NULL) is E_POINTER", [](_Display* x) { return x->put_ModalForm(nullptr); }},
        {"ClosedBy(NULL) is E_POINTER", [](_Display* x) { return x->get_ClosedBy(nullptr); }},
    };
    for (const Case& c : cases) Check(c.call(d) == E_POINTER, c.name);
}

std::wstring ClosedBy(_Display* d) { return host::ClosedByText(d); }
using host::CreateDisplay;

// The thread's own popup windows, newest last.
std::vector<HWND> ShownPopups() {
    std::vector<HWND> popups;
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w)) popups.push_back(w);
    return popups;
}

void CloseAll() {
    for (HWND w : host::ThreadVisibleWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
    Check(host::PumpUntilNoWindows(30000), "every popup closes when asked");
}

// A NULL put leaves the setting as it was: the width set before shows, and
// the one-second time set before still closes the popup by itself.
void NullPutChangesNothing(_Display* d) {
    LONG width = 7200, seconds = 1;
    d->put_PopupWidth(&width);
    d->put_DisplayTimeSeconds(&seconds);
    d->put_PopupWidth(nullptr);
    d->put_DisplayTimeSeconds(nullptr);
    Check(SUCCEEDED(d->Popup()), "Popup after NULL puts succeeds");
    const std::vector<HWND> popups = ShownPopups();
    RECT r{};
    if (!popups.empty()) GetWindowRect(popups.back(), &r);
    Check(r.right - r.left == 480, "the width set before the NULL put shows (7200 twips, 480 pixels)");
    Check(host::PumpUntilNoWindows(30000), "the time set before the NULL put closes the popup");
    Check(ClosedBy(d) == L"AUTOCLOSE", "and ClosedBy reads AUTOCLOSE");
    width = 0;
    d->put_PopupWidth(&width);
}

void Strings(_Display* d) {
    BSTR none = nullptr;
    Check(d->put_Header(&none) == S_OK, "a NULL BSTR Header is taken as empty");
    Check(d->put_Body(&none) == S_OK, "a NULL BSTR Body is taken as empty");

    // 1 MiB of text with NULs inside it.
    std::wstring big(1 << 20, L'x');
    for (size_t i = 0; i < big.size(); i += 997) big[i] = L'\0';
    BSTR huge = SysAllocStringLen(big.data(), static_cast<UINT>(big.size()));
    Check(d->put_Header(&huge) == S_OK, "a 1 MiB Header with embedded NULs is taken");
    Check(d->put_Body(&huge) == S_OK, "a 1 MiB Body with embedded NULs is taken");
    Check(SysStringLen(huge) == big.size() && huge[0] == L'\0', "the caller's text is left as it was");
    SysFreeString(huge);
    LONG seconds = 1;
    d->put_DisplayTimeSeconds(&seconds);
    Check(SUCCEEDED(d->Popup()), "Popup with the 1 MiB texts succeeds");
    Check(!ShownPopups().empty(), "and a popup is shown");
    Check(host::PumpUntilNoWindows(30000), "and it closes by itself");
}

// A second thread starts from the initial values and writes its own close
// reason; the first thread's stays as it was.
DWORD WINAPI SecondThread(void*) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    _Display* d = nullptr;
    if (SUCCEEDED(CreateDisplay(&d))) {
        Check(ClosedBy(d) == L"", "a second thread's ClosedBy starts empty");
        Check(SUCCEEDED(d->Popup()), "a second thread's Popup succeeds");
        Check(ClosedBy(d) == L"OKCLICK", "and its untimed popup presets OKCLICK on that thread");
        for (HWND w : host::ThreadVisibleWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
        Check(host::PumpUntilNoWindows(30000), "the second thread's popup closes");
        d->Release();
    }
    CoUninitialize();
    return 0;
}

void Threads(_Display* d) {
    const std::wstring before = ClosedBy(d);
    HANDLE thread = CreateThread(nullptr, 0, SecondThread, nullptr, 0, nullptr);
    Check(thread != nullptr, "a second thread starts");
    if (!thread) return;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        host::PumpFor(0);
    CloseHandle(thread);
    Check(ClosedBy(d) == before, "the first thread's ClosedBy is untouched by the second's popup");
}

// Every setting at one end of its range at once; the popup still shows.
void Extremes(_Display* d, bool low) {
    short small = low ? SHRT_MIN : SHRT_MAX;
    LONG large = low ? LONG_MIN : LONG_MAX;
    VARIANT_BOOL modal = low ? SHRT_MIN : SHRT_MAX;  // neither is -1: modeless
    const bool allTaken = d->put_Icon(&small) == S_OK && d->put_DisplayTimeSeconds(&large) == S_OK &&
                          d->put_PopupHeight(&large) == S_OK && d->put_PopupWidth(&large) == S_OK &&
                          d->put_TransparencyLevel(&small) == S_OK && d->put_ModalForm(&modal) == S_OK;
    Check(allTaken, low ? "the lowest values are taken" : "the highest values are taken");
    const size_t before = ShownPopups().size();
    Check(SUCCEEDED(d->Popup()), low ? "Popup at the lowest values succeeds" : "Popup at the highest values succeeds");
    Check(ShownPopups().size() == before + 1, "and a popup is shown");
}

}  // namespace

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    _Display* d = nullptr;
    Check(SUCCEEDED(CreateDisplay(&d)), "Nubelo.Display is created");
    if (d) {
        NullPointers(d);
        NullPutChangesNothing(d);
        Strings(d);
        Threads(d);
        Extremes(d, true);
        Extremes(d, false);
        CloseAll();
        d->Release();
    }
    CoUninitialize();
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
