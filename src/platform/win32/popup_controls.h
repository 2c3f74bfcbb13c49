// The popup's controls as this toolkit keeps them: drawn, not child windows.
// Each control holds its rectangle in twips, as the behaviour sets it; this
// file turns those into pixel rectangles on the window and says which
// control lies on top at a point.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace nubelo::win32 {

struct ControlState {
    TwipsRect rect;
    bool visible = true;
    std::u16string text;  // labels
    uint32_t colour = 0;  // 0x00BBGGRR: text of labels, the frame, the panel's fill
    PictureRef picture;   // images
    int32_t value = 0;    // the progress bar, 0 to 100
};

// The panel's controls in drawing order, later on top (the OK image also
// comes back over the body label where the two overlap).
inline constexpr Control kPanelDrawOrder[] = {Control::Ok,      Control::Icon,    Control::Header,
                                              Control::Exit,    Control::Body,    Control::Button1,
                                              Control::Button2, Control::Button3, Control::Progress};

inline bool OnPanel(Control c) { return c != Control::Form && c != Control::Border && c != Control::Panel; }
inline bool IsLabel(Control c) { return c == Control::Header || c == Control::Body; }
inline bool IsImage(Control c) { return c == Control::Ok || c == Control::Icon || c == Control::Exit; }
inline bool IsButton(Control c) { return c == Control::Button1 || c == Control::Button2 || c == Control::Button3; }

class PopupControls {
public:
    PopupControls();

    ControlState& operator[](Control c) { return controls_[static_cast<size_t>(c)]; }
    const ControlState& operator[](Control c) const { return controls_[static_cast<size_t>(c)]; }

    // The control's rectangle in the window's client pixels. Position and
    // size snap to whole pixels each on its own; panel controls count from
    // the panel's snapped corner.
    RECT PixelRect(Control c) const;

    // Where the panel's controls may show: the panel, which cuts them off.
    RECT PanelClip() const { return PixelRect(Control::Panel); }

    // The control that a click at the client point lands on: the topmost
    // visible one, the OK image over the body label, and the window itself
    // (Control::Form) where no other is. The frame takes no clicks.
    Control HitTest(POINT client) const;

private:
    std::array<ControlState, kControlCount> controls_;
};

}  // namespace nubelo::win32
