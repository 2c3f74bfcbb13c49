#include "platform/win32/thread_timer.h"

#include <windows.h>

#include "platform/long_timer.h"
#include "platform/win32/module_ref.h"
#include "platform/win32/module_window.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_table.h"

namespace nubelo::win32 {
namespace {

constexpr wchar_t kClassName[] = L"NubeloThreadTimer";
constexpr UINT_PTR kTimerId = 1;

class MessageOnlyTimer;
WindowTable<MessageOnlyTimer>& Timers() {
    static WindowTable<MessageOnlyTimer> table;
    return table;
}

class MessageOnlyTimer final : public ThreadTimer {
public:
    MessageOnlyTimer(uint64_t periodMs, std::function<void()> tick) : tick_(std::move(tick)) {
        chain_.Start(periodMs);
    }
    ~MessageOnlyTimer() override {
        if (!hwnd_) return;
        Timers().Remove(hwnd_.get());
        hwnd_.reset();
    }

    bool Open() {
        if (!EnsureClass()) return false;
        hwnd_.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(),
                                      nullptr));
        if (!hwnd_) return false;
        return Timers().Add(hwnd_.get(), this) && Arm();
    }

private:
    static bool EnsureClass() {
        static const bool registered = [] {
            WNDCLASSEXW design{};
            design.lpfnWndProc = &Proc;
            design.lpszClassName = kClassName;
            return RegisterModuleWindowClass(design);
        }();
        return registered;
    }

    bool Arm() { return ArmWindowTimer(hwnd_.get(), kTimerId, chain_.NextWait()); }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // From the table: any process may find this window and rewrite its user data.
        MessageOnlyTimer* const self = message == WM_TIMER ? Timers().Find(hwnd) : nullptr;
        if (self && wParam == kTimerId) {
            self->OnTick();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void OnTick() {
        const uint64_t before = chain_.NextWait();
        const bool due = chain_.Elapsed();
        if (chain_.NextWait() != before) Arm();
        if (!due) return;
        // The tick may destroy this object: it runs from a copy, last.
        const std::function<void()> tick = tick_;
        try {
            tick();
        } catch (...) {
            // nothing crosses the window system's frames
        }
    }

    ModuleRef moduleRef_;  // first in, last out: the window's procedure is our code
    unique_hwnd hwnd_;
    LongTimer chain_;
    std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<ThreadTimer> StartMessageOnlyTimer(uint64_t periodMs, std::function<void()> tick) {
    try {
        auto timer = std::make_unique<MessageOnlyTimer>(periodMs, std::move(tick));
        if (!timer->Open()) return nullptr;
        return timer;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace nubelo::win32
