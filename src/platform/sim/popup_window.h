// A popup window of the simulated toolkit: the PopupWindow the behaviour
// drives, plus what tests inspect (controls, timers, z-order calls).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace nubelo::sim {

class World;
class Thread;

struct ControlState {
    TwipsRect rect;
    bool visible = true;
    std::u16string text;
    uint32_t colour = 0;
    PictureRef picture;
    int32_t value = 0;  // the progress bar's
};

struct TimerState {
    uint64_t periodMs = 0;
    bool enabled = false;
    uint64_t due = 0;  // virtual time of the next tick while enabled
    uint64_t seq = 0;
    uint64_t ticks = 0;
};

// Text of a fixed pitch: every character the same width, its marks and the
// second halves of surrogate pairs none; lengths in pixels times unit.
class FixedTextMeasure final : public TextMeasure {
public:
    FixedTextMeasure(double charPixels, double linePixels, double unit)
        : charPixels_(charPixels), linePixels_(linePixels), unit_(unit) {}
    double Width(std::u16string_view run) const override;
    size_t Fit(std::u16string_view run, double width) const override;
    double LineHeight() const override { return linePixels_ * unit_; }

private:
    double charPixels_, linePixels_, unit_;
};

class SimPopupWindow final : public PopupWindow {
public:
    SimPopupWindow(World& world, Thread& owner, WindowHandle handle,
                   std::shared_ptr<PopupEvents> events);

    // PopupWindow
    WindowHandle Handle() override { return handle_; }
    void SetTitle(const std::u16string& title) override;
    void SetBackColor(uint32_t colour) override { backColor_ = colour; }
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
    void SetAccessibleContent(const AccessibleContent& content) override { accessible_ = content; }
    void Announce(const std::u16string& text) override;
    void NotifyAccessibleChange(AccessibleChange change) override { accessibleChanges_.push_back(change); }
    PictureRef ControlPicture(Control image) override { return ControlOf(image).picture; }
    void SetProgressValue(int32_t percent) override;
    bool PointerOver() override;
    std::optional<PixelPoint> PointerPosition() override;
    // The simulated fonts: 6 pixels a character (the bold header's 7) and
    // 12 pixels a line.
    void SetFittedText() override { fittedText_ = true; }
    const TextMeasure* TextMeasureOf(Control control) override;

    // Inspection.
    bool FittedText() const { return fittedText_; }
    Thread& Owner() const { return owner_; }
    WindowHandle HandleValue() const { return handle_; }
    const ControlState& ControlOf(Control c) const { return controls_[static_cast<int>(c)]; }
    const TimerState& TimerOf(TimerId t) const { return timers_[static_cast<int>(t)]; }
    uint32_t BackColor() const { return backColor_; }
    bool Shown() const { return shown_; }
    bool Modal() const { return modal_; }
    bool Closing() const { return closing_; }
    bool Destroyed() const { return destroyed_; }
    // Last title, also after the window is gone.
    const std::u16string& LastTitle() const { return lastTitle_; }
    int ResizeEvents() const { return resizeEvents_; }
    // How many times a control's rectangle was written: each layout pass writes some.
    int ControlRectWrites() const { return controlRectWrites_; }
    int BringToTopCalls() const { return bringToTopCalls_; }
    int MakeTopmostCalls() const { return makeTopmostCalls_; }
    PopupEvents* Events() const { return events_.get(); }
    const AccessibleContent& Accessible() const { return accessible_; }
    // Each announcement's text, and the virtual time it was made at.
    const std::vector<std::u16string>& Announcements() const { return announcements_; }
    uint64_t AnnouncedAtMs() const { return announcedAtMs_; }
    const std::vector<AccessibleChange>& AccessibleChanges() const { return accessibleChanges_; }

private:
    friend class World;
    friend class ThreadToolkit;
    void FireTimer(TimerId t);      // on the owner thread
    void Deliver(Control control, bool click);
    void SystemColoursChanged();
    // DestroyWindow: OnClose unless a close is under way, then gone, then
    // OnDestroy; once.
    void Destroy();
    // Gone without a close handler (process killed, or inside Destroy).
    void Vanish();
    int Pixels(double twips) const;
    double Factor() const;

    World& world_;
    Thread& owner_;
    int controlRectWrites_ = 0;
    WindowHandle handle_;
    std::shared_ptr<PopupEvents> events_;
    std::array<ControlState, kControlCount> controls_{};
    std::array<TimerState, 5> timers_{};
    uint32_t backColor_;
    std::u16string lastTitle_;
    bool shown_ = false, modal_ = false, closing_ = false, destroyed_ = false;
    int resizeEvents_ = 0, bringToTopCalls_ = 0, makeTopmostCalls_ = 0;
    AccessibleContent accessible_;
    std::vector<std::u16string> announcements_;
    uint64_t announcedAtMs_ = 0;
    std::vector<AccessibleChange> accessibleChanges_;
    bool fittedText_ = false;
    std::optional<FixedTextMeasure> headerMeasure_, bodyMeasure_;
};

}  // namespace nubelo::sim
