// Drawing the popup: its background, the frame, the panel and the panel's
// controls, into an off-screen bitmap that is then copied in one go, so the
// popup never flickers while it slides or its texts change.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/desktop.h"
#include "platform/win32/popup_controls.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

struct PaintStyle {
    uint32_t backColor;                // the window's own background, 0x00BBGGRR
    const Picture* backgroundPicture;  // drawn at the top-left corner, may be null
    HFONT headerFont;
    HFONT bodyFont;
    std::optional<Control> pressed;  // the button held down, drawn pushed
    // The labels show their text as it is, in whole lines that end with "…"
    // where text is left; the OK image is a push button with its caption.
    bool fitted = false;
    // The fonts a fitted face draws its labels in: the face's, or one that
    // has the characters the face lacks.
    HFONT headerText = nullptr;
    HFONT bodyText = nullptr;
};

// The popup's picture, drawn once per change of its content and copied to
// the screen from there: moves and uncovering cost a copy, not a new layout
// of the texts (a body of a megabyte takes tens of milliseconds to lay out).
class PopupCanvas {
public:
    // The content has changed: the next paint draws it afresh.
    void Invalidate() { dirty_ = true; }
    // Only what lies in area (client pixels) has changed: the next paint
    // draws that part afresh, and the controls that reach into it.
    void Invalidate(const RECT& area) { ::UnionRect(&dirtyArea_, &dirtyArea_, &area); }
    // Paints area (client pixels) of window into dc.
    void Paint(HDC dc, HWND window, const RECT& area, const PaintStyle& style, const PopupControls& controls);

private:
    unique_hbitmap frame_;
    SIZE size_{};
    bool dirty_ = true;
    RECT dirtyArea_{};  // what else has changed, when not all of it
};

}  // namespace nubelo::win32
