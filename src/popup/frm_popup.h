// The popup window frmPopup: the load sequence that fills and places it, and
// its life from slide-in to close. It owns its PopupStacking (its part in the
// shared column) and is the sink of every walk it makes. Its request comes
// from a PopupSource and its outcome goes to a PopupOutcome, both given at
// creation: the Display class hands it the thread's, a notification its own.
//
// Lifetime: the toolkit's window holds the object alive until the window has
// been destroyed; ShowPopup drops its own reference once the window is shown.
// Every handler runs on the popup's thread, one at a time. The window may be
// destroyed from inside any handler (by the host's code that a window-system
// call runs): from then on Window() is nullptr and no further step runs, but
// the stacking lives as long as the popup, so no running step loses it.
//
// Glossary. Every build of the popup keeps these names, so that its parts can
// be matched across builds and against the rules they all follow:
//   frmPopup        the popup window; window names begin with frm.
//   tmrDisplay, tmrClose, tmrMove, tmrMoveDown, tmrLabelBlink
//                   its timers (TimerId): the slide-in, the auto-close, the
//                   periodic re-stack, the make-room step, the blink.
//   lblHeader, lblBody, imgIcon, imgExit, cmdOk, picBG, shpBorder
//                   its controls (Control), by the prefixes lbl label, img
//                   image, cmd button, pic panel, shp frame.
//   DLLClickEvent   the one action behind every click on its surface.
//   SetTransparency the transparency step, and intTransparency its level.
//   hWnd, bStop     the walk sink's parameters, with their type prefixes.
// Every other name here is this component's own and says what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/desktop.h"
#include "platform/popup_design.h"
#include "popup/accessibility.h"
#include "popup/face_layout.h"
#include "popup/manners.h"
#include "popup/popup_client.h"
#include "popup/thread_state.h"
#include "popup/thread_ticks.h"
#include "stacking/geometry.h"
#include "stacking/popup_stacking.h"
#include "stacking/window_walk.h"

namespace nubelo {

class frmPopup final : public PopupEvents,
                       public IEnumWindowsSink,
                       public PeriodicWork,
                       public std::enable_shared_from_this<frmPopup> {
public:
    // state is the thread's (the column's working lists and the sliding-in
    // count); source and outcome are held as long as the popup lives.
    frmPopup(Desktop& desktop, ThreadStatePtr state, std::shared_ptr<PopupSource> source,
             std::shared_ptr<PopupOutcome> outcome);
    ~frmPopup() override;

    // Creates the hidden window and starts tmrDisplay. nullptr when the
    // toolkit cannot make a window.
    PopupWindow* Attach(Toolkit& toolkit);

    // PopupEvents
    void OnLoad() override;
    void OnResize() override;
    void OnTimer(TimerId timer) override;
    void OnClick(Control control) override;
    void OnPointerMove(Control control) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnSystemColoursChanged() override;

    // PeriodicWork: the thread's tick, every re-stack period once the popup
    // has slid in: the pointer check and the periodic re-stack.
    void OnThreadTick() override;

    // IEnumWindowsSink: forwards to the stacking; Identifier is the window.
    void EnumWindow(int32_t hWnd, int16_t& bStop) override;
    int32_t Identifier() override;

    // The shared action of every click on the popup's surface.
    void DLLClickEvent();
    // Applies a transparency level to this popup's window.
    void SetTransparency(int16_t intTransparency);

    // A shown popup's request has changed: the texts, the icon (with the
    // icon file) or the progress bar are drawn again in place, in the same
    // window with the same title and slot.
    void RefreshTexts();
    void RefreshIcon();
    void RefreshProgress();
    // Another popup takes this one's place: the title goes at once (the
    // column never holds two windows with one identity tag), the window
    // hides, and it closes from its own loop soon after.
    void GiveUpSlot();

    PopupWindow* Window() const { return window_; }
    const PopupStacking* Stacking() const { return stacking_.get(); }
    // The auto-close period this popup was created with, in milliseconds.
    uint64_t ClosePeriodMs() const { return closePeriodMs_; }
    // What assistive technology reads of this popup, and whether it has been
    // announced.
    const PopupAnnouncer& Announcer() const { return announcer_; }

private:
    // The load sequence, one guarded step each.
    void PresetCloseReason();
    void ApplyRequestedSize();
    double WithinWorkArea(int32_t twips, int32_t minimum, int32_t TwipsArea::*length);
    void StartSlidingIn();
    void StopSlidingIn();  // once per popup, at its first Finish or its close

    bool Fitted();
    bool OkPushButton();
    FaceLayout ComputeFace();
    void FitToContent();
    void ApplyIconAndFile();
    void Relayout();
    void SetUpExtras();
    void ClickButton(int32_t index);
    bool PausesOnHover();
    void StartCountdown(uint64_t periodMs);
    void CheckHover();
    void NotePointerMove();
    bool Hovered();  // the pointer came to the popup and is over it now
    // Runs one best-effort step while the window still exists.
    template <class F>
    void Step(F&& step);

    void PublishAccessibleContent();
    // A notification's colours, as its theme and the system's settings ask.
    // At load a classic one keeps the colours it was made with.
    void ApplyTheme(bool atLoad);
    void Arrived();  // the first end of the slide-in
    void SlideInStep();
    void Finish();
    void AutoCloseTick();
    void RestackTick();
    void PeriodicTick();
    // Starts the periodic re-stack: on the thread's tick, or on the window's
    // own tmrMove where the thread has no timer to give.
    void StartRestack();
    void CloseWith(std::u16string_view reason);

    PopupRequest& Request() { return source_->Request(); }

    Desktop& desktop_;
    ThreadStatePtr state_;
    std::shared_ptr<PopupSource> source_;
    std::shared_ptr<PopupOutcome> outcome_;
    PopupWindow* window_ = nullptr;
    Toolkit* toolkit_ = nullptr;
    std::unique_ptr<PopupStacking> stacking_;
    uint64_t closePeriodMs_;
    bool countedSliding_ = false;  // this popup holds one of state.slidingInCount
    int slideSteps_ = 0;           // steps of the slide under way
    PopupAnnouncer announcer_;
    bool slidIn_ = false;          // the first slide-in has ended
    bool hasExtras_ = false;       // it has shown buttons or a bar
    bool laidOutBar_ = false;      // the last layout made room for a bar
    bool fitting_ = false;         // inside FitToContent: its own resizes lay out nothing
    // The size and icon column that FitToContent last laid the frame, the
    // panel and the close image out for: a text update that keeps them lays
    // out only the controls that can move, so the rest is not drawn again.
    struct FramedFor {
        double width, height;
        int16_t icon;
    };
    std::optional<FramedFor> framedFor_;
    // The window's size as asked (the minimum, the host's, within the work
    // area), from which a face fitted to its content grows.
    double baseWidth_ = design::kWidth;
    double baseHeight_ = design::kHeight;
    PictureRef designIcon_;        // the icon image's picture before the load
    // Pause on hover: the countdown's end on the monotonic clock while it
    // runs, what was left of it while the pointer holds it.
    bool paused_ = false;
    uint64_t closeDueMs_ = 0;
    uint64_t remainingMs_ = 0;
    // Where the pointer stood when the popup settled or the pointer last
    // left it, and whether it has moved onto the popup since.
    std::optional<PixelPoint> restingAt_;
    bool pointerCame_ = false;
};

}  // namespace nubelo
