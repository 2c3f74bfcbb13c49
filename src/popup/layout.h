// The popup's controls fitted to its size: the resize handler.
//
// The geometry is a pure function (ComputeLayout) so that it can be checked as
// numbers; LayoutPopup reads the window, applies the function and writes the
// rectangles back through the toolkit.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace nubelo {

// The Icon value of a popup without an icon column.
inline constexpr int16_t kNoIconColumn = 99;

// The plain layout's margins that a notification's fitted face keeps too,
// in twips: the panel is this much smaller than the window each way; the
// texts start here on the panel, the header is this high, the body this
// much narrower than the panel; the close image stands this far from the
// panel's right edge.
inline constexpr double kPanelShrink = 60;
inline constexpr double kTextLeftWithIcon = 840;
inline constexpr double kTextLeftNoIcon = 30;
inline constexpr double kHeaderHeight = 360;
inline constexpr double kBodyShrinkWithIcon = 1130;
inline constexpr double kBodyShrinkNoIcon = 75;
inline constexpr double kExitFromRight = 330;

// Where a control stands when its window is created: the window's own design
// size (left and top 0, the placement sets the real ones), the frame and the
// panel on the window, and every other control on the panel. The toolkit
// creates each control with these rectangles.
TwipsRect DesignRect(Control control);

// The rectangles the layout works on. Fields the layout never changes (the
// tops of the header, body and close image, the icon, the OK image's size)
// pass through from the current ones.
struct PopupGeometry {
    TwipsRect border, panel, header, body, exit, ok;
    bool operator==(const PopupGeometry&) const = default;
};

// The layout for a window of width x height twips, starting from the current
// rectangles. The panel's width and height used for the inner controls are
// those it has after its own steps. A step whose size would come out negative
// cannot be applied and is skipped: that value keeps its current one and the
// next step runs, so a tiny window lays out as far as it can.
PopupGeometry ComputeLayout(double width, double height, const PopupGeometry& current,
                            bool noIconColumn);

// The two halves of ComputeLayout. The frame and the panel follow the window;
// the panel's contents follow the window and the panel's own size (pw x ph),
// which LayoutPopup reads back from the toolkit once the panel has been sized.
PopupGeometry LayoutFrame(double width, double height, const PopupGeometry& current);
PopupGeometry LayoutPanelContents(double width, double height, double pw, double ph,
                                  const PopupGeometry& current, bool noIconColumn);

// The design rectangles of the six controls the layout moves.
PopupGeometry DesignGeometry();

// The row of buttons and the progress bar that a notification may ask for,
// in panel twips. The buttons stand in one row along the panel's bottom edge,
// right-aligned, in order from left to right, inside the lowest 300 twips of
// the window (20 pixels at 96 dpi); the bar takes the lowest strip of the
// body's area. The body label shrinks to end above both.
struct ExtrasGeometry {
    TwipsRect buttons[3];
    TwipsRect progress;
    TwipsRect body;
    bool operator==(const ExtrasGeometry&) const = default;
};
inline constexpr double kButtonWidth = 1140;
inline constexpr double kButtonHeight = 255;
inline constexpr double kButtonGap = 60;
inline constexpr double kButtonsFromRight = 60;
inline constexpr double kButtonsAboveBottom = 15;  // from the panel's lower edge
inline constexpr double kBarHeight = 150;
inline constexpr double kBarGap = 45;  // between the body's text and the bar, and the bar and the buttons

// buttons: how many (0 to 3); progress: whether a bar shows. pw x ph is the
// panel's size; body the body label's rectangle from the main layout.
ExtrasGeometry LayoutExtras(double pw, double ph, int buttons, bool progress, const TwipsRect& body);

// Lays the controls out for the window's current size; icon is the thread's
// request Icon as it stands now (99: no icon column). Every read and write is
// guarded on its own, so one that fails skips only itself. Never fails outward.
void LayoutPopup(PopupWindow& window, int16_t icon);
// The same, then the buttons and the bar: those asked for are placed and
// shown, the others hidden.
void LayoutPopup(PopupWindow& window, int16_t icon, int buttons, bool progress);

}  // namespace nubelo
