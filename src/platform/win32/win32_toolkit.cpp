#include "platform/win32/win32_toolkit.h"

#include "platform/win32/mailbox_window.h"
#include "platform/win32/message_pump.h"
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
    // Every window the behaviour hands back is one this toolkit made.
    return static_cast<Win32PopupWindow&>(window).ShowFirst(modal);
}

std::unique_ptr<ThreadTimer> Win32Toolkit::StartThreadTimer(uint64_t periodMs, std::function<void()> tick) {
    return StartMessageOnlyTimer(periodMs, std::move(tick));
}

// A quit ends the wait and belongs to the host's own loop: it is posted again
// at once.
bool Win32Toolkit::RunUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    if (const std::optional<int> quit = PumpUntil(done, timeoutMs)) ::PostQuitMessage(*quit);
    return done();
}

std::unique_ptr<Mailbox> Win32Toolkit::OpenMailbox(const std::u16string& key, LetterAnswer answer) {
    return OpenMailboxWindow(key, std::move(answer));
}

}  // namespace nubelo::win32
