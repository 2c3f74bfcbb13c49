#include "popup/frm_popup.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/best_effort.h"
#include "platform/popup_design.h"
#include "popup/close_reason.h"
#include "popup/face_layout.h"
#include "popup/icons.h"
#include "popup/identity_tag.h"
#include "popup/layout.h"
#include "popup/slide_in.h"
#include "popup/transparency.h"
#include "stacking/geometry.h"

namespace nubelo {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;  // red lowest: blue in the third byte
constexpr int kLoadPauseMs = 100;
// A requested size is never below the design size.
constexpr int32_t kMinimumHeight = static_cast<int32_t>(design::kHeight);
constexpr int32_t kMinimumWidth = static_cast<int32_t>(design::kWidth);
// A countdown that resumes after a hover has at least this long left.
constexpr uint64_t kResumeAtLeastMs = 2000;

constexpr const Control (&kButtons)[kButtonCount] = kButtonControls;
constexpr char16_t kOkCaption[] = u"OK";

}  // namespace

frmPopup::frmPopup(Desktop& desktop, ThreadStatePtr state, std::shared_ptr<PopupSource> source,
                   std::shared_ptr<PopupOutcome> outcome)
    : desktop_(desktop), state_(std::move(state)), source_(std::move(source)), outcome_(std::move(outcome)),
      closePeriodMs_(design::kClosePeriodMs) {}

frmPopup::~frmPopup() = default;

PopupWindow* frmPopup::Attach(Toolkit& toolkit) {
    window_ = toolkit.CreatePopupWindow(shared_from_this());
    if (!window_) return nullptr;
    toolkit_ = &toolkit;
    stacking_ = std::make_unique<PopupStacking>(desktop_, state_->column, *window_);
    stacking_->SetSink(std::static_pointer_cast<IEnumWindowsSink>(shared_from_this()));
    stacking_->SetRestackStart([this] { StartRestack(); });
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
    PopupRequest& request = Request();
    Step([&] { window_->SetBackColor(kWhite); });
    if (source_->Options().live) Step([&] { designIcon_ = window_->ControlPicture(Control::Icon); });
    // The pause reads ahead for the listing below, so that the listing need
    // not read again what cannot have changed meanwhile.
    Step([&] { stacking_->PauseReadingAhead(kLoadPauseMs); });
    Step([&] { stacking_->ResetEnumIndex(); });
    Step([&] { StartSlidingIn(); });
    if (source_->Options().fitContent) Step([&] { window_->SetFittedText(); });
    Step([&] { window_->SetLabelText(Control::Header, request.Header); });
    Step([&] { window_->SetLabelText(Control::Body, request.Body); });
    Step([&] { PresetCloseReason(); });
    Step([&] { ApplyRequestedSize(); });
    // Sized to its content before it is placed: the column sees its height.
    if (Fitted()) Step([&] { FitToContent(); });
    // A popup that replaces another takes its title and slot, which the
    // other has just given up: the column keeps its count and order.
    std::optional<TakenSlot> taken;
    Step([&] { taken = source_->TakeSlot(); });
    if (taken) {
        Step([&] { stacking_->TakeSlot(taken->rect); });
        Step([&] { window_->SetTitle(taken->title); });
    } else {
        // Listed while the title is still the design title: the popup never
        // counts itself. The tag goes on only after the placement.
        Step([&] { stacking_->ListOtherPopups(); });
        Step([&] { stacking_->PlaceNewPopup(); });
        Step([&] { window_->SetTitle(IdentityTag(desktop_.Now())); });
    }
    Step([&] { ApplyIconAndFile(); });
    Step([&] { SetTransparency(request.TransparencyLevel); });
    Step([&] { window_->BringToTop(); });
    Step([&] { window_->SetControlVisible(Control::Ok, !request.Timed() && source_->Options().buttons.empty()); });
    Step([&] { SetUpExtras(); });
    Step([&] { PublishAccessibleContent(); });
    Step([&] { ApplyTheme(true); });
}

