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
constexpr int32_t kMinimumHeight = 1230;
constexpr int32_t kMinimumWidth = 5160;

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

// --- the load sequence ----------------------------------------------------------

void frmPopup::OnLoad() {
    if (!window_) return;
    auto keep = shared_from_this();
    PopupWindow& w = *window_;
    PopupRequest& request = state_->request;
    BestEffort([&] { w.SetBackColor(kWhite); });
    BestEffort([&] { desktop_.Sleep(kLoadPauseMs); });
    BestEffort([&] { state_->EnumIndex = -1; });
    BestEffort([&] { StartSlidingIn(); });
    BestEffort([&] { w.SetLabelText(Control::Header, request.Header); });
    BestEffort([&] { w.SetLabelText(Control::Body, request.Body); });
    BestEffort([&] { PresetCloseReason(); });
    BestEffort([&] { ApplyRequestedSize(); });
    // Listed while the title is still the design title: the popup never
    // counts itself. The tag goes on only after the placement.
    BestEffort([&] { stacking_->ListOtherPopups(); });
    BestEffort([&] { stacking_->PlaceNewPopup(); });
    BestEffort([&] { w.SetTitle(IdentityTag(desktop_.Now())); });
    BestEffort([&] { ApplyIcon(w, desktop_, *state_); });
    BestEffort([&] { SetTransparency(request.TransparencyLevel); });
    BestEffort([&] { w.BringToTop(); });
    BestEffort([&] { w.SetControlVisible(Control::Ok, !request.Timed()); });
    BestEffort([&] { PublishAccessibleContent(); });
    BestEffort([&] { ApplyTheme(true); });
}

void frmPopup::ApplyTheme(bool atLoad) {
    if (!manners_ || !window_) return;
    const SystemColours system = desktop_.ReadSystemColours();
    const Theme shown = ShownTheme(manners_->theme, system);
    if (atLoad && shown == Theme::Classic) return;
    ApplyThemeColours(*window_, ThemeColoursFor(shown, system));
}

void frmPopup::OnSystemColoursChanged() {
    if (!window_) return;
    auto keep = shared_from_this();
    BestEffort([&] { ApplyTheme(false); });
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
        BestEffort([&] { window_->SetTimer(TimerId::Close, closePeriodMs_, false); });
    } else {
        state_->ClosedBy = CreationPreset(false);
        BestEffort([&] { window_->SetLabelColor(Control::Body, kBlue); });
    }
}

void frmPopup::ApplyRequestedSize() {
    PopupRequest& request = state_->request;
    // A raised value stays in the request: later popups of the thread get the
    // minimum too until the host sets the property again.
    BestEffort([&] {
        if (request.PopupHeight == 0) return;
        if (request.PopupHeight < kMinimumHeight) request.PopupHeight = kMinimumHeight;
        window_->SetHeight(request.PopupHeight);
    });
    BestEffort([&] {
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
    BestEffort([&] {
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
    PopupWindow& w = *window_;
    BestEffort([&] { w.Show(); });
    const int32_t target = stacking_->TargetTop();
    bool finish = true;
    BestEffort([&] {
        const double top = w.Top();
        if (!SlideTakesStep(top, target)) return;
        w.SetTop(top - kSlideStepTwips);
        finish = SlideArrived(w.Top(), target) || ++slideSteps_ >= SlideStepLimit(w.Height());
    });
    if (finish) Finish();
}

// Also runs again when the make-room step hands back to tmrDisplay after the
// slide-in has ended; the thread's count is released only the first time.
void frmPopup::Finish() {
    PopupWindow& w = *window_;
    StopSlidingIn();
    slideSteps_ = 0;  // a slide that the make-room step starts again counts afresh
    BestEffort([&] { w.SetTop(stacking_->TargetTop()); });
    BestEffort([&] { w.MakeTopmost(); });
    BestEffort([&] { w.SetTimer(TimerId::Display, design::kDisplayPeriodMs, false); });
    BestEffort([&] {
        if (state_->request.Timed()) w.SetTimer(TimerId::Close, closePeriodMs_, true);
    });
    BestEffort([&] { w.SetTimer(TimerId::Move, design::kMovePeriodMs, true); });
    if (!announcer_.Announced()) Arrived();
}

// Screen readers hear of the popup once, when it first stands in its slot;
// a notification's sound plays then too, unless the user is busy.
void frmPopup::Arrived() {
    BestEffort([&] { announcer_.Announce(*window_); });
    BestEffort([&] {
        if (!manners_ || !manners_->sound) return;
        if (SoundAllowed(desktop_.QueryUserNotificationState())) desktop_.PlaySoundAsync(*manners_->sound);
    });
}

void frmPopup::AutoCloseTick() {
    // The request is tested afresh: a host that made it untimed keeps the
    // popup open, and the timer keeps running.
    if (state_->request.Timed()) window_->Close();
}

void frmPopup::RestackTick() {
    if (!state_->IsSlidingIn()) BestEffort([&] { stacking_->ReOrderWindowPosition(true); });
}

void frmPopup::OnClick(Control control) {
    if (!window_) return;
    auto keep = shared_from_this();
    BestEffort([&] {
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
    if (!state_->IsSlidingIn()) BestEffort([&] { stacking_->ReOrderWindowPosition(false); });
    // A popup that closes before its slide-in ends no longer holds its
    // thread's sliding-in state: its siblings re-stack again.
    StopSlidingIn();
    BestEffort([&] { FillReasonAtClose(state_->ClosedBy); });
}

void frmPopup::OnDestroy() {
    StopSlidingIn();
    stacking_.reset();
    window_ = nullptr;
}

// --- the walk's sink ------------------------------------------------------------------

void frmPopup::EnumWindow(int32_t hWnd, int16_t& bStop) {
    if (stacking_) stacking_->EnumWindow(hWnd, bStop);
}

int32_t frmPopup::Identifier() { return window_ ? window_->Handle() : 0; }

}  // namespace nubelo
