#include "popup/notification.h"

#include <algorithm>
#include <exception>

#include "core/best_effort.h"
#include "popup/frm_popup.h"
#include "popup/manners.h"
#include "popup/notification_queue.h"
#include "popup/outcome_journal.h"
#include "popup/popup_client.h"
#include "popup/tag_mail.h"
#include "stacking/roster.h"
#include "stacking/window_walk.h"

namespace nubelo {

std::u16string_view StateText(NotificationState state) {
    switch (state) {
    case NotificationState::New: return u"new";
    case NotificationState::Queued: return u"queued";
    case NotificationState::Shown: return u"shown";
    case NotificationState::Closed: return u"closed";
    }
    return u"";
}

namespace {

// One notification: its own request for its popup, its own result, and its
// listener. Its popup reads it as the source and reports to it as the
// outcome; while the popup lives (or the queue holds it) they keep it alive.
class NotificationEngine final : public Notification,
                                 public PopupSource,
                                 public PopupOutcome,
                                 public WaitingForRoom {
public:
    NotificationEngine(Desktop& desktop, Toolkit& toolkit, ThreadStatePtr state)
        : desktop_(desktop), toolkit_(toolkit), state_(std::move(state)) {}

    const NotificationSettings& Settings() const override { return settings_; }

    void SetIcon(int16_t icon) override {
        settings_.Icon = icon;
        Live([&](frmPopup& p) {
            request_.Icon = icon;
            p.RefreshIcon();
        });
    }
    void SetIconFile(std::u16string path) override {
        settings_.IconFile = std::move(path);
        Live([&](frmPopup& p) {
            options_.iconFile = settings_.IconFile;
            p.RefreshIcon();
        });
    }
    void SetHeader(std::u16string text) override {
        settings_.Header = std::move(text);
        Live([&](frmPopup& p) {
            request_.Header = settings_.Header;
            p.RefreshTexts();
        });
    }
    void SetBody(std::u16string text) override {
        settings_.Body = std::move(text);
        Live([&](frmPopup& p) {
            request_.Body = settings_.Body;
            p.RefreshTexts();
        });
    }
    void SetProgress(int32_t percent) override {
        settings_.Progress = std::clamp<int32_t>(percent, kNoProgress, 100);
        Live([&](frmPopup& p) {
            options_.progress = settings_.Progress;
            p.RefreshProgress();
        });
    }
    void SetDisplayTimeSeconds(int32_t seconds) override { settings_.DisplayTimeSeconds = seconds; }
    void SetPopupWidth(int32_t twips) override { settings_.PopupWidth = twips; }
    void SetPopupHeight(int32_t twips) override { settings_.PopupHeight = twips; }
    void SetTransparencyLevel(int16_t level) override { settings_.TransparencyLevel = level; }
    void SetPauseOnHover(bool pause) override { settings_.PauseOnHover = pause; }
    void SetWaitForRoom(bool wait) override { settings_.WaitForRoom = wait; }
    // Read back as the value they act as, as Progress is.
    void SetPriority(int32_t priority) override { settings_.Priority = int32_t(PriorityFrom(priority)); }
    void SetSound(std::u16string sound) override { settings_.Sound = std::move(sound); }
    void SetTheme(int32_t theme) override { settings_.Theme = int32_t(ThemeFrom(theme)); }
    void SetTag(std::u16string tag) override { settings_.Tag = std::move(tag); }

    AddButtonError AddButton(const std::u16string& caption, int32_t* index) override {
        if (state_now_ != NotificationState::New) return AddButtonError::NotNew;
        if (caption.empty()) return AddButtonError::EmptyCaption;
        if (settings_.Buttons.size() >= size_t(kMaxButtons)) return AddButtonError::TooMany;
        settings_.Buttons.push_back(caption);
        if (index) *index = int32_t(settings_.Buttons.size());
        return AddButtonError::None;
    }

    ShowError Show() override {
        switch (state_now_) {
        case NotificationState::Queued: return ShowError::AlreadyWaiting;
        case NotificationState::Shown: return ShowError::AlreadyShown;
        case NotificationState::Closed: return ShowError::Closed;
        case NotificationState::New: break;
        }
        try {
            // One Show of a tag at a time on the whole desktop, from finding
            // the notification that holds it to standing in its place.
            std::unique_ptr<DesktopLock> lock;
            if (!settings_.Tag.empty() && ClaimTag(lock)) return Load();
            // A failing or missing query counts as a user who takes notifications.
            UserNotificationState heard = UserNotificationState::AcceptsNotifications;
            const bool userBusy = !ShowsNow(Urgency(), [&] { return heard = desktop_.QueryUserNotificationState(); });
            if (settings_.WaitForRoom || userBusy) {
                NotificationQueue& queue = state_->waiting.Of(desktop_, toolkit_, state_->ticks, state_->column);
                if (userBusy || queue.MustWait()) {
                    if (!queue.Push(Self<WaitingForRoom>())) return ShowError::NoTimerLeft;
                    if (userBusy) queue.HeardUser(heard);
                    state_now_ = NotificationState::Queued;
                    return ShowError::None;
                }
            }
            return Load();
        } catch (const std::exception&) {
            return ShowError::OutOfMemory;
        }
    }

    void Close() override {
        auto keep = shared_from_this();
        if (state_now_ == NotificationState::Queued) {
            state_->waiting.Remove(this);
            result_ = kClosedByHost;
            End();
            return;
        }
        if (state_now_ != NotificationState::Shown) return;
        if (chosen_.empty()) chosen_ = kClosedByHost;
        std::shared_ptr<frmPopup> popup = popup_.lock();
        if (popup && popup->Window()) BestEffort([&] { popup->Window()->Close(); });
        // A window that went without telling (or never existed) ends here.
        if (state_now_ != NotificationState::Closed) {
            result_ = chosen_;
            End();
        }
    }

    bool Wait(int64_t timeoutMs) override {
        if (state_now_ == NotificationState::New) return false;
        auto keep = shared_from_this();
        return toolkit_.RunUntil([this] { return state_now_ == NotificationState::Closed; }, timeoutMs);
    }

    NotificationState State() const override { return state_now_; }
    const std::u16string& Result() const override {
        static const std::u16string none;
        return state_now_ == NotificationState::Closed ? result_ : none;
    }

    void SetListener(std::shared_ptr<NotificationListener> listener) override {
        if (state_now_ == NotificationState::Closed) return;  // it has heard its last
        listener_ = std::move(listener);
    }

    // --- PopupSource ---------------------------------------------------------
    PopupRequest& Request() override { return request_; }
    std::optional<TakenSlot> TakeSlot() override;
    const PopupOptions& Options() override { return options_; }

    // --- PopupOutcome --------------------------------------------------------
    void Preset(bool) override {}
    // The first decision stands: a host that closes from inside a button's
    // event still gets that button's result.
    void Chosen(std::u16string_view reason) override {
        if (chosen_.empty()) chosen_ = reason;
    }
    void TimeUp() override { Chosen(kAutoClose); }
    // Nothing of its own asked for the close: it came from outside.
    // The journal hears of it before the window goes, so a process that sees
    // the window gone finds the entry (unless another writer holds the lock).
    void Closing() override {
        result_ = chosen_.empty() ? std::u16string(kEvicted) : chosen_;
        Record(kJournalWaitWhileShownMs);
    }
    void SlidIn() override {
        if (auto l = listener_) l->OnShown();
    }
    void ButtonClicked(int32_t index) override {
        if (auto l = listener_) l->OnButtonClicked(index);
    }
    void Gone() override {
        if (state_now_ == NotificationState::Closed) return;
        if (result_.empty()) result_ = chosen_.empty() ? std::u16string(kEvicted) : chosen_;
        End();
    }

    // --- WaitingForRoom ------------------------------------------------------
    bool WaitsForRoom() const override { return settings_.WaitForRoom; }
    Priority Urgency() const override { return PriorityFrom(settings_.Priority); }
    void EnterColumn() override {
        if (state_now_ != NotificationState::Queued) return;
        state_now_ = NotificationState::New;
        bool loaded = false;
        BestEffort([&] { loaded = Load() == ShowError::None; });
        if (loaded) return;
        // No window can be made for it now: the system ended it.
        result_ = kEvicted;
        End();
    }

private:
    template <class T>
    std::shared_ptr<T> Self() {
        return std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
    }

    // A setting that a shown popup takes at once.
    template <class F>
    void Live(F&& update) {
        if (state_now_ != NotificationState::Shown) return;
        std::shared_ptr<frmPopup> popup = popup_.lock();
        if (popup && popup->Window()) BestEffort([&] { update(*popup); });
    }

    ShowError Load() {
        request_ = settings_;
        options_.buttons = settings_.Buttons;
        options_.progress = settings_.Progress;
        options_.pauseOnHover = settings_.PauseOnHover;
        options_.iconFile = settings_.IconFile;
        options_.manners = PopupManners{ThemeFrom(settings_.Theme), SoundFor(settings_.Sound)};
        options_.live = true;
        options_.fitContent = true;

        auto popup = std::make_shared<frmPopup>(desktop_, state_, Self<PopupSource>(), Self<PopupOutcome>());
        PopupWindow* window = popup->Attach(toolkit_);
        if (!window) return ShowError::WindowNotCreated;
        popup_ = popup;
        state_now_ = NotificationState::Shown;
        shown_ = NoteShown(desktop_);
        if (!toolkit_.Show(*window, false)) {
            if (state_now_ == NotificationState::Shown) {
                state_now_ = NotificationState::New;
                popup_.reset();
                shown_.reset();
            }
            return ShowError::WindowNotShown;
        }
        // As with Display, a size below the minimum reads back raised.
        settings_.PopupHeight = request_.PopupHeight;
        settings_.PopupWidth = request_.PopupWidth;
        return ShowError::None;
    }

    bool ClaimTag(std::unique_ptr<DesktopLock>& lock);
    int32_t Answer(const uint8_t* data, size_t size);
    bool GiveUpPlace();
    void Apply(const TagLetter& update);
    void TellWatchers();

    // Closed, once: the listener hears it last and is let go.
    void End() {
        if (state_now_ == NotificationState::Closed) return;
        auto keep = shared_from_this();
        Record(kJournalLockWaitMs - kJournalWaitWhileShownMs);
        state_now_ = NotificationState::Closed;
        // The watchers hear the outcome before the mailbox goes: one that sees
        // it gone knows that it has heard all there was.
        BestEffort([&] { TellWatchers(); });
        mailbox_.reset();
        std::shared_ptr<NotificationListener> listener = std::move(listener_);
        listener_.reset();
        if (listener) BestEffort([&] { listener->OnClosed(result_); });
    }

    // Its entry in the journal of outcomes, once: tried as its window
    // closes, and, when the lock was busy then, once more after it has gone.
    void Record(uint64_t lockWaitMs) {
        if (recorded_) return;
        BestEffort([&] {
            if (!entry_) entry_ = OutcomeEntry(desktop_, {tag_, settings_.Header, settings_.Body,
                                                          result_, shown_});
        });
        if (entry_ && RecordOutcome(desktop_, *entry_, lockWaitMs) == JournalWrite::LockTimedOut &&
            lockWaitMs < kJournalLockWaitMs)
            return;
        recorded_ = true;
        entry_.reset();
    }

    Desktop& desktop_;
    Toolkit& toolkit_;
    ThreadStatePtr state_;
    NotificationSettings settings_;
    PopupRequest request_;
    PopupOptions options_;
    NotificationState state_now_ = NotificationState::New;
    std::u16string chosen_;  // what decided the close, before it happens
    std::u16string result_;
    std::weak_ptr<frmPopup> popup_;
    std::shared_ptr<NotificationListener> listener_;
    std::optional<ShownMoment> shown_;
    std::optional<JournalEntry> entry_;  // made at the close, until written
    bool recorded_ = false;

    // A tagged notification, from its Show on: the tag it showed with, its
    // mailbox, the mailbox of the one whose slot it takes at load, and the
    // mailboxes that wait for its outcome.
    std::u16string tag_;
    std::unique_ptr<Mailbox> mailbox_;
    std::optional<WindowHandle> toReplace_;
    bool gaveUp_ = false;  // it has handed its place to another
    std::vector<WindowHandle> watchers_;
};

// Under the tag's lock: every other holder of the tag gives it up, the
// first that stands at load (its slot is taken then) and the rest now; then
// this one opens its own mailbox. True when one stands, whose slot it takes.
bool NotificationEngine::ClaimTag(std::unique_ptr<DesktopLock>& lock) {
    tag_ = settings_.Tag;
    const std::u16string key = MailboxKey(tag_);
    // A lock that a hung Show of the tag holds does not hold this one up
    // for longer than a letter's wait.
    BestEffort([&] { lock = desktop_.LockDesktopWide(key, kLetterWaitMs); });
    TagLetter yield;
    yield.kind = LetterKind::Yield;
    yield.tag = tag_;
    for (const TagOwner& owner : FindTagOwners(desktop_, tag_)) {
        if (owner.state == kReplyStanding && !toReplace_) {
            toReplace_ = owner.mailbox;
            continue;
        }
        int32_t reply = kReplyNotMine;
        SendTagLetter(desktop_, owner.mailbox, yield, reply);
    }
    std::weak_ptr<NotificationEngine> weak = std::static_pointer_cast<NotificationEngine>(shared_from_this());
    BestEffort([&] {
        mailbox_ = toolkit_.OpenMailbox(key, [weak](const uint8_t* data, size_t size) -> int32_t {
            const std::shared_ptr<NotificationEngine> self = weak.lock();
            int32_t reply = kReplyNotMine;
            if (self) BestEffort([&] { reply = self->Answer(data, size); });
            return reply;
        });
    });
    return toReplace_.has_value();
}

// The standing one hands over its title and slot; without them (it went
// meanwhile, or its title is no identity tag) this popup places itself.
std::optional<TakenSlot> NotificationEngine::TakeSlot() {
    if (!toReplace_) return std::nullopt;
    const WindowHandle mailbox = *toReplace_;
    toReplace_.reset();
    TagLetter letter;
    letter.tag = tag_;
    letter.kind = LetterKind::Window;
    int32_t window = 0;
    std::optional<TakenSlot> slot;
    if (SendTagLetter(desktop_, mailbox, letter, window) == LetterSent::Answered && window != 0) {
        TakenSlot found{GetWindowTitle(desktop_, window), desktop_.GetWindowRect(window)};
        if (IsIdentityTag(found.title)) slot = std::move(found);
    }
    letter.kind = LetterKind::Yield;
    int32_t done = kReplyNotMine;
    SendTagLetter(desktop_, mailbox, letter, done);
    return done == kReplyDone ? slot : std::nullopt;
}

int32_t NotificationEngine::Answer(const uint8_t* data, size_t size) {
    const std::optional<TagLetter> letter = DecodeLetter(data, size);
    if (!letter || gaveUp_ || tag_.empty() || !SameTag(letter->tag, tag_)) return kReplyNotMine;
    const bool queued = state_now_ == NotificationState::Queued;
    if (!queued && state_now_ != NotificationState::Shown) return kReplyNotMine;
    auto keep = shared_from_this();
    switch (letter->kind) {
    case LetterKind::Query: return queued ? kReplyQueued : kReplyStanding;
    case LetterKind::Window: {
        const std::shared_ptr<frmPopup> popup = popup_.lock();
        return popup && popup->Window() ? popup->Window()->Handle() : 0;
    }
    case LetterKind::Yield: return GiveUpPlace() ? kReplyDone : kReplyNotMine;
    case LetterKind::Update: Apply(*letter); return kReplyDone;
    case LetterKind::Close: Close(); return kReplyDone;
    case LetterKind::Watch:
        if (letter->watcher == 0) return kReplyNotMine;
        watchers_.push_back(letter->watcher);
        return kReplyDone;
    case LetterKind::Outcome: break;
    }
    return kReplyNotMine;
}

bool NotificationEngine::GiveUpPlace() {
    if (state_now_ == NotificationState::Queued) {
        gaveUp_ = true;
        state_->waiting.Remove(this);
        result_ = kReplaced;
        End();
        return true;
    }
    // A close already decided stands.
    if (!chosen_.empty()) return false;
    gaveUp_ = true;
    chosen_ = kReplaced;
    const std::shared_ptr<frmPopup> popup = popup_.lock();
    if (popup && popup->Window()) popup->GiveUpSlot();
    return true;
}

// Through the setters, as the host's own puts: a shown popup redraws in
// place and tells screen readers, and the host's object reads them back.
void NotificationEngine::Apply(const TagLetter& update) {
    if (update.fields & kUpdateHeader) SetHeader(update.header);
    if (update.fields & kUpdateBody) SetBody(update.body);
    if (update.fields & kUpdateIcon) SetIcon(update.icon);
    if (update.fields & kUpdateIconFile) SetIconFile(update.iconFile);
    if (update.fields & kUpdateProgress) SetProgress(update.progress);
}

void NotificationEngine::TellWatchers() {
    std::vector<WindowHandle> watchers = std::move(watchers_);
    watchers_.clear();
    if (watchers.empty()) return;
    TagLetter outcome;
    outcome.kind = LetterKind::Outcome;
    outcome.tag = tag_;
    outcome.result = result_;
    const std::vector<uint8_t> bytes = EncodeLetter(outcome);
    for (WindowHandle watcher : watchers) {
        int32_t reply = 0;
        BestEffort([&] { desktop_.SendLetter(watcher, bytes, kOutcomeWaitMs, reply); });
    }
}

}  // namespace

std::shared_ptr<Notification> Notification::Create(Desktop& desktop, Toolkit& toolkit, ThreadStatePtr state) {
    return std::make_shared<NotificationEngine>(desktop, toolkit, std::move(state));
}

}  // namespace nubelo