void frmPopup::ApplyTheme(bool atLoad) {
    const std::optional<PopupManners>& manners = source_->Options().manners;
    if (!manners) return;
    const SystemColours system = desktop_.ReadSystemColours();
    const Theme shown = ShownTheme(manners->theme, system);
    if (atLoad && shown == Theme::Classic) return;
    ApplyThemeColours(*window_, ThemeColoursFor(shown, system));
}

void frmPopup::OnSystemColoursChanged() {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] { ApplyTheme(false); });
}

// The texts and buttons as they show now; the announcer tells screen
// readers of a change once the popup has been announced.
void frmPopup::PublishAccessibleContent() {
    const PopupRequest& request = Request();
    const std::vector<std::u16string>& captions = source_->Options().buttons;
    std::vector<AccessibleButton> buttons;
    for (size_t i = 0; i < captions.size() && i < std::size(kButtons); ++i)
        buttons.push_back({kButtons[i], captions[i]});
    announcer_.Publish(*window_, AccessibleContentFor(request.Header, request.Body, !request.Timed(), buttons,
                                                      source_->Options().fitContent));
}

void frmPopup::ApplyIconAndFile() {
    ApplyIcon(*window_, desktop_, *state_, Request().Icon);
    const std::u16string& file = source_->Options().iconFile;
    if (file.empty()) return;
    // The defensive reader gives nothing for a file that is no sound icon:
    // the Icon value's picture then stays.
    if (PictureRef picture = desktop_.LoadPicture(file)) window_->SetPicture(Control::Icon, picture);
}

// The buttons (in place of the OK image) and the bar, for a popup that asks
// for them; a Display popup has neither and is left exactly as designed.
void frmPopup::SetUpExtras() {
    const PopupOptions& options = source_->Options();
    if (Fitted() && OkPushButton()) Step([&] { window_->SetLabelText(Control::Ok, kOkCaption); });
    if (options.buttons.empty() && options.progress < 0 && !Fitted()) return;
    for (size_t i = 0; i < options.buttons.size() && i < std::size(kButtons); ++i)
        Step([&] { window_->SetLabelText(kButtons[i], options.buttons[i]); });
    if (options.progress >= 0) Step([&] { window_->SetProgressValue(options.progress); });
    Relayout();
}

void frmPopup::Relayout() {
    const PopupOptions& options = source_->Options();
    const bool progress = options.progress >= 0;
    laidOutBar_ = progress;
    if (Fitted()) return FitToContent();
    const int buttons = int(options.buttons.size());
    // A popup that never had a button or a bar keeps the plain layout.
    hasExtras_ = hasExtras_ || buttons > 0 || progress;
    if (hasExtras_) LayoutPopup(*window_, Request().Icon, buttons, progress);
    else LayoutPopup(*window_, Request().Icon);
}

void frmPopup::RefreshTexts() {
    if (!window_) return;
    Step([&] { window_->SetLabelText(Control::Header, Request().Header); });
    Step([&] { window_->SetLabelText(Control::Body, Request().Body); });
    if (Fitted()) Step([&] { FitToContent(); });  // the texts may need another height
    Step([&] { PublishAccessibleContent(); });
}

// --- the face fitted to its content ---------------------------------------------------

bool frmPopup::Fitted() {
    return source_->Options().fitContent && window_ && window_->TextMeasureOf(Control::Body);
}

// An untimed notification without buttons of its own closes with its OK push
// button, which stands in the row as one.
bool frmPopup::OkPushButton() { return source_->Options().buttons.empty() && !Request().Timed(); }

FaceLayout frmPopup::ComputeFace() {
    const PopupRequest& request = Request();
    const PopupOptions& options = source_->Options();
    FaceRequest face;
    face.width = baseWidth_;
    face.height = baseHeight_;
    const TwipsArea work = WorkAreaInTwips(desktop_.GetWorkArea(), TwipsPerPixel(desktop_));
    face.workWidth = work.width;
    face.workHeight = work.height;
    face.noIconColumn = request.Icon == kNoIconColumn;
    face.header = request.Header;
    face.body = request.Body;
    if (OkPushButton()) face.captions.push_back(kOkCaption);
    for (size_t i = 0; i < options.buttons.size() && i < kButtonCount; ++i) face.captions.push_back(options.buttons[i]);
    face.progress = options.progress >= 0;
    return LayoutFace(face, {window_->TextMeasureOf(Control::Header), window_->TextMeasureOf(Control::Body)});
}

