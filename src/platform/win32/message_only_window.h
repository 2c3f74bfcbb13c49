// A message-only window of the module that stands for one object (a thread's
// timer, a mailbox): its class registered at first use, the object found
// again from the window through a table (never through what the window
// carries, which any process may rewrite), and the window destroyed with it.
#pragma once

#include <windows.h>

#include "platform/win32/module_ref.h"
#include "platform/win32/module_window.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_table.h"

namespace nubelo::win32 {

// Owner is the class of the objects its windows stand for; all of them share
// one window class.
template <class Owner>
class MessageOnlyWindow {
public:
    MessageOnlyWindow() = default;
    ~MessageOnlyWindow() { Close(); }
    MessageOnlyWindow(const MessageOnlyWindow&) = delete;
    MessageOnlyWindow& operator=(const MessageOnlyWindow&) = delete;

    // Makes the window, titled title, of the class className (registered
    // with proc at the first call), standing for owner. False when it could
    // not be made or entered into the table.
    bool Open(const wchar_t* className, WNDPROC proc, const wchar_t* title, Owner* owner) {
        static const bool registered = [&] {
            WNDCLASSEXW design{};
            design.lpfnWndProc = proc;
            design.lpszClassName = className;
            return RegisterModuleWindowClass(design);
        }();
        if (!registered) return false;
        hwnd_.reset(::CreateWindowExW(0, className, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(),
                                      nullptr));
        return hwnd_ && Owners().Add(hwnd_.get(), owner);
    }

    // Takes the window out of the table, then destroys it.
    void Close() noexcept {
        if (!hwnd_) return;
        Owners().Remove(hwnd_.get());
        hwnd_.reset();
    }

    HWND get() const noexcept { return hwnd_.get(); }
    explicit operator bool() const noexcept { return bool(hwnd_); }

    // The object that window stands for; nullptr for any other window.
    static Owner* Find(HWND window) { return Owners().Find(window); }

private:
    static WindowTable<Owner>& Owners() {
        static WindowTable<Owner> table;
        return table;
    }

    ModuleRef moduleRef_;  // first in, last out: the window's procedure is our code
    unique_hwnd hwnd_;
};

}  // namespace nubelo::win32
