#include "platform/win32/popup_paint.h"

#include <algorithm>
#include <climits>

#include "platform/win32/icon_picture.h"
#include "platform/win32/text_measure.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace nubelo::win32 {
namespace {

constexpr int kFrameWidth = 2;  // pixels, drawn inside the frame's rectangle

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    unique_hbrush brush(::CreateSolidBrush(colour));
    if (brush) ::FillRect(dc, &r, brush.get());
}

// Every picture in the module is an IconPicture (MakeIconPicture makes them all).
void DrawPicture(HDC dc, const Picture* picture, int x, int y) {
    if (picture) static_cast<const IconPicture*>(picture)->Draw(dc, x, y);
}

// A solid outline of kFrameWidth pixels along the inside of r.
void DrawFrame(HDC dc, const RECT& r, COLORREF colour) {
    // A rectangle thinner than two bands is filled, not overdrawn outside.
    const LONG rows = std::min<LONG>(kFrameWidth, std::max<LONG>(0, (r.bottom - r.top + 1) / 2));
    const LONG columns = std::min<LONG>(kFrameWidth, std::max<LONG>(0, (r.right - r.left + 1) / 2));
    Fill(dc, {r.left, r.top, r.right, r.top + rows}, colour);
    Fill(dc, {r.left, r.bottom - rows, r.right, r.bottom}, colour);
    Fill(dc, {r.left, r.top, r.left + columns, r.bottom}, colour);
    Fill(dc, {r.right - columns, r.top, r.right, r.bottom}, colour);
}

// A label: its text from the Unicode string, broken at word boundaries
// within its width, cut at its edges, "&" marking the access key, no
// background of its own.
void DrawLabel(HDC dc, const RECT& r, const ControlState& label, HFONT font) {
    if (label.text.empty()) return;
    ScopedSavedDc saved(dc);
    ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    if (font) ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, label.colour);
    RECT box = r;
    const int length = int(std::min<size_t>(label.text.size(), INT_MAX));
    // The system lays out only the lines that can show, so a long text
    // costs no more than a short one.
    ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(label.text.data()), length, &box,
                DT_LEFT | DT_TOP | DT_WORDBREAK);
}

// A label of a fitted face: its text as it is, broken into the lines that
// fit its width, as many whole lines as its height holds, the last one that
// shows ending in "…" when text is left over. font is the face's, or the
// fallback that has the characters the face lacks.
void DrawFittedLabel(HDC dc, const RECT& r, const ControlState& label, HFONT font) {
    if (label.text.empty() || r.right <= r.left || r.bottom <= r.top) return;
    ScopedSavedDc saved(dc);
    ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    if (font) ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, label.colour);
    // A text that starts in a right-to-left script is right-aligned and read
    // from right to left; the system orders each line's runs.
    const bool rightToLeft = StartsRightToLeft(label.text);
    ::SetTextAlign(dc, (rightToLeft ? TA_RIGHT | TA_RTLREADING : TA_LEFT) | TA_TOP | TA_NOUPDATECP);
    const UINT options = rightToLeft ? ETO_RTLREADING : 0;
    const int x = rightToLeft ? r.right : r.left;
    const GdiTextMeasure measure(dc, 1.0);
    const int line = measure.LinePixels();
    if (line <= 0) return;
    const size_t rows = size_t((r.bottom - r.top) / line);
    const BrokenText broken = BreakLines(label.text, double(r.right - r.left), rows, measure);
    int top = r.top;
    for (const TextLine& l : broken.lines) {
        const std::u16string shown = LineText(label.text, l);
        // The system orders a right-to-left line's runs itself; a line read
        // left to right is drawn piece by piece, wide characters by glyph.
        if (rightToLeft) ::ExtTextOutW(dc, x, top, options, nullptr, WideRun(shown), UINT(shown.size()), nullptr);
        else measure.DrawLine(x, top, shown);
        top += line;
    }
}

void DrawImage(HDC dc, const RECT& r, const ControlState& image) {
    DrawPicture(dc, image.picture.get(), r.left, r.top);
}