// The window takes the face's size (keeping its lower edge once it stands in
// the column, whose next re-stack then places it), and each band its strip.
void frmPopup::FitToContent() {
    if (fitting_ || !window_) return;
    fitting_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{fitting_};
    const FaceLayout face = ComputeFace();
    const double halfPixel = desktop_.TwipsPerPixelX() / 2;
    Step([&] {
        if (std::abs(window_->Width() - face.width) >= halfPixel) window_->SetWidth(face.width);
    });
    Step([&] {
        const double before = window_->Height();
        if (std::abs(before - face.height) < halfPixel) return;
        window_->SetHeight(face.height);
        if (slidIn_) window_->SetTop(window_->Top() + before - window_->Height());
    });
    Step([&] {
        // The frame, the panel and the close image, which depend on the size
        // and the icon column alone.
        const FramedFor now{window_->Width(), window_->Height(), Request().Icon};
        if (framedFor_ && framedFor_->width == now.width && framedFor_->height == now.height &&
            framedFor_->icon == now.icon)
            return;
        framedFor_.reset();
        LayoutPopup(*window_, now.icon);
        framedFor_ = now;
    });
    Step([&] { window_->SetControlRect(Control::Header, face.header); });
    Step([&] { window_->SetControlRect(Control::Body, face.body); });
    const bool progress = source_->Options().progress >= 0;
    Step([&] {
        if (progress) window_->SetControlRect(Control::Progress, face.progress);
        window_->SetControlVisible(Control::Progress, progress);
    });
    const bool ok = OkPushButton();
    const size_t buttons = ok ? 0 : std::min(source_->Options().buttons.size(), kButtonCount);
    for (size_t i = 0; i < kButtonCount; ++i) {
        Step([&] {
            if (i < buttons) window_->SetControlRect(kButtons[i], face.buttons[i]);
            window_->SetControlVisible(kButtons[i], i < buttons);
        });
    }
    if (ok) Step([&] { window_->SetControlRect(Control::Ok, face.buttons[0]); });
}

void frmPopup::RefreshIcon() {
    if (!window_) return;
    // An Icon value without a picture of its own shows the design's again.
    Step([&] { window_->SetPicture(Control::Icon, designIcon_); });
    Step([&] { ApplyIconAndFile(); });
    Step([&] { Relayout(); });  // the icon column may come or go (99)
}

void frmPopup::RefreshProgress() {
    if (!window_) return;
    const int32_t progress = source_->Options().progress;
    if (progress >= 0) Step([&] { window_->SetProgressValue(progress); });
    // A new value of a bar that stays is drawn where the bar is; only a bar
    // that comes or goes moves the other controls.
    if ((progress >= 0) != laidOutBar_) Step([&] { Relayout(); });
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
    const PopupRequest& request = Request();
    outcome_->Preset(request.Timed());
    if (request.Timed()) {
        // In 64 bits: every positive number of seconds gives its period.
        closePeriodMs_ = static_cast<uint64_t>(request.DisplayTimeSeconds) * 1000u;
        Step([&] { window_->SetTimer(TimerId::Close, closePeriodMs_, false); });
    } else {
        Step([&] { window_->SetLabelColor(Control::Body, kBlue); });
    }
}

void frmPopup::ApplyRequestedSize() {
    PopupRequest& request = Request();
    // A raised value stays in the request: later popups of the thread get the
    // minimum too until the host sets the property again. A value beyond the
    // work area stays in the request as set, and the window takes the work
    // area's length: no setting makes a popup larger than the screen, or its
    // slide-in longer than one of the work area's height.
    Step([&] {
        if (request.PopupHeight == 0) return;
        if (request.PopupHeight < kMinimumHeight) request.PopupHeight = kMinimumHeight;
        baseHeight_ = WithinWorkArea(request.PopupHeight, kMinimumHeight, &TwipsArea::height);
        window_->SetHeight(baseHeight_);
    });
    Step([&] {
        if (request.PopupWidth == 0) return;
        if (request.PopupWidth < kMinimumWidth) request.PopupWidth = kMinimumWidth;
        baseWidth_ = WithinWorkArea(request.PopupWidth, kMinimumWidth, &TwipsArea::width);
        window_->SetWidth(baseWidth_);
    });
}

