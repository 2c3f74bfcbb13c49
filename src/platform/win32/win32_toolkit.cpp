#include "platform/win32/win32_toolkit.h"

#include "platform/win32/popup_window.h"
#include "platform/win32/thread_timer.h"

namespace nubelo::win32 {

PopupWindow* Win32Toolkit::CreatePopupWindow(std::shared_ptr<PopupEvents> events) {
    try {
        return Win32PopupWindow::Create(std::move(events));
    } catch (...) {
        return nullptr;  // out of memory: no window
    }
}

bool Win32Toolkit::Show(PopupWindow& window, bool modal) {
    auto* popup = dynamic_cast<Win32PopupWindow*>(&window);
    return popup && popup->ShowFirst(modal);
}

std::unique_ptr<ThreadTimer> Win32Toolkit::StartThreadTimer(uint64_t periodMs, std::function<void()> tick) {
    return StartMessageOnlyTimer(periodMs, std::move(tick));
}

bool Win32Toolkit::RunUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    return RunMessageLoopUntil(done, timeoutMs);
}

}  // namespace nubelo::win32
