#include "popup/frm_popup.h"

#include "core/best_effort.h"
#include "platform/popup_design.h"
#include "popup/close_reason.h"
#include "popup/icons.h"
#include "popup/identity_tag.h"
#include "popup/layout.h"
#include "popup/slide_in.h"
#include "popup/transparency.h"

namespace nubelo {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;  // red lowest: blue in the third byte
constexpr int kLoadPauseMs = 100;
// A requested size is never below the design size.
constexpr int32_t kMinimumHeight = static_cast<int32_t>(design::kHeight);
constexpr int32_t kMinimumWidth = static_cast<int32_t>(design::kWidth);

}  // namespace

frmPopup::frmPopup(Desktop& desktop, ThreadStatePtr state)
    : desktop_(desktop), state_(std::move(state)), closePeriodMs_(design::kClosePeriodMs) {}

frmPopup::~frmPopup() = default;

PopupWindow* frmPopup::Attach(Toolkit& toolkit) {
    window_ = toolkit.CreatePopupWindow(shared_from_this());
    if (!window_) return nullptr;
    stacking_ = std::make_unique<PopupStacking>(desktop_, *state_, *window_);
    stacking_->SetSink(std::static_pointer_cast<IEnumWindowsSink>(shared_from_this()));
    // The timers as designed: only the slide-in runs from creation.
    window_->SetTimer(TimerId::LabelBlink, design::kLabelBlinkPeriodMs, false);
    window_->SetTimer(TimerId::Close, closePeriodMs_, false);
    window_->SetTimer(TimerId::Move, design::kMovePeriodMs, false);
    window_->SetTimer(TimerId::MoveDown, design::kMoveDownPeriodMs, false);
    window_->SetTimer(TimerId::Display, design::kDisplayPeriodMs, true);
    return window_;
}

// Many window-system calls can run the host's code on this thread: the walk
// asks the thread's own windows for their titles, a move or a raise of one of
// them sends it messages, and a call that waits on another thread handles
// the messages other threads send meanwhile. That code may close or destroy
// the popup. So each step runs only while the window still exists; the
// window object and the stacking stay valid until the event returns.
template <class F>
void frmPopup::Step(F&& step) {
    if (window_) BestEffort(std::forward<F>(step));
}

// --- the load sequence ----------------------------------------------------------

void frmPopup::OnLoad() {
    if (!window_) return;
    auto keep = shared_from_this();
    PopupRequest& request = state_->request;
    Step([&] { window_->SetBackColor(kWhite); });
    Step([&] { desktop_.Sleep(kLoadPauseMs); });
    Step([&] { stacking_->ResetEnumIndex(); });
    Step([&] { StartSlidingIn(); });
    Step([&] { window_->SetLabelText(Control::Header, request.Header); });
    Step([&] { window_->SetLabelText(Control::Body, request.Body); });
    Step([&] { PresetCloseReason(); });
    Step([&] { ApplyRequestedSize(); });
    // Listed while the title is still the design title: the popup never
    // counts itself. The tag goes on only after the placement.
    Step([&] { stacking_->ListOtherPopups(); });
    Step([&] { stacking_->PlaceNewPopup(); });
    Step([&] { window_->SetTitle(IdentityTag(desktop_.Now())); });
    Step([&] { ApplyIcon(*window_, desktop_, *state_); });
    Step([&] { SetTransparency(request.TransparencyLevel); });
    Step([&] { window_->BringToTop(); });
    Step([&] { window_->SetControlVisible(Control::Ok, !request.Timed()); });
    Step([&] { PublishAccessibleContent(); });
    Step([&] { ApplyTheme(true); });
}

void frmPopup::ApplyTheme(bool atLoad) {
    if (!manners_) return;
    const SystemColours system = desktop_.ReadSystemColours();
    const Theme shown = ShownTheme(manners_->theme, system);
    if (atLoad && shown == Theme::Classic) return;
    ApplyThemeColours(*window_, ThemeColoursFor(shown, system));
}

void frmPopup::OnSystemColoursChanged() {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] { ApplyTheme(false); });
}

void frmPopup::PublishAccessibleContent() {
    const PopupRequest& request = state_->request;
    announcer_.Publish(*window_, AccessibleContentFor(request.Header, request.Body, !request.Timed()));
}

void frmPopup::StartSlidingIn() {
    if (countedSliding_) return;
    ++state_->slidingInCount;
    countedSliding_ = true;
}

void frmPopup::StopSlidingIn() {
    if (!countedSliding_) return;
    countedSliding_ = false;
    if (state_->slidingInCount > 0) --state_->slidingInCount;
}

void frmPopup::PresetCloseReason() {
    const PopupRequest& request = state_->request;
    if (request.Timed()) {
        state_->ClosedBy = CreationPreset(true);
        // In 64 bits: every positive number of seconds gives its period.
        closePeriodMs_ = static_cast<uint64_t>(request.DisplayTimeSeconds) * 1000u;
        Step([&] { window_->SetTimer(TimerId::Close, closePeriodMs_, false); });
    } else {
        state_->ClosedBy = CreationPreset(false);
        Step([&] { window_->SetLabelColor(Control::Body, kBlue); });
    }
}