// Every length from the minimum to the work area's is shown as asked; the
// work area is read only for a longer one. A work area that cannot be read,
// or one smaller than the minimum, leaves the minimum.
double frmPopup::WithinWorkArea(int32_t twips, int32_t minimum, int32_t TwipsArea::*length) {
    if (twips <= minimum) return twips;
    const int32_t work = WorkAreaInTwips(desktop_.GetWorkArea(), TwipsPerPixel(desktop_)).*length;
    if (work <= 0) return twips;
    return std::min(twips, std::max(work, minimum));
}

void frmPopup::SetTransparency(int16_t intTransparency) {
    if (window_) nubelo::SetTransparency(*window_, intTransparency);
}

void frmPopup::OnResize() {
    if (window_) Relayout();
}

// --- the life on screen --------------------------------------------------------------

void frmPopup::OnTimer(TimerId timer) {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] {
        switch (timer) {
        case TimerId::Display: SlideInStep(); break;
        case TimerId::Close: AutoCloseTick(); break;
        case TimerId::Move: PeriodicTick(); break;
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
    // The pointer's place as the popup first settles: a pointer that rests
    // where the popup arrived has not come to it.
    if (!slidIn_) Step([&] { restingAt_ = window_->PointerPosition(); });
    StopSlidingIn();
    slideSteps_ = 0;  // a slide that the make-room step starts again counts afresh
    Step([&] { window_->SetTop(stacking_->TargetTop()); });
    Step([&] { window_->MakeTopmost(); });
    Step([&] { window_->SetTimer(TimerId::Display, design::kDisplayPeriodMs, false); });
    Step([&] {
        if (!Request().Timed()) return;
        if (PausesOnHover() && (paused_ || Hovered())) {
            // Under the pointer the countdown waits; the whole of it is left.
            if (!paused_) remainingMs_ = closePeriodMs_;
            paused_ = true;
            return;
        }
        StartCountdown(closePeriodMs_);
    });
    Step([&] { StartRestack(); });
    if (!slidIn_) {
        slidIn_ = true;
        Arrived();
        Step([&] { outcome_->SlidIn(); });
    }
}

// Screen readers hear of the popup once, when it first stands in its slot;
// a notification's sound plays then too, unless the user is busy.
void frmPopup::Arrived() {
    Step([&] { announcer_.Announce(*window_); });
    Step([&] {
        const std::optional<PopupManners>& manners = source_->Options().manners;
        if (!manners || !manners->sound) return;
        if (SoundAllowed(desktop_.QueryUserNotificationState())) desktop_.PlaySoundAsync(*manners->sound);
    });
}

void frmPopup::StartCountdown(uint64_t periodMs) {
    window_->SetTimer(TimerId::Close, periodMs, true);
    closeDueMs_ = desktop_.MonotonicMs() + periodMs;
}

bool frmPopup::PausesOnHover() { return source_->Options().pauseOnHover && Request().Timed(); }

// The pointer holds the popup only once it has come to it: the window
// system also reports a pointer move when a window slides or re-stacks
// under a pointer that stays where it is, so a move counts only at another
// place than where the pointer stood when the popup settled, or when it
// last left the popup.
void frmPopup::NotePointerMove() {
    if (!window_ || !slidIn_) return;
    if (window_->PointerPosition() != restingAt_) pointerCame_ = true;
}

bool frmPopup::Hovered() { return pointerCame_ && window_->PointerOver(); }

// While the pointer rests on the popup its countdown stands still; when the
// pointer leaves, the countdown goes on with what was left, at least 2 s.
void frmPopup::CheckHover() {
    if (!window_ || !slidIn_ || !PausesOnHover()) return;
    // One reading of the pointer a period.
    const PopupWindow::PointerReading pointer = window_->ReadPointer();
    if (!pointer.over) {
        // Away from the popup: it must come again to hold it.
        pointerCame_ = false;
        restingAt_ = pointer.position;
    }
    const bool over = pointerCame_ && pointer.over;
    if (over == paused_) return;
    const uint64_t now = desktop_.MonotonicMs();
    if (over) {
        remainingMs_ = closeDueMs_ > now ? closeDueMs_ - now : 0;
        window_->SetTimer(TimerId::Close, closePeriodMs_, false);
        paused_ = true;
    } else {
        paused_ = false;
        StartCountdown(std::max(remainingMs_, kResumeAtLeastMs));
    }
}

void frmPopup::AutoCloseTick() {
    // The request is tested afresh: a host that made it untimed keeps the
    // popup open, and the timer keeps running.
    if (!Request().Timed()) return;
    outcome_->TimeUp();
    Step([&] { window_->Close(); });
}

void frmPopup::RestackTick() {
    if (!state_->IsSlidingIn()) Step([&] { stacking_->ReOrderWindowPosition(true); });
}

void frmPopup::OnThreadTick() {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] { PeriodicTick(); });
}

