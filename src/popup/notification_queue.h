// The notifications of one thread that wait for room in the column, or for
// the user to be free (a normal notification while the user presents or
// plays full screen). While any waits, a thread timer (owned by no top-level
// window, so no walk sees it) counts the popups standing, with the cheap look
// of the periodic re-stack, and, now and then, asks the shell again; whenever the one that waited longest may show, it
// loads, and its tag is taken then.
#pragma once

#include <deque>
#include <memory>

#include "platform/desktop.h"
#include "popup/manners.h"
#include "stacking/column_lists.h"

namespace nubelo {

class WaitingForRoom {
public:
    virtual ~WaitingForRoom() = default;
    // Its turn has come: it leaves the queue and loads.
    virtual void EnterColumn() = 0;
    // What it waits for: room in the column (WaitForRoom), and, by its
    // priority, the user to be free (ShowsNow).
    virtual bool WaitsForRoom() const = 0;
    virtual Priority Urgency() const = 0;
};

class NotificationQueue {
public:
    // How often a waiting queue looks at the column.
    static constexpr uint64_t kCheckPeriodMs = 100;

    NotificationQueue(Desktop& desktop, Toolkit& toolkit) : desktop_(desktop), toolkit_(toolkit) {}

    // Whether a notification shown now must wait: the column is full, or
    // others of this thread wait already (they come out in Show order).
    bool MustWait();
    // Queues it at the end; the queue holds it until its turn or Remove.
    // False when the thread timer cannot be made (nothing is queued).
    bool Push(std::shared_ptr<WaitingForRoom> waiting);
    void Remove(const WaitingForRoom* waiting);
    bool Empty() const { return waiting_.empty(); }
    // The shell has just answered state: the queue asks again only a poll
    // period later.
    void HeardUser(UserNotificationState state);

private:
    void Tick();
    // The popups standing in the column, through a cheap look where one can
    // vouch for the count.
    int32_t StandingPopups();
    // What the shell says of the user, asked at most once a poll period.
    UserNotificationState UserState();

    Desktop& desktop_;
    Toolkit& toolkit_;
    std::deque<std::shared_ptr<WaitingForRoom>> waiting_;
    std::unique_ptr<ThreadTimer> timer_;
    // The queue's own listing of the column, which only it reads: the
    // thread's popups keep theirs as their re-stacks left them.
    ColumnLists column_;
    bool userKnown_ = false;
    UserNotificationState userState_ = UserNotificationState::AcceptsNotifications;
    uint64_t userAskedMs_ = 0;
};

// A thread's queue, made at the first of its notifications that has to wait.
class ThreadNotificationQueue {
public:
    NotificationQueue& Of(Desktop& desktop, Toolkit& toolkit);
    // Takes it out of the queue, if there is one.
    void Remove(const WaitingForRoom* waiting);
    // Lets go of the queue and of every notification waiting in it.
    void Release() { queue_.reset(); }

private:
    std::unique_ptr<NotificationQueue> queue_;
};

}  // namespace nubelo
