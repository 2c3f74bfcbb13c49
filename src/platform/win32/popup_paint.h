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
    PopupCanvas() = default;
    ~PopupCanvas();
    PopupCanvas(const PopupCanvas&) = delete;
    PopupCanvas& operator=(const PopupCanvas&) = delete;
    // The content has changed: the next paint draws it afresh.
    void Invalidate() { dirty_ = true; }
    // Only what lies in area (client pixels) has changed: the next paint
    // draws that part afresh, and the controls that reach into it.
    void Invalidate(const RECT& area) { ::UnionRect(&dirtyArea_, &dirtyArea_, &area); }
    // Paints area (client pixels) of window into dc.
    void Paint(HDC dc, HWND window, const RECT& area, const PaintStyle& style, const PopupControls& controls);
    // For a change that lies within area alone (the bar's new value): draws
    // that part of the kept picture afresh and copies it to the window at
    // once, with no invalidation and no paint to come. False, with nothing
    // drawn, where the picture is not kept or other parts wait for the next
    // paint: the caller then invalidates area, as for any change.
    bool DrawNow(HWND window, const RECT& area, const PaintStyle& style, const PopupControls& controls);

private:
    // Keeps a picture of size, selected into memory_; false where there is
    // no memory for it.
    bool KeepFrame(HDC dc, SIZE size);
    void DropFrame();

    unique_hbitmap frame_;
    // The kept picture stays selected into a memory context of its own:
    // making such a context and selecting a picture into it cost Wine more
    // than drawing the bar's strip does. Destroyed before frame_.
    unique_hdc memory_;
    HGDIOBJ memoryBitmap_ = nullptr;  // what memory_ held before frame_
    SIZE size_{};
    bool dirty_ = true;
    RECT dirtyArea_{};  // what else has changed, when not all of it
};

}  // namespace nubelo::win32
