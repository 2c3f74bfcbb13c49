// One popup: a top-level window of its own class that draws its controls
// itself and turns the window system's messages into the popup's events.
//
// The window never takes activation or focus: WS_EX_NOACTIVATE, no task-bar
// button (WS_EX_TOOLWINDOW), every show and z-order change without
// activation. Geometry is kept in whole pixels and read back in twips.
//
// Lifetime: the toolkit owns the object. It lives from CreatePopupWindow
// until the window has been destroyed and no call into it is still running;
// after OnDestroy every member is a harmless no-op until then.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/long_timer.h"
#include "platform/win32/module_ref.h"
#include "platform/win32/fallback_fonts.h"
#include "platform/win32/popup_accessible.h"
#include "platform/win32/popup_controls.h"
#include "platform/win32/popup_paint.h"
#include "platform/win32/popup_tooltip.h"
#include "platform/win32/text_measure.h"
#include "platform/win32/unique_handle.h"

namespace nubelo::win32 {

// Whether h is a popup window of this module whose procedure is still the
// popup's own: it answers the title queries from the window system's copy of
// its title, so reading that copy gives what asking the window would.
bool AnswersTitleFromSystemCopy(HWND h);

class Win32PopupWindow final : public PopupWindow,
                               private AccessibleSource,
                               public std::enable_shared_from_this<Win32PopupWindow> {
public:
    // Creates the hidden window as designed; nullptr when it cannot be made.
    static Win32PopupWindow* Create(std::shared_ptr<PopupEvents> events);

    explicit Win32PopupWindow(std::shared_ptr<PopupEvents> events);
    ~Win32PopupWindow() override;

    // The first show (load, resize, visible) and, when modal, the message
    // loop until the window is gone. False when the window no longer exists.
    // A WM_QUIT met by the modal loop closes the window (as a close request
    // of the system does) and is posted again once the window is gone.
    bool ShowFirst(bool modal);

    // Destroys the calling thread's popup windows of this module without
    // their behaviour (see ReleaseCallingThreadPopups).
    static void ReleaseCallingThreadWindows();

    WindowHandle Handle() override;
    void SetTitle(const std::u16string& title) override;
    void SetBackColor(uint32_t colour) override;
    double Left() override;
    double Top() override;
    double Width() override;
    double Height() override;
    void SetLeft(double twips) override;
    void SetTop(double twips) override;
    void SetWidth(double twips) override;
    void SetHeight(double twips) override;
    void Show() override;
    void Hide() override;
    void BringToTop() override;
    void MakeTopmost() override;
    void MakeLayered(uint8_t alpha) override;
    void SetTimer(TimerId timer, uint64_t periodMs, bool enabled) override;
    void Close() override;

    TwipsRect ControlRect(Control control) override;
    void SetControlRect(Control control, const TwipsRect& rect) override;
    void SetControlVisible(Control control, bool visible) override;
    void SetLabelText(Control label, const std::u16string& text) override;
    void SetLabelColor(Control label, uint32_t colour) override;
    void SetFillColor(Control control, uint32_t colour) override;
    void SetPicture(Control image, PictureRef picture) override;
    PictureRef StockPicture(const std::string& key) override;
    void SetAccessibleContent(const AccessibleContent& content) override;
    void Announce(const std::u16string& text) override;
    void NotifyAccessibleChange(AccessibleChange change) override;
    PictureRef ControlPicture(Control image) override { return controls_[image].picture; }
    void SetProgressValue(int32_t percent) override;
    bool PointerOver() override;
    std::optional<PixelPoint> PointerPosition() override;
    PointerReading ReadPointer() override;
    void SetFittedText() override;
    const TextMeasure* TextMeasureOf(Control control) override;

private:
    void RunModalLoop();

    // AccessibleSource
    const AccessibleContent& CurrentAccessibleContent() const override { return accessibleContent_; }
    RECT ScreenRectOf(Control control) const override;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    friend bool AnswersTitleFromSystemCopy(HWND h);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSystemCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsForeignDestroy(UINT message) const;
    void CheckDestroyedLater();

    // Runs one event of the popup's behaviour; nothing it throws gets out.
    template <typename Call>
    void Raise(Call&& call);

    RECT WindowRect() const;
    void MoveTo(int x, int y);
    void ResizeTo(int width, int height);
    void Invalidate();
    // Only the control's own rectangle needs drawing again.
    void InvalidateControl(Control control);
    void Paint();
    // How the popup draws now: its colours, fonts and pressed button.
    PaintStyle Style();
    void OnTimerMessage(UINT_PTR id);
    void OnButtonDown(POINT at);
    void OnButtonUp(POINT at);
    void Press(Control control);
    bool PointerOverExit() const;
    bool Covers(POINT at) const;
    void Abandon();
    void OnDestroyed();

    HWND hwnd_ = nullptr;
    std::shared_ptr<PopupEvents> events_;
    std::shared_ptr<Win32PopupWindow> self_;  // the toolkit's ownership, until destroyed
    // The window's hold on the module, from its first message to its last
    // (or to its release at its thread's end): its procedure is our code.
    std::optional<ModuleRef> moduleRef_;

    bool loaded_ = false;
    bool closing_ = false;
    bool destroyed_ = false;
    bool destroying_ = false;   // a DestroyWindow of the window is under way
    bool writingTitle_ = false; // our own title write: the only one let through
    bool settingSize_ = false;  // our own size change raises OnResize itself
    SIZE lastSize_{};

    uint32_t backColor_;
    PictureRef backgroundPicture_;
    PictureRef windowIcon_;
    PopupControls controls_;
    PopupCanvas canvas_;
    unique_hfont headerFont_;
    unique_hfont bodyFont_;
    bool fittedText_ = false;
    // A fitted label's font: the face's, or a fallback for characters it lacks.
    FallbackFonts headerFallback_, bodyFallback_;
    HFONT TextFont(Control label);
    TooltipContent Tooltip() const;
    struct LabelMeasure {
        HFONT font = nullptr;
        std::unique_ptr<FontTextMeasure> measure;
    };
    LabelMeasure headerMeasure_, bodyMeasure_;  // made when first asked for, again for another font
    PopupTooltip tooltip_;  // a fitted popup's, made when the pointer first comes
    std::map<std::string, PictureRef> stockPictures_;
    std::optional<Control> pressed_;
    AccessibleContent accessibleContent_;
    std::unique_ptr<PopupAccessibility> accessibility_;

    struct Timer {
        bool enabled = false;
        LongTimer chain;
        uint64_t armedMs = 0;
    };
    std::array<Timer, 5> timers_;
};

}  // namespace nubelo::win32
