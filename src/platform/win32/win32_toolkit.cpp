#include "platform/win32/win32_toolkit.h"

#include "platform/win32/popup_window.h"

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

}  // namespace nubelo::win32
