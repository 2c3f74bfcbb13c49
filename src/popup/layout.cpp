#include "popup/layout.h"

#include <algorithm>

#include "core/best_effort.h"
#include "platform/popup_design.h"

namespace nubelo {
namespace {

// Window-level margins: the frame starts 20 twips in and ends 5 twips short
// of the window's far edges, the panel sits 30 twips in on every side.
constexpr double kBorderInset = 20;
constexpr double kBorderShrink = 15;
constexpr double kPanelInset = 30;

// Panel contents, counted from the panel's top-left corner (the texts' left
// edges, the header's height and the body's width are in layout.h).
constexpr double kHeaderShrinkWithIcon = 1245;
constexpr double kHeaderShrinkNoIcon = 315;
constexpr double kBodyShrinkHeight = 615;
constexpr double kOkAboveBottom = 50;

// A size that came out negative cannot be set; the value keeps what it had.
void SetSize(double& field, double value) {
    if (value >= 0) field = value;
}

}  // namespace

TwipsRect DesignRect(Control control) {
    // One table of design values serves the toolkits and the layout alike.
    return design::Of(control).rect;
}

PopupGeometry DesignGeometry() {
    return {DesignRect(Control::Border), DesignRect(Control::Panel), DesignRect(Control::Header),
            DesignRect(Control::Body),   DesignRect(Control::Exit),  DesignRect(Control::Ok)};
}

PopupGeometry LayoutFrame(double width, double height, const PopupGeometry& current) {
    PopupGeometry g = current;
    g.border.left = kBorderInset;
    g.border.top = kBorderInset;
    SetSize(g.border.height, height - kBorderShrink);
    SetSize(g.border.width, width - kBorderShrink);
    g.panel.left = kPanelInset;
    g.panel.top = kPanelInset;
    SetSize(g.panel.height, height - kPanelShrink);
    SetSize(g.panel.width, width - kPanelShrink);
    return g;
}

PopupGeometry LayoutPanelContents(double width, double height, double pw, double ph,
                                  const PopupGeometry& current, bool noIconColumn) {
    PopupGeometry g = current;
    const double textLeft = noIconColumn ? kTextLeftNoIcon : kTextLeftWithIcon;
    g.header.left = textLeft;
    SetSize(g.header.height, kHeaderHeight);
    SetSize(g.header.width, pw - (noIconColumn ? kHeaderShrinkNoIcon : kHeaderShrinkWithIcon));
    g.body.left = textLeft;
    SetSize(g.body.height, ph - kBodyShrinkHeight);
    SetSize(g.body.width, pw - (noIconColumn ? kBodyShrinkNoIcon : kBodyShrinkWithIcon));
    g.exit.left = pw - kExitFromRight;
    // The OK image is placed from the window's size, not the panel's: its
    // right edge lands on the panel at half the window's width and its lower
    // edge 10 twips below the panel, which cuts that strip off.
    g.ok.left = width / 2 - g.ok.width;
    g.ok.top = height - g.ok.height - kOkAboveBottom;
    return g;
}

PopupGeometry ComputeLayout(double width, double height, const PopupGeometry& current,
                            bool noIconColumn) {
    const PopupGeometry framed = LayoutFrame(width, height, current);
    return LayoutPanelContents(width, height, framed.panel.width, framed.panel.height, framed,
                               noIconColumn);
}

ExtrasGeometry LayoutExtras(double pw, double ph, int buttons, bool progress, const TwipsRect& body) {
    ExtrasGeometry g;
    g.body = body;
    double bottom = body.top + body.height;  // where the body's area ends
    const int count = buttons < 0 ? 0 : (buttons > 3 ? 3 : buttons);
    if (count > 0) {
        const double top = ph - kButtonsAboveBottom - kButtonHeight;
        double right = pw - kButtonsFromRight;
        for (int i = count - 1; i >= 0; --i) {
            g.buttons[i] = {right - kButtonWidth, top, kButtonWidth, kButtonHeight};
            right -= kButtonWidth + kButtonGap;
        }
        bottom = std::min(bottom, top - kBarGap);
    }
    if (progress) {
        const double barTop = std::max(body.top, bottom - kBarHeight);
        g.progress = {body.left, barTop, body.width, bottom - barTop};
        bottom = barTop - kBarGap;
    }
    g.body.height = std::max(0.0, std::min(body.height, bottom - body.top));
    return g;
}

void LayoutPopup(PopupWindow& window, int16_t icon, int buttons, bool progress) {
    LayoutPopup(window, icon);
    TwipsRect body, panel;
    BestEffort([&] { body = window.ControlRect(Control::Body); });
    BestEffort([&] { panel = window.ControlRect(Control::Panel); });
    const ExtrasGeometry g = LayoutExtras(panel.width, panel.height, buttons, progress, body);
    // The main layout gives the body its whole area each time and the body
    // shrinks again here, so a repeated layout ends where the first did.
    BestEffort([&] { window.SetControlRect(Control::Body, g.body); });
    static constexpr Control kButtons[] = {Control::Button1, Control::Button2, Control::Button3};
    for (int i = 0; i < 3; ++i) {
        BestEffort([&] {
            if (i < buttons) window.SetControlRect(kButtons[i], g.buttons[i]);
            window.SetControlVisible(kButtons[i], i < buttons);
        });
    }
    BestEffort([&] {
        if (progress) window.SetControlRect(Control::Progress, g.progress);
        window.SetControlVisible(Control::Progress, progress);
    });
}

void LayoutPopup(PopupWindow& window, int16_t icon) {
    PopupGeometry current = DesignGeometry();
    struct Slot {
        Control control;
        TwipsRect PopupGeometry::*rect;
    };
    static constexpr Slot kSlots[] = {
        {Control::Border, &PopupGeometry::border}, {Control::Panel, &PopupGeometry::panel},
        {Control::Header, &PopupGeometry::header}, {Control::Body, &PopupGeometry::body},
        {Control::Exit, &PopupGeometry::exit},     {Control::Ok, &PopupGeometry::ok},
    };
    for (const Slot& slot : kSlots) {
        BestEffort([&] { current.*slot.rect = window.ControlRect(slot.control); });
    }
    double width = 0, height = 0;
    BestEffort([&] { width = window.Width(); });
    BestEffort([&] { height = window.Height(); });

    const auto write = [&](const PopupGeometry& next, Control control, TwipsRect PopupGeometry::*rect) {
        if (next.*rect == current.*rect) return;  // a second run with the same inputs changes nothing
        BestEffort([&] {
            window.SetControlRect(control, next.*rect);
            current.*rect = next.*rect;
        });
    };

    const PopupGeometry framed = LayoutFrame(width, height, current);
    write(framed, Control::Border, &PopupGeometry::border);
    write(framed, Control::Panel, &PopupGeometry::panel);
    // The inner controls follow the panel as the toolkit actually sized it.
    BestEffort([&] { current.panel = window.ControlRect(Control::Panel); });

    const PopupGeometry inner = LayoutPanelContents(width, height, current.panel.width,
                                                    current.panel.height, current,
                                                    icon == kNoIconColumn);
    for (const Slot& slot : kSlots) {
        if (slot.control == Control::Border || slot.control == Control::Panel) continue;
        write(inner, slot.control, slot.rect);
    }
    // Without an icon column the texts start over the icon's place: the icon
    // is hidden there rather than drawn under the header.
    BestEffort([&] { window.SetControlVisible(Control::Icon, icon != kNoIconColumn); });
}

}  // namespace nubelo