void frmPopup::PeriodicTick() {
    CheckHover();  // also when the pointer left unheard
    RestackTick();
}

void frmPopup::StartRestack() {
    if (!window_ || state_->ticks.Joined(this)) return;
    const bool joined = toolkit_ && state_->ticks.Join(*toolkit_, weak_from_this(), ThreadTicks::Turn::Column);
    if (!joined) window_->SetTimer(TimerId::Move, design::kMovePeriodMs, true);
}

void frmPopup::OnClick(Control control) {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] {
        switch (control) {
        case Control::Ok: CloseWith(kOkClick); break;
        case Control::Exit: CloseWith(kExit); break;
        case Control::Button1: ClickButton(1); break;
        case Control::Button2: ClickButton(2); break;
        case Control::Button3: ClickButton(3); break;
        default: DLLClickEvent(); break;
        }
    });
}

void frmPopup::GiveUpSlot() {
    if (!window_) return;
    auto keep = shared_from_this();
    Step([&] { window_->SetTitle(design::kTitle); });
    Step([&] { window_->Hide(); });
    // Closed from its own message loop, after the letter has been answered.
    Step([&] { desktop_.PostClose(window_->Handle()); });
}

void frmPopup::DLLClickEvent() {
    if (!window_) return;
    const ClickRule rule = RuleForClick(Control::Panel, Request().Timed());
    if (rule.closes) CloseWith(rule.reason);
}

// A button's number decides the close; its host hears of the click first.
void frmPopup::ClickButton(int32_t index) {
    if (size_t(index) > source_->Options().buttons.size()) return DLLClickEvent();
    outcome_->Chosen(ButtonResult(index));
    BestEffort([&] { outcome_->ButtonClicked(index); });
    if (window_) window_->Close();
}

void frmPopup::CloseWith(std::u16string_view reason) {
    if (!window_) return;
    outcome_->Chosen(reason);
    if (window_) window_->Close();
}

void frmPopup::OnPointerMove(Control control) {
    if (control == Control::Exit) BestEffort([&] { desktop_.SetHandCursor(); });
    BestEffort([&] {
        NotePointerMove();
        CheckHover();
    });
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
    BestEffort([&] { outcome_->Closing(); });
}

// The stacking is not freed here: a step of this popup may be using it right
// now (the window can be destroyed from inside the load's walk, say). It
// goes with the popup; once the window is gone, no step starts any more.
void frmPopup::OnDestroy() {
    StopSlidingIn();
    BestEffort([&] { state_->ticks.Leave(this); });
    window_ = nullptr;
    BestEffort([&] { outcome_->Gone(); });
}

// --- the walk's sink ------------------------------------------------------------------

void frmPopup::EnumWindow(int32_t hWnd, int16_t& bStop) {
    if (window_) stacking_->EnumWindow(hWnd, bStop);
}

int32_t frmPopup::Identifier() { return window_ ? window_->Handle() : 0; }

}  // namespace nubelo