// A push button in the system's look, its caption centred on one line and
// cut at its edges; pushed while the pointer holds it down.
void DrawButton(HDC dc, const RECT& r, const ControlState& button, HFONT font, bool pushed) {
    RECT face = r;
    ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    if (button.text.empty()) return;
    ScopedSavedDc saved(dc);
    RECT box = r;
    ::InflateRect(&box, -2, -2);
    if (pushed) ::OffsetRect(&box, 1, 1);
    ::IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    if (font) ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    const int length = int(std::min<size_t>(button.text.size(), INT_MAX));
    ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(button.text.data()), length, &box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The progress bar: a sunken track with the done part filled from the left.
void DrawBar(HDC dc, const RECT& r, const ControlState& bar) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    Fill(dc, r, ::GetSysColor(COLOR_BTNSHADOW));
    RECT track = r;
    ::InflateRect(&track, -1, -1);
    if (track.right <= track.left || track.bottom <= track.top) return;
    Fill(dc, track, ::GetSysColor(COLOR_BTNFACE));
    const LONG width = track.right - track.left;
    const LONG done = LONG((int64_t(width) * std::clamp<int32_t>(bar.value, 0, 100) + 50) / 100);
    if (done > 0) Fill(dc, {track.left, track.top, track.left + done, track.bottom}, bar.colour);
}

void DrawPanelControl(HDC dc, Control c, const ControlState& state, const RECT& r, const PaintStyle& style) {
    // A control outside the part being drawn costs nothing, not even the
    // layout of its text.
    if (!state.visible || !::RectVisible(dc, &r)) return;
    if (IsLabel(c)) {
        if (style.fitted) DrawFittedLabel(dc, r, state, c == Control::Header ? style.headerText : style.bodyText);
        else DrawLabel(dc, r, state, c == Control::Header ? style.headerFont : style.bodyFont);
    } else if (IsButton(c) || (style.fitted && c == Control::Ok)) {
        DrawButton(dc, r, state, style.bodyFont, style.pressed == c);
    } else if (c == Control::Progress) {
        DrawBar(dc, r, state);
    } else {
        DrawImage(dc, r, state);
    }
}

void DrawPanel(HDC dc, const PopupControls& controls, const PaintStyle& style) {
    const ControlState& panel = controls[Control::Panel];
    if (!panel.visible) return;  // its controls go with it
    const RECT clip = controls.PanelClip();
    Fill(dc, clip, panel.colour);
    ScopedClip kept(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    for (Control c : kPanelDrawOrder) DrawPanelControl(dc, c, controls[c], controls.PixelRect(c), style);
    // Where the body label overlaps the OK image, the image lies on top.
    const ControlState& ok = controls[Control::Ok];
    if (!style.fitted && ok.visible && controls[Control::Body].visible) {
        const RECT body = controls.PixelRect(Control::Body);
        ::IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
        DrawImage(dc, controls.PixelRect(Control::Ok), ok);
    }
}

void DrawAll(HDC dc, const RECT& area, const RECT& client, const PaintStyle& style,
             const PopupControls& controls) {
    // Where the panel covers all of area, it hides the window's background
    // and picture there: a strip of the panel (the bar's) draws the panel
    // alone.
    RECT panelPart{};
    const RECT panel = controls.PanelClip();
    if (!controls[Control::Panel].visible || !::IntersectRect(&panelPart, &area, &panel) ||
        !::EqualRect(&panelPart, &area)) {
        Fill(dc, area, style.backColor);
        DrawPicture(dc, style.backgroundPicture, 0, 0);
    }
    DrawPanel(dc, controls, style);
    // The frame goes over the panel's edge, so that all four sides show the
    // same two pixels whatever the rounding of twips to pixels. Its far edges
    // lie 5 twips past the window's (at 144 pixels per inch half a pixel,
    // which rounds outside): it is drawn inside the window, or its lower side
    // would show one pixel only.
    const ControlState& frame = controls[Control::Border];
    if (!frame.visible) return;
    RECT inside{};
    const RECT outline = controls.PixelRect(Control::Border);
    if (::IntersectRect(&inside, &outline, &client)) DrawFrame(dc, inside, frame.colour);
}

// Draws part of the kept picture afresh: everything in it, in the usual
// order, so that it comes out as a whole new picture would.
void DrawPart(HDC buffer, const RECT& part, const RECT& client, const PaintStyle& style,
              const PopupControls& controls) {
    ScopedClip kept(buffer);
    ::IntersectClipRect(buffer, part.left, part.top, part.right, part.bottom);
    DrawAll(buffer, part, client, style, controls);
}

// The part of area that lies on some screen: a window far larger than the
// screen (a host may ask for any size) is drawn only where it can be seen.
RECT OnScreen(HWND window, const RECT& area) {
    RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    screen.right = screen.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&screen), 2);
    RECT visible{};
    ::IntersectRect(&visible, &area, &screen);
    return visible;
}

