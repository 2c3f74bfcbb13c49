// The accessible object of a popup window: what screen readers and other
// assistive technology read through WM_GETOBJECT for OBJID_CLIENT. An alert
// (ROLE_SYSTEM_ALERT) named by the header and described by the body, whose
// children are simple elements, push buttons, for the close image and the OK
// image or the buttons; their default action presses them as a click would.
//
// Lifetime: the window owns a PopupAccessibility from creation to
// WM_NCDESTROY, which makes the COM object on the first request. When the
// window goes it cuts the object off: every call a client still makes then
// fails with CO_E_OBJNOTCONNECTED (RPC_E_DISCONNECTED through a proxy), and
// the object keeps neither the window nor the popup alive. Each such object
// holds the module (module_ref.h): its code is the object's.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/desktop.h"

namespace nubelo::win32 {

// What the accessible object reads of its window, on the window's thread.
class AccessibleSource {
public:
    virtual const AccessibleContent& CurrentAccessibleContent() const = 0;
    // The control's rectangle on the screen, in pixels; the whole window's
    // for Control::Form.
    virtual RECT ScreenRectOf(Control control) const = 0;

protected:
    ~AccessibleSource() = default;
};

// Posted to the window when a button's default action presses it; wParam is
// the Control. It arrives through the window's message loop, as a click does.
inline constexpr UINT kPressControlMessage = WM_APP + 0x21;

class PopupAccessible;

class PopupAccessibility {
public:
    PopupAccessibility(HWND window, const AccessibleSource& source);
    ~PopupAccessibility();
    PopupAccessibility(const PopupAccessibility&) = delete;
    PopupAccessibility& operator=(const PopupAccessibility&) = delete;

    // The answer to WM_GETOBJECT; nullopt for requests left to DefWindowProc.
    std::optional<LRESULT> OnGetObject(WPARAM wParam, LPARAM lParam);
    // EVENT_SYSTEM_ALERT, and a UI Automation notification with text where
    // the system has that.
    void Announce(const std::u16string& text);
    void NotifyChange(AccessibleChange change);
    // The window is going: every client is cut off. Idempotent.
    void Disconnect();

private:
    HWND window_;
    const AccessibleSource& source_;
    PopupAccessible* object_ = nullptr;  // our reference, made on demand
};

}  // namespace nubelo::win32
