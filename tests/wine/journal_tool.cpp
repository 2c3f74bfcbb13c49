// What the journal's Wine tests need besides nubelo-popup:
//   journal_tool write NAME COUNT   shows and closes COUNT notifications,
//                                   headed "NAME-0" ..., one after another;
//                                   prints "wrote NAME" with the results
//                                   that were not CLOSED or EVICTED
//   journal_tool hold PATH SECONDS  opens the file without sharing, prints
//                                   "held", keeps it SECONDS and lets go
//   journal_tool count              creates Nubelo.History by its ProgID and
//                                   prints "count N"
//   journal_tool lock PATH SECONDS  takes the file's first byte's lock, as a
//                                   writer of the journal that hangs holding
//                                   it, prints "held", keeps it SECONDS
#include <windows.h>
#include <oleauto.h>

#include <cwchar>
#include <string>
#include <vector>

#include "host_support.h"
#include "notification_sink.h"
#include "nubelo_notification.h"

namespace {

int Write(const std::wstring& name, long count) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int odd = 0;
    for (long i = 0; i < count; ++i) {
        INotification* n = nullptr;
        if (FAILED(CoCreateInstance(CLSID_Notification, nullptr, CLSCTX_INPROC_SERVER, IID_INotification,
                                    reinterpret_cast<void**>(&n))))
            return 1;
        BSTR header = SysAllocString((name + L"-" + std::to_wstring(i)).c_str());
        n->put_Header(header);
        n->put_DisplayTimeSeconds(5);
        n->put_Priority(1);
        SysFreeString(header);
        if (FAILED(n->Show()) || FAILED(n->Close())) ++odd;
        const std::wstring result = host::ReadText(n, &INotification::get_Result);
        if (result != L"CLOSED" && result != L"EVICTED") ++odd;
        n->Release();
    }
    CoUninitialize();
    host::Line("wrote %ls, %d odd", name.c_str(), odd);
    return odd == 0 ? 0 : 1;
}

int Count() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    CLSID clsid{};
    IHistory* history = nullptr;
    HRESULT hr = CLSIDFromProgID(L"Nubelo.History", &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IHistory, reinterpret_cast<void**>(&history));
    LONG count = -1;
    if (SUCCEEDED(hr)) hr = history->get_Count(&count);
    if (history) history->Release();
    CoUninitialize();
    if (FAILED(hr)) return host::Line("CREATE-FAILED hr=%s", host::HrText(hr).c_str()), 1;
    host::Line("count %ld", long(count));
    return 0;
}

int Hold(const std::wstring& path, long seconds, bool lock) {
    const DWORD share = lock ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        host::Line("cannot open %ls: %lu", path.c_str(), GetLastError());
        return 1;
    }
    OVERLAPPED at{};
    if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        host::Line("cannot lock %ls: %lu", path.c_str(), GetLastError());
        return 1;
    }
    host::Line("held");
    Sleep(DWORD(seconds) * 1000);
    CloseHandle(file);
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() == 3 && args[0] == L"write") return Write(args[1], std::wcstol(args[2].c_str(), nullptr, 10));
    if (args.size() == 1 && args[0] == L"count") return Count();
    if (args.size() == 3 && (args[0] == L"hold" || args[0] == L"lock"))
        return Hold(host::WindowsPath(args[1]), std::wcstol(args[2].c_str(), nullptr, 10), args[0] == L"lock");
    host::Line("usage: journal_tool write NAME COUNT | count | hold PATH SECONDS | lock PATH SECONDS");
    return 2;
}
