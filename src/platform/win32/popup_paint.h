// Drawing the popup: its background, the frame, the panel and the panel's
// controls, into an off-screen bitmap that is then copied in one go, so the
// popup never flickers while it slides or its texts change.
#pragma once

#include <windows.h>

#include "platform/desktop.h"
#include "platform/win32/popup_controls.h"

namespace nubelo::win32 {

struct PaintStyle {
    uint32_t backColor;                // the window's own background, 0x00BBGGRR
    const Picture* backgroundPicture;  // drawn at the top-left corner, may be null
    HFONT headerFont;
    HFONT bodyFont;
};

// Paints area (client pixels) of window into dc.
void PaintPopup(HDC dc, HWND window, const RECT& area, const PaintStyle& style, const PopupControls& controls);

}  // namespace nubelo::win32
