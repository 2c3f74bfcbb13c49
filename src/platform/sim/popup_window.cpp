/*
 * Keeps one simulated popup: its position, title and visibility live in the World's record for its
 * handle, while controls, timers and counters live in the window object. Setters change that state
 * and, where the real window would raise an event, call the behaviour object on the spot. Such a
 * handler may close the window, so each event call holds its own reference to the behaviour.
 * Closing runs OnClose, then Vanish, then OnDestroy; afterwards the record lookups find nothing,
 * so size reads give 0 and most changes to the window do nothing.
 */
#include "platform/sim/popup_window.h"

#include <cmath>

#include "core/nearest.h"
#include "platform/popup_design.h"
#include "platform/sim/world.h"

namespace nubelo::sim {

namespace {
std::u16string DesignPictureName(Control c) {
    switch (c) {
    case Control::Ok: return u"design:ok";
    case Control::Icon: return u"design:icon";
    case Control::Exit: return u"design:exit";
    default: return u"";
    }
}
}  // namespace

SimPopupWindow::SimPopupWindow(World& world, Thread& owner, WindowHandle handle,
                               std::shared_ptr<PopupEvents> events)
    : world_(world), owner_(owner), handle_(handle), events_(std::move(events)),
      backColor_(design::kBackColor), lastTitle_(design::kTitle) {
    // Only controls in the design table are filled in; others keep the ControlState defaults.
    for (const auto& d : design::kControls) {
        ControlState& c = controls_[static_cast<int>(d.control)];
        c.rect = d.rect;
        c.text = d.text ? d.text : u"";
        c.colour = d.colour;
        c.visible = d.visible;
        if (d.pictureWidth > 0)
            c.picture = std::make_shared<SimPicture>(DesignPictureName(d.control), d.pictureWidth,
                                                     d.pictureHeight);
    }
    // The record must already be in the World under this handle, or the title and the design size
    // are lost; CreatePopupWindow makes it first.
    if (World::Record* r = world_.Find(handle_)) {
        r->title = design::kTitle;
        r->rect = {0, 0, Pixels(design::kWidth), Pixels(design::kHeight)};
    }
}

double SimPopupWindow::Factor() const { return world_.TwipsPerPixelX(); }

// Whole pixels, halves to even, as the window system keeps positions.
int SimPopupWindow::Pixels(double twips) const {
    // At 15 twips a pixel, 37.5 twips is 2.5 pixels and gives 2, while 52.5 is 3.5 and gives 4.
    double px = nearest(twips / Factor());
    // Converting an infinity or NaN to int is undefined, so those become 0.
    if (!std::isfinite(px)) return 0;
    return int(px);
}

void SimPopupWindow::SetTitle(const std::u16string& title) {
    World::Record* r = world_.Find(handle_);
    if (!r) return;
    world_.MaybeYield(owner_);
    r->title = title;
    lastTitle_ = title;
}

// Reads come from the whole-pixel record, so a value set need not read back the same: at 15 twips
// a pixel, SetLeft(20) stores pixel 1 and Left() then gives 15.
double SimPopupWindow::Left() {
    World::Record* r = world_.Find(handle_);
    return r ? r->rect.left * Factor() : 0;
}
double SimPopupWindow::Top() {
    World::Record* r = world_.Find(handle_);
    return r ? r->rect.top * Factor() : 0;
}
double SimPopupWindow::Width() {
    World::Record* r = world_.Find(handle_);
    return r ? (r->rect.right - r->rect.left) * Factor() : 0;
}
double SimPopupWindow::Height() {
    World::Record* r = world_.Find(handle_);
    return r ? (r->rect.bottom - r->rect.top) * Factor() : 0;
}

void SimPopupWindow::SetLeft(double twips) {
    if (World::Record* r = world_.Find(handle_)) {
        // The width is taken before the left edge changes, so that the window moves instead of
        // stretching.
        int w = r->rect.right - r->rect.left;
        r->rect.left = Pixels(twips);
        r->rect.right = r->rect.left + w;
    }
    world_.WindowChangedUnderPointer(handle_);
}

void SimPopupWindow::SetTop(double twips) {
    if (World::Record* r = world_.Find(handle_)) {
        int h = r->rect.bottom - r->rect.top;
        r->rect.top = Pixels(twips);
        r->rect.bottom = r->rect.top + h;
    }
    world_.WindowChangedUnderPointer(handle_);
}

// OnResize runs before this returns, even when the width stays the same, so a resize handler that
// sets the width without a condition would call itself without end.
void SimPopupWindow::SetWidth(double twips) {
    World::Record* r = world_.Find(handle_);
    if (!r) return;
    r->rect.right = r->rect.left + Pixels(twips);
    world_.WindowChangedUnderPointer(handle_);
    ++resizeEvents_;
    // The handler may destroy the window, which moves events_ away; the copy keeps the object
    // alive until the call returns.
    auto keep = events_;
    keep->OnResize();
}

void SimPopupWindow::SetHeight(double twips) {
    World::Record* r = world_.Find(handle_);
    if (!r) return;
    r->rect.bottom = r->rect.top + Pixels(twips);
    world_.WindowChangedUnderPointer(handle_);
    ++resizeEvents_;
    auto keep = events_;
    keep->OnResize();
}

void SimPopupWindow::Show() {
    if (World::Record* r = world_.Find(handle_)) r->visible = true;
    world_.WindowChangedUnderPointer(handle_);
}

void SimPopupWindow::Hide() {
    if (World::Record* r = world_.Find(handle_)) r->visible = false;
}

void SimPopupWindow::BringToTop() {
    ++bringToTopCalls_;
    if (World::Record* r = world_.Find(handle_)) world_.ToTopOfBand(*r);
}

void SimPopupWindow::MakeTopmost() {
    ++makeTopmostCalls_;
    if (World::Record* r = world_.Find(handle_)) {
        r->topmost = true;
        world_.ToTopOfBand(*r);
    }
}

void SimPopupWindow::MakeLayered(uint8_t alpha) {
    if (World::Record* r = world_.Find(handle_)) {
        r->layered = true;
        r->alpha = alpha;
    }
}

void SimPopupWindow::SetTimer(TimerId timer, uint64_t periodMs, bool enabled) {
    if (destroyed_) return;
    TimerState& t = timers_[static_cast<int>(timer)];
    t.periodMs = periodMs;
    t.enabled = enabled;
    // Enabling a timer that already runs starts its period again from now. Disabling leaves due as
    // it was, which has no meaning until the next enabling.
    if (enabled) {
        t.due = world_.Now() + periodMs;
        t.seq = world_.NextSeq();
    }
}

void SimPopupWindow::FireTimer(TimerId timer) {
    TimerState& t = timers_[static_cast<int>(timer)];
    if (destroyed_ || !t.enabled) return;
    // The next tick one period on; ticks missed while the thread was busy
    // are coalesced into this one.
    uint64_t now = world_.Now();
    // Rearmed before the handler runs, so a SetTimer call inside the handler has the last word.
    // With a period of 100 and a tick due at 100, firing at 130 sets the next to 200; firing at
    // 350 finds 200 already past and sets 450.
    t.due += t.periodMs;
    // A period of 0 counts as 1 here, so that the next tick lies after now and virtual time can
    // move on.
    if (t.due <= now) t.due = now + (t.periodMs ? t.periodMs : 1);
    t.seq = world_.NextSeq();
    ++t.ticks;
    auto keep = events_;
    keep->OnTimer(timer);
}

void SimPopupWindow::Deliver(Control control, bool click) {
    if (destroyed_ || closing_) return;
    // A hidden control takes no input: it reaches the panel beneath it.
    if (control != Control::Form && control != Control::Panel && !ControlOf(control).visible)
        control = Control::Panel;
    auto keep = events_;
    if (click) keep->OnClick(control);
    else keep->OnPointerMove(control);
}

void SimPopupWindow::SystemColoursChanged() {
    if (destroyed_ || closing_) return;
    auto keep = events_;
    keep->OnSystemColoursChanged();
}

void SimPopupWindow::Close() {
    if (closing_ || destroyed_) return;
    Destroy();
}

// Unlike Close, this goes on while a close is under way: called from inside OnClose it skips a
// second OnClose and finishes the job. The outer call then sees destroyed_ and stops, so OnDestroy
// runs once.
void SimPopupWindow::Destroy() {
    if (destroyed_) return;
    auto keep = events_;
    if (!closing_) {
        closing_ = true;
        // A throwing handler is recorded and swallowed, so that the window is still taken down.
        try {
            keep->OnClose();
        } catch (...) {
            world_.RecordError("OnClose threw");
        }
        if (destroyed_) return;  // destroyed from inside its own close handler
    }
    Vanish();
    try {
        keep->OnDestroy();
    } catch (...) {
        world_.RecordError("OnDestroy threw");
    }
    // The behaviour object lives on until the event that closed it returns.
    owner_.released_.push_back(std::move(events_));
}

void SimPopupWindow::Vanish() {
    if (destroyed_) return;
    // Set before anything else, so that timers, input and a repeated Destroy find the window gone,
    // also from within OnDestroy.
    destroyed_ = true;
    for (auto& t : timers_) t.enabled = false;
    world_.Unlink(handle_);
}

TwipsRect SimPopupWindow::ControlRect(Control control) { return controls_[static_cast<int>(control)].rect; }

void SimPopupWindow::SetControlRect(Control control, const TwipsRect& rect) {
    ++controlRectWrites_;
    controls_[static_cast<int>(control)].rect = rect;
}

void SimPopupWindow::SetControlVisible(Control control, bool visible) {
    controls_[static_cast<int>(control)].visible = visible;
}

void SimPopupWindow::SetLabelText(Control label, const std::u16string& text) {
    controls_[static_cast<int>(label)].text = text;
}

void SimPopupWindow::SetLabelColor(Control label, uint32_t colour) {
    controls_[static_cast<int>(label)].colour = colour;
}

void SimPopupWindow::SetFillColor(Control control, uint32_t colour) {
    // Only these two have a fill here; for any other control the call changes nothing.
    if (control == Control::Border || control == Control::Panel) controls_[static_cast<int>(control)].colour = colour;
}

void SimPopupWindow::SetPicture(Control image, PictureRef picture) {
    ControlState& c = controls_[static_cast<int>(image)];
    c.picture = picture;
    // At 15 twips a pixel a 32-pixel picture makes the image 480 twips wide. A null picture clears
    // the image but leaves its rectangle as it was.
    if (picture) {  // not stretched: the image takes the picture's size
        c.rect.width = picture->WidthPixels() * Factor();
        c.rect.height = picture->HeightPixels() * Factor();
    }
}

PictureRef SimPopupWindow::StockPicture(const std::string& key) { return world_.StockPicture(key); }

void SimPopupWindow::Announce(const std::u16string& text) {
    announcements_.push_back(text);
    announcedAtMs_ = world_.Now();
}

void SimPopupWindow::SetProgressValue(int32_t percent) { controls_[static_cast<int>(Control::Progress)].value = percent; }

bool SimPopupWindow::PointerOver() { return !destroyed_ && world_.WindowUnderPointer() == handle_; }
std::optional<PixelPoint> SimPopupWindow::PointerPosition() { return world_.PointerPosition(); }

}  // namespace nubelo::sim

