#include "popup/frm_popup.h"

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

// A load step, tick or click step that fails is skipped; the next one runs.
// No exception reaches the toolkit from any handler.
template <class F>
void Step(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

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
    Step([&] { w.SetBackColor(kWhite); });
    Step([&] { desktop_.Sleep(kLoadPauseMs); });
    Step([&] { state_->EnumIndex = -1; });
    Step([&] { StartSlidingIn(); });
    Step([&] { w.SetLabelText(Control::Header, request.Header); });
    Step([&] { w.SetLabelText(Control::Body, request.Body); });
    Step([&] { PresetCloseReason(); });
    Step([&] { ApplyRequestedSize(); });
    // Listed while the title is still the design title: the popup never
    // counts itself. The tag goes on only after the placement.
    Step([&] { stacking_->ListOtherPopups(); });
    Step([&] { stacking_->PlaceNewPopup(); });
    Step([&] { w.SetTitle(IdentityTag(desktop_.Now())); });
    Step([&] { ApplyIcon(w, desktop_, *state_); });
    Step([&] { SetTransparency(request.TransparencyLevel); });
    Step([&] { w.BringToTop(); });
    Step([&] { w.SetControlVisible(Control::Ok, !request.Timed()); });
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
    PopupWindow& w = *window_;
    Step([&] { w.Show(); });
    const int32_t target = stacking_->TargetTop();
    bool finish = true;
    Step([&] {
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
    Step([&] { w.SetTop(stacking_->TargetTop()); });
    Step([&] { w.MakeTopmost(); });
    Step([&] { w.SetTimer(TimerId::Display, design::kDisplayPeriodMs, false); });
    Step([&] {
        if (state_->request.Timed()) w.SetTimer(TimerId::Close, closePeriodMs_, true);
    });
    Step([&] { w.SetTimer(TimerId::Move, design::kMovePeriodMs, true); });
}

void frmPopup::AutoCloseTick() {
    // The request is tested afresh: a host that made it untimed keeps the
    // popup open, and the timer keeps running.
    if (state_->request.Timed()) window_->Close();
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
    state_->ClosedBy = reason;
    window_->Close();
}

void frmPopup::OnPointerMove(Control control) {
    if (control == Control::Exit) Step([&] { desktop_.SetHandCursor(); });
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
    Step([&] { FillReasonAtClose(state_->ClosedBy); });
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
