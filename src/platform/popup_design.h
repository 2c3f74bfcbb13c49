// The popup window as designed: the state a toolkit gives a new window before
// the popup's behaviour touches it. Both toolkits (win32 and sim) build their
// windows from these values, so the native tests see what the DLL shows.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace nubelo::design {

inline constexpr const char16_t* kTitle = u"NubeloWindow";
inline constexpr uint32_t kBackColor = 0xE0E0E0;  // light grey
inline constexpr double kWidth = 5160;             // twips, outer = client
inline constexpr double kHeight = 1230;

struct ControlDesign {
    Control control;
    TwipsRect rect;         // twips; panel controls count from the panel
    const char16_t* text;   // labels only, else nullptr
    uint32_t colour;        // text colour of labels, border colour of the frame
    int pictureWidth;       // design picture of images, pixels (0: none)
    int pictureHeight;
    bool visible = true;
};

// Every control but the buttons and the bar is visible at design time; the
// layout places those. Index by static_cast<int>(Control).
inline constexpr ControlDesign kControls[] = {
    {Control::Form, {0, 0, kWidth, kHeight}, nullptr, kBackColor, 0, 0},
    {Control::Border, {20, 20, 5145, 1215}, nullptr, 0xFF8080, 0, 0},
    {Control::Panel, {30, 30, 5085, 1155}, nullptr, 0xFFFFFF, 0, 0},
    {Control::Ok, {2880, 600, 675, 465}, nullptr, 0, 45, 31},
    {Control::Icon, {30, 120, 240, 240}, nullptr, 0, 16, 16},
    {Control::Header, {840, 30, 3855, 360}, u"Header", 0x000000, 0, 0},
    {Control::Exit, {4770, 30, 240, 240}, nullptr, 0, 16, 16},
    {Control::Body, {840, 480, 3945, 555}, u"Body", 0xFF0000, 0, 0},
    {Control::Button1, {0, 0, 0, 0}, u"", 0x000000, 0, 0, false},
    {Control::Button2, {0, 0, 0, 0}, u"", 0x000000, 0, 0, false},
    {Control::Button3, {0, 0, 0, 0}, u"", 0x000000, 0, 0, false},
    {Control::Progress, {0, 0, 0, 0}, nullptr, 0xD77800, 0, 0, false},
};
static_assert(sizeof kControls / sizeof kControls[0] == kControlCount, "one design per control");

inline constexpr const ControlDesign& Of(Control c) { return kControls[static_cast<int>(c)]; }

// Timer periods as designed, in milliseconds.
inline constexpr uint64_t kDisplayPeriodMs = 25;
inline constexpr uint64_t kClosePeriodMs = 3000;
inline constexpr uint64_t kMovePeriodMs = 100;
inline constexpr uint64_t kMoveDownPeriodMs = 25;
inline constexpr uint64_t kLabelBlinkPeriodMs = 2500;

}  // namespace nubelo::design