void frmPopup::ApplyRequestedSize() {
    PopupRequest& request = state_->request;
    // A raised value stays in the request: later popups of the thread get the
    // minimum too until the host sets the property again.
    Step([&] {
        if (request.PopupHeight == 0) return;
        if (request.PopupHeight < kMinimumHeight) request.PopupHeight = kMinimumHeight;
        window_->SetHeight(request.PopupHeight);
    });
    Step([&] {
        if (request.PopupWidth == 0) return;
        if (request.PopupWidth < kMinimumWidth) request.PopupWidth = kMinimumWidth;
        window_->SetWidth(request.PopupWidth);
    });
}

void frmPopup::SetTransparency(int16_t intTransparency) {
    if (window_) nubelo::SetTransparency(*window_, intTransparency);
}

void frmPopup::OnResize() {
    if (window_) LayoutPopup(*window_, state_->request.Icon);
}

// --- the life on screen --------------------------------------------------------------

void frmPopup::OnTimer(TimerId timer) {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] {
        switch (timer) {
        case TimerId::Display: SlideInStep(); break;
        case TimerId::Close: AutoCloseTick(); break;
        case TimerId::Move: RestackTick(); break;
        case TimerId::MoveDown: stacking_->MoveDownTick(); break;
        case TimerId::LabelBlink: break;  // designed without behaviour
        }
    });
}

void frmPopup::SlideInStep() {
    Step([&] { window_->Show(); });
    const int32_t target = stacking_->TargetTop();
    bool finish = true;
    Step([&] {
        PopupWindow& w = *window_;
        const double top = w.Top();
        if (!SlideTakesStep(top, target)) return;
        w.SetTop(top - kSlideStepTwips);
        finish = SlideArrived(w.Top(), target) || ++slideSteps_ >= SlideStepLimit(w.Height());
    });
    if (finish && window_) Finish();
}

// Also runs again when the make-room step hands back to tmrDisplay after the
// slide-in has ended; the thread's count is released only the first time.
void frmPopup::Finish() {
    StopSlidingIn();
    slideSteps_ = 0;  // a slide that the make-room step starts again counts afresh
    Step([&] { window_->SetTop(stacking_->TargetTop()); });
    Step([&] { window_->MakeTopmost(); });
    Step([&] { window_->SetTimer(TimerId::Display, design::kDisplayPeriodMs, false); });
    Step([&] {
        if (state_->request.Timed()) window_->SetTimer(TimerId::Close, closePeriodMs_, true);
    });
    Step([&] { window_->SetTimer(TimerId::Move, design::kMovePeriodMs, true); });
    if (!announcer_.Announced()) Arrived();
}

// Screen readers hear of the popup once, when it first stands in its slot;
// a notification's sound plays then too, unless the user is busy.
void frmPopup::Arrived() {
    Step([&] { announcer_.Announce(*window_); });
    Step([&] {
        if (!manners_ || !manners_->sound) return;
        if (SoundAllowed(desktop_.QueryUserNotificationState())) desktop_.PlaySoundAsync(*manners_->sound);
    });
}

void frmPopup::AutoCloseTick() {
    // The request is tested afresh: a host that made it untimed keeps the
    // popup open, and the timer keeps running.
    if (state_->request.Timed()) Step([&] { window_->Close(); });
}

void frmPopup::RestackTick() {
    if (!state_->IsSlidingIn()) Step([&] { stacking_->ReOrderWindowPosition(true); });
}

void frmPopup::OnClick(Control control) {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] {
        switch (control) {
        case Control::Ok: CloseWith(kOkClick); break;
        case Control::Exit: CloseWith(kExit); break;
        default: DLLClickEvent(); break;
        }
    });
}

void frmPopup::DLLClickEvent() {
    if (!window_) return;
    const ClickRule rule = RuleForClick(Control::Panel, state_->request.Timed());
    if (rule.closes) CloseWith(rule.reason);
}

void frmPopup::CloseWith(std::u16string_view reason) {
    if (!window_) return;
    state_->ClosedBy = reason;
    window_->Close();
}

void frmPopup::OnPointerMove(Control control) {
    if (control == Control::Exit) BestEffort([&] { desktop_.SetHandCursor(); });
}

void frmPopup::OnClose() {
    if (!window_) return;
    auto keep = shared_from_this();
    // The closing window still carries the tag, so this re-stack still counts
    // it; the next periodic re-stack of a remaining popup closes the gap.
    if (!state_->IsSlidingIn()) Step([&] { stacking_->ReOrderWindowPosition(false); });
    // A popup that closes before its slide-in ends no longer holds its
    // thread's sliding-in state: its siblings re-stack again.
    StopSlidingIn();
    BestEffort([&] { FillReasonAtClose(state_->ClosedBy); });
}

// The stacking is not freed here: a step of this popup may be using it right
// now (the window can be destroyed from inside the load's walk, say). It
// goes with the popup; once the window is gone, no step starts any more.
void frmPopup::OnDestroy() {
    StopSlidingIn();
    window_ = nullptr;
}

// --- the walk's sink ------------------------------------------------------------------

void frmPopup::EnumWindow(int32_t hWnd, int16_t& bStop) {
    if (window_) stacking_->EnumWindow(hWnd, bStop);
}

int32_t frmPopup::Identifier() { return window_ ? window_->Handle() : 0; }

}  // namespace nubelo
