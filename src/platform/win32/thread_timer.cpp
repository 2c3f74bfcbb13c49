#include "platform/win32/thread_timer.h"

#include <windows.h>

#include "platform/long_timer.h"
#include "platform/win32/message_only_window.h"
#include "platform/win32/module_window.h"

namespace nubelo::win32 {
namespace {

constexpr wchar_t kTimerClassName[] = L"NubeloThreadTimer";
constexpr UINT_PTR kTimerId = 1;

class MessageOnlyTimer final : public ThreadTimer {
public:
    MessageOnlyTimer(uint64_t periodMs, std::function<void()> tick) : tick_(std::move(tick)) {
        chain_.Start(periodMs);
    }
    ~MessageOnlyTimer() override { window_.Close(); }

    bool Open() { return window_.Open(kTimerClassName, &Proc, L"", this) && Arm(); }

private:
    bool Arm() { return ArmWindowTimer(window_.get(), kTimerId, chain_.NextWait()); }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // From the table: any process may find this window and rewrite its user data.
        MessageOnlyTimer* const self = message == WM_TIMER ? MessageOnlyWindow<MessageOnlyTimer>::Find(hwnd) : nullptr;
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

    MessageOnlyWindow<MessageOnlyTimer> window_;  // first in, last out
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
