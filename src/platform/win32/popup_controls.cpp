/*
 * Sets up the popup's controls from the design table, then answers where each lies in client
 * pixels and which one a point hits. HitTest goes through PixelRect for every test, so clicks
 * follow the same rounding as any drawing that uses those rectangles.
 */
#include "platform/win32/popup_controls.h"

#include "platform/popup_design.h"
#include "platform/win32/screen.h"

namespace nubelo::win32 {
namespace {

// Right and bottom are exclusive: a rectangle from 10 to 20 holds 10 through 19, and an empty one
// holds nothing.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

PopupControls::PopupControls() {
    for (const design::ControlDesign& d : design::kControls) {
        ControlState& c = (*this)[d.control];
        c.rect = d.rect;
        c.text = d.text ? d.text : u"";
        c.colour = d.colour;
        c.visible = d.visible;
    }
    // The panel and the header follow the system's colours.
    (*this)[Control::Panel].colour = ::GetSysColor(COLOR_WINDOW);
    (*this)[Control::Header].colour = ::GetSysColor(COLOR_BTNTEXT);
}

RECT PopupControls::PixelRect(Control c) const {
    const TwipsRect& t = (*this)[c].rect;
    RECT r;
    r.left = TwipsToPixels(t.left);
    r.top = TwipsToPixels(t.top);
    r.right = r.left + TwipsToPixels(t.width);
    r.bottom = r.top + TwipsToPixels(t.height);
    // The panel itself is not OnPanel, so this recursion ends after one step.
    if (OnPanel(c)) {
        const RECT panel = PixelRect(Control::Panel);
        ::OffsetRect(&r, panel.left, panel.top);
    }
    return r;
}

Control PopupControls::HitTest(POINT client) const {
    const auto shown = [&](Control c) { return (*this)[c].visible && Contains(PixelRect(c), client); };
    if (shown(Control::Panel)) {
        if (shown(Control::Ok) && shown(Control::Body)) return Control::Ok;
        // Backwards through the drawing order, so the control drawn last wins.
        for (auto it = std::rbegin(kPanelDrawOrder); it != std::rend(kPanelDrawOrder); ++it)
            if (shown(*it)) return *it;
        return Control::Panel;
    }
    return Control::Form;
}

}  // namespace nubelo::win32
