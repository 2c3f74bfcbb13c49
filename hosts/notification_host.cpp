// A C++ host of one Nubelo.Notification with an event sink, for the
// end-to-end tests.
//
//   notification_host [--header TEXT] [--body TEXT] [--seconds N] [--icon N]
//                     [--button TEXT]... [--progress P] [--no-pause-on-hover]
//                     [--wait-for-room] [--release] [--tag TEXT]
//                     [--on-file PATH --set-progress P] [--timeout S]
//
// It advises a sink, calls Show and prints "STATE <state>", then one line per
// event ("EVENT Shown", "EVENT ButtonClicked N", "EVENT Closed RESULT"),
// "WINDOW X Y WIDTH HEIGHT" (its popup, in pixels) and "TITLE <title>" once
// it has been shown, and at the end "RESULT <Result>" from Wait. With --tag it
// also prints "SHOWN-AT X Y WIDTH HEIGHT" right after Show: where the popup
// first stands on the screen. With
// --on-file, once the file PATH exists it sets Progress to P and prints
// "UPDATED", then the window's lines again. With --release it
// lets go of the object right after Show and pumps messages until the sink
// hears Closed. Exits 0 when the notification closed and every call
// succeeded, 1 otherwise.
#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo_notification.h"

namespace {

struct Options {
    std::wstring header, body, onFile, tag;
    long seconds = 0, icon = 0, progress = -1, setProgress = -1;
    std::vector<std::wstring> buttons;
    bool pause = true, waitForRoom = false, release = false;
    DWORD timeoutMs = 120000;
};

bool Parse(const std::vector<std::wstring>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--no-pause-on-hover") o.pause = false;
        else if (a == L"--wait-for-room") o.waitForRoom = true;
        else if (a == L"--release") o.release = true;
        else if (i + 1 >= args.size()) return false;
        else {
            const std::wstring& v = args[++i];
            const long n = std::wcstol(v.c_str(), nullptr, 10);
            if (a == L"--header") o.header = v;
            else if (a == L"--body") o.body = v;
            else if (a == L"--tag") o.tag = v;
            else if (a == L"--seconds") o.seconds = n;
            else if (a == L"--icon") o.icon = n;
            else if (a == L"--button") o.buttons.push_back(v);
            else if (a == L"--progress") o.progress = n;
            else if (a == L"--on-file") o.onFile = v;
            else if (a == L"--set-progress") o.setProgress = n;
            else if (a == L"--timeout") o.timeoutMs = static_cast<DWORD>(n) * 1000;
            else return false;
        }
    }
    return true;
}

// The calling thread's popup, once it is on screen.
HWND OwnPopup() {
    for (HWND w : host::ThreadVisibleWindows())
        if (host::IsTagged(w)) return w;
    return nullptr;
}

struct Run {
    bool closed = false;
    bool describe = false;  // the window's lines are due
};

void DescribeWindow() {
    HWND w = OwnPopup();
    if (!w) return host::Line("WINDOW none");
    RECT r{};
    GetWindowRect(w, &r);
    host::Line("WINDOW %ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    host::Line("TITLE %s", host::Utf8(host::TitleOf(w)).c_str());
}

HRESULT Configure(INotification* n, const Options& o) {
    const host::Text header(o.header), body(o.body), tag(o.tag);
    const HRESULT results[] = {
        n->put_Header(header.get()),
        n->put_Body(body.get()),
        n->put_DisplayTimeSeconds(o.seconds),
        n->put_Icon(static_cast<short>(o.icon)),
        n->put_Progress(o.progress),
        n->put_PauseOnHover(o.pause ? VARIANT_TRUE : VARIANT_FALSE),
        n->put_WaitForRoom(o.waitForRoom ? VARIANT_TRUE : VARIANT_FALSE),
        n->put_Tag(tag.get()),
    };
    for (HRESULT hr : results)
        if (FAILED(hr)) return hr;
    for (const std::wstring& caption : o.buttons) {
        const host::Text text(caption);
        LONG index = 0;
        const HRESULT hr = n->AddButton(text.get(), &index);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Pumps until the notification has closed or the time is up, printing the
// popup's rectangle once and applying the file-triggered update.
void Pump(INotification* n, Run& run, const Options& o) {
    const ULONGLONG end = GetTickCount64() + o.timeoutMs;
    bool updated = o.onFile.empty();
    while (!run.closed && GetTickCount64() < end) {
        host::PumpFor(50);
        if (run.describe && !run.closed) DescribeWindow();
        run.describe = false;
        if (!updated && n && GetFileAttributesW(o.onFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
            updated = true;
            host::Line(SUCCEEDED(n->put_Progress(o.setProgress)) ? "UPDATED" : "UPDATE-FAILED");
            run.describe = true;
        }
    }
}

int Main(const Options& o) {
    INotification* n = nullptr;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(L"Nubelo.Notification", &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INotification,
                              reinterpret_cast<void**>(&n));
    if (FAILED(hr)) return host::Line("CREATE-FAILED hr=%s", host::HrText(hr).c_str()), 1;
    Run run;
    const DWORD cookie = host::NotificationSink::Connect(n, [&](const host::NotificationEvent& e) {
        if (e.id == 1) {
            host::Line("EVENT Shown");
            run.describe = true;
        } else if (e.id == 2) {
            host::Line("EVENT ButtonClicked %ld", e.index);
        } else if (e.id == 3) {
            host::Line("EVENT Closed %s", host::Utf8(e.result).c_str());
            run.closed = true;
        }
    });
    if (!cookie) host::Line("ADVISE-FAILED");
    hr = Configure(n, o);
    if (SUCCEEDED(hr)) hr = n->Show();
    if (FAILED(hr)) {
        host::Line("SHOW-FAILED hr=%s", host::HrText(hr).c_str());
        n->Release();
        return 1;
    }
    host::Line("STATE %s", host::Utf8(host::ReadText(n, &INotification::get_State)).c_str());
    if (!o.tag.empty()) {
        RECT r{};
        if (HWND w = OwnPopup()) GetWindowRect(w, &r);
        host::Line("SHOWN-AT %ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (o.release) {
        n->Release();
        n = nullptr;
        CoFreeUnusedLibraries();
        Pump(nullptr, run, o);
        return run.closed ? 0 : 1;
    }
    Pump(n, run, o);
    BSTR result = nullptr;
    hr = n->Wait(0, &result);
    host::Line("RESULT %s", host::Utf8(std::wstring(result ? result : L"", SysStringLen(result))).c_str());
    SysFreeString(result);
    n->Release();
    return SUCCEEDED(hr) && cookie && run.closed ? 0 : 1;
}

}  // namespace

int main() {
    Options options;
    if (!Parse(host::Arguments(), options)) return host::Line("BAD-ARGUMENTS"), 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const int code = Main(options);
    CoUninitialize();
    return code;
}