namespace nubelo::sim {

// With 6 pixels a character and a unit of 15, "abc" is 18 pixels or 270 twips; a combining mark
// after the c adds nothing.
double FixedTextMeasure::Width(std::u16string_view run) const {
    double pixels = 0;
    for (char16_t c : run)
        if (!ContinuesCharacter(c)) pixels += charPixels_;
    return pixels * unit_;
}

// Gives the index of the first character that does not fit. At 90 twips each, a width of 200 holds
// two (180) and the third would reach 270, so the result is 2; a width of exactly 180 also holds
// two. Marks and second halves are skipped, so a cut does not part them from their character.
size_t FixedTextMeasure::Fit(std::u16string_view run, double width) const {
    double used = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        if (ContinuesCharacter(run[i])) continue;
        used += charPixels_ * unit_;
        if (used > width) return i;
    }
    return run.size();
}

// Each measure is made on first use and keeps the scale of that moment. The pointer refers into
// this window and must not outlive it.
const TextMeasure* SimPopupWindow::TextMeasureOf(Control control) {
    if (control == Control::Header) {
        if (!headerMeasure_) headerMeasure_.emplace(7, 12, Factor());
        return &*headerMeasure_;
    }
    if (!bodyMeasure_) bodyMeasure_.emplace(6, 12, Factor());
    return &*bodyMeasure_;
}

}  // namespace nubelo::sim
