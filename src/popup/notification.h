// A notification: one popup with a request of its own, its own result and its
// own listener, shown on the calling thread's message loop. It is the engine
// behind the Notification class; its popup is an ordinary member of the
// shared column, built by the same frmPopup as a Display popup.
//
// Lifetime: the host's object holds the notification through a shared_ptr;
// while it is queued or shown, the thread's queue or its popup window holds
// it too, so a notification whose host let go still lives out its life and
// still tells its listener that it closed.
//
// Every call is made on the thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "popup/close_reason.h"
#include "popup/popup_request.h"
#include "popup/thread_state.h"

namespace nubelo {

enum class NotificationState { New, Queued, Shown, Closed };
// "new", "queued", "shown", "closed"
std::u16string_view StateText(NotificationState state);

// The results a notification can close with are those of close_reason.h:
// "OKCLICK", "EXIT", "CLICK", "AUTOCLOSE", kEvicted, kClosedByHost,
// kReplaced and ButtonResult(1 to 3).

inline constexpr int kMaxButtons = int(kButtonCount);
inline constexpr int32_t kNoProgress = -1;

// The settings, with their initial values: the popup's request (Icon,
// Header, Body, DisplayTimeSeconds, PopupWidth, PopupHeight and
// TransparencyLevel; a notification is never modal) and what only a
// notification has.
struct NotificationSettings : PopupRequest {
    std::u16string IconFile;
    bool PauseOnHover = true;
    bool WaitForRoom = false;
    int32_t Progress = kNoProgress;  // -1: no bar; 0..100 otherwise
    std::vector<std::u16string> Buttons;  // at most kMaxButtons captions
    int32_t Priority = 0;  // 0 normal, 1 high; any other value acts as 0
    std::u16string Sound;  // "" silent; a system sound alias or a .wav file's path
    int32_t Theme = 0;     // 0 classic, 1 system; any other value acts as 0
    // "" untagged. A notification shown with a tag takes the place of the
    // one that has it, standing or queued, in any process of the desktop.
    std::u16string Tag;
};

// What the notification tells its host, on its own thread. OnClosed comes
// once, as the last call; nothing comes after it.
class NotificationListener {
public:
    virtual ~NotificationListener() = default;
    virtual void OnShown() = 0;                       // once it has slid in
    virtual void OnButtonClicked(int32_t index) = 0;  // 1 to 3
    virtual void OnClosed(const std::u16string& result) = 0;
};

class Notification : public std::enable_shared_from_this<Notification> {
public:
    // The desktop and the toolkit outlive the notification (they are the
    // thread's); state is the calling thread's.
    static std::shared_ptr<Notification> Create(Desktop& desktop, Toolkit& toolkit,
                                                ThreadStatePtr state);
    virtual ~Notification() = default;

    virtual const NotificationSettings& Settings() const = 0;

    // Setters. Header, Body, Icon, IconFile and Progress redraw a shown
    // notification in place (same window, title and slot); the others take
    // effect at Show. SetProgress clamps into -1..100.
    virtual void SetIcon(int16_t icon) = 0;
    virtual void SetIconFile(std::u16string path) = 0;
    virtual void SetHeader(std::u16string text) = 0;
    virtual void SetBody(std::u16string text) = 0;
    virtual void SetProgress(int32_t percent) = 0;
    virtual void SetDisplayTimeSeconds(int32_t seconds) = 0;
    virtual void SetPopupWidth(int32_t twips) = 0;
    virtual void SetPopupHeight(int32_t twips) = 0;
    virtual void SetTransparencyLevel(int16_t level) = 0;
    virtual void SetPauseOnHover(bool pause) = 0;
    virtual void SetWaitForRoom(bool wait) = 0;
    virtual void SetPriority(int32_t priority) = 0;
    virtual void SetSound(std::u16string sound) = 0;
    virtual void SetTheme(int32_t theme) = 0;
    // Takes effect at Show. The caller refuses a tag that CheckTag refuses.
    virtual void SetTag(std::u16string tag) = 0;

    enum class AddButtonError { None, EmptyCaption, TooMany, NotNew };
    // Adds a button; *index gets its number (1 to 3) on success. Nothing is
    // added on an error.
    virtual AddButtonError AddButton(const std::u16string& caption, int32_t* index) = 0;

    enum class ShowError {
        None,
        AlreadyWaiting,    // queued, waiting for room or for the user
        AlreadyShown,
        Closed,            // a closed notification never shows again
        NoTimerLeft,       // it had to wait, and no thread timer could be made
        WindowNotCreated,
        WindowNotShown,
        OutOfMemory,
    };
    // A tagged notification first takes the place of every other with its
    // tag, in any process: one that stands hands over its title and slot,
    // and this one shows there without a slide, whatever the column holds;
    // one that is queued ends. Both end "REPLACED".
    // Shows it, or queues it: WaitForRoom with four or more standing, or a
    // notification that may not show now (ShowsNow: a normal priority while
    // the shell says the user is busy, presenting or in quiet time).
    // An error when it is not new or its window cannot be made; a popup
    // already on screen is not disturbed.
    virtual ShowError Show() = 0;
    // Closes it with "CLOSED" and returns once it is gone; a queued one ends
    // without showing. Does nothing on a new or closed notification.
    virtual void Close() = 0;
    // Runs the thread's message loop until the notification has closed, or
    // until timeoutMs have passed (negative: no limit). True when closed.
    // Returns at once on a notification that was never shown.
    virtual bool Wait(int64_t timeoutMs) = 0;

    virtual NotificationState State() const = 0;
    // "" until closed, then the result; never overwritten.
    virtual const std::u16string& Result() const = 0;

    // The listener is held until OnClosed has been delivered.
    virtual void SetListener(std::shared_ptr<NotificationListener> listener) = 0;
};

}  // namespace nubelo