// Draws the visible part of area through a buffer of that size, or straight
// into dc when there is no memory for one.
void PaintVisiblePart(HDC dc, HDC buffer, HWND window, const RECT& area, const PaintStyle& style,
                      const PopupControls& controls) {
    const RECT part = OnScreen(window, area);
    if (::IsRectEmpty(&part)) return;
    RECT client{};
    ::GetClientRect(window, &client);
    const int width = part.right - part.left, height = part.bottom - part.top;
    unique_hbitmap bitmap(buffer ? ::CreateCompatibleBitmap(dc, width, height) : nullptr);
    if (!bitmap) {
        DrawAll(dc, part, client, style, controls);
        return;
    }
    ScopedSelect selected(buffer, bitmap.get());
    // The buffer's pixel (0, 0) is the part's top-left corner.
    ::SetViewportOrgEx(buffer, -part.left, -part.top, nullptr);
    DrawAll(buffer, part, client, style, controls);
    ::SetViewportOrgEx(buffer, 0, 0, nullptr);
    ::BitBlt(dc, part.left, part.top, width, height, buffer, 0, 0, SRCCOPY);
}

}  // namespace

PopupCanvas::~PopupCanvas() { DropFrame(); }

void PopupCanvas::DropFrame() {
    if (frame_ && memory_ && memoryBitmap_) ::SelectObject(memory_.get(), memoryBitmap_);
    memoryBitmap_ = nullptr;
    frame_.reset();
}

bool PopupCanvas::KeepFrame(HDC dc, SIZE size) {
    if (frame_ && size.cx == size_.cx && size.cy == size_.cy) return true;
    DropFrame();
    if (!memory_) memory_.reset(::CreateCompatibleDC(dc));
    if (!memory_) return false;
    frame_.reset(::CreateCompatibleBitmap(dc, size.cx, size.cy));
    size_ = size;
    dirty_ = true;
    memoryBitmap_ = frame_ ? ::SelectObject(memory_.get(), frame_.get()) : nullptr;
    if (!memoryBitmap_) frame_.reset();
    return bool(frame_);
}

void PopupCanvas::Paint(HDC dc, HWND window, const RECT& area, const PaintStyle& style,
                        const PopupControls& controls) {
    // A window of ordinary size keeps its whole picture; one far larger than
    // any screen (a host may ask for any size) is drawn where it shows.
    constexpr LONG kMaxKeptSide = 4096;
    RECT client{};
    ::GetClientRect(window, &client);
    const SIZE size{client.right, client.bottom};
    if (size.cx <= 0 || size.cy <= 0) return;
    if (size.cx > kMaxKeptSide || size.cy > kMaxKeptSide || !KeepFrame(dc, size)) {
        DropFrame();
        const unique_hdc buffer(::CreateCompatibleDC(dc));
        PaintVisiblePart(dc, buffer.get(), window, area, style, controls);
        return;
    }
    if (dirty_) {
        DrawAll(memory_.get(), client, client, style, controls);
        dirty_ = false;
    } else if (RECT part{}; ::IntersectRect(&part, &dirtyArea_, &client)) {
        DrawPart(memory_.get(), part, client, style, controls);
    }
    dirtyArea_ = {};
    ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_.get(), area.left,
             area.top, SRCCOPY);
}

bool PopupCanvas::DrawNow(HWND window, const RECT& area, const PaintStyle& style, const PopupControls& controls) {
    if (!frame_ || dirty_ || !::IsRectEmpty(&dirtyArea_)) return false;
    RECT client{};
    ::GetClientRect(window, &client);
    if (client.right != size_.cx || client.bottom != size_.cy) return false;  // a paint is on its way
    RECT part{};
    if (!::IntersectRect(&part, &area, &client)) return true;  // none of it is in the window
    const WindowDc dc(window);
    if (!dc.get()) return false;
    DrawPart(memory_.get(), part, client, style, controls);
    // Where the window is covered or off the screen the copy is clipped, and
    // a later paint copies the same picture from the kept one.
    ::BitBlt(dc.get(), part.left, part.top, part.right - part.left, part.bottom - part.top, memory_.get(), part.left,
             part.top, SRCCOPY);
    return true;
}

}  // namespace nubelo::win32
