// The notifications of one thread that wait for room in the column, or for
// the user to be free (a normal notification while the user presents or
// plays full screen). While any waits, the queue is on the thread's tick
// (the one timer of the thread, owned by no top-level window, so no walk
// sees it): each tick it counts the popups standing and, now and then, asks
// the shell again; whenever the one that waited longest may show, it loads,
// and its tag is taken then. It counts from the listing that a popup of the
// thread made in the same tick, where there is one, and otherwise with a
// cheap look of its own, as the periodic re-stack looks.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "popup/manners.h"
#include "popup/thread_ticks.h"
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
    // ticks and threadColumn are the thread's, and outlive the queue.
    NotificationQueue(Desktop& desktop, Toolkit& toolkit, ThreadTicks& ticks, const ColumnLists& threadColumn);
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Whether a notification shown now must wait: the column is full, or
    // others of this thread wait already (they come out in Show order).
    bool MustWait();
    // Queues it at the end; the queue holds it until its turn or Remove.
    // False when the thread's timer cannot be made (nothing is queued).
    bool Push(std::shared_ptr<WaitingForRoom> waiting);
    void Remove(const WaitingForRoom* waiting);
    bool Empty() const { return waiting_.empty(); }
    // The shell has just answered state: the queue asks again only a poll
    // period later.
    void HeardUser(UserNotificationState state);

private:
    class OnTick;
    void Tick();
    void LeaveTheTick();
    // Whether the column holds as many popups as it can: counted from the
    // thread's periodic listing of moments ago, or through the queue's own
    // look, unless the popups it last found filling the column still stand.
    bool ColumnIsFull();
    bool StillFull();
    // What the shell says of the user, asked at most once a poll period.
    UserNotificationState UserState();

    Desktop& desktop_;
    Toolkit& toolkit_;
    ThreadTicks& ticks_;
    const ColumnLists& threadColumn_;
    std::deque<std::shared_ptr<WaitingForRoom>> waiting_;
    std::shared_ptr<PeriodicWork> onTick_;  // on the thread's tick while any waits
    // The queue's own listing of the column, which only it reads: the
    // thread's popups keep theirs as their re-stacks left them.
    ColumnLists column_;
    // The popups that filled the column at the queue's last look, sorted;
    // empty when that look found room.
    std::vector<WindowHandle> fullColumn_;
    bool userKnown_ = false;
    UserNotificationState userState_ = UserNotificationState::AcceptsNotifications;
    uint64_t userAskedMs_ = 0;
};

// A thread's queue, made at the first of its notifications that has to wait.
class ThreadNotificationQueue {
public:
    NotificationQueue& Of(Desktop& desktop, Toolkit& toolkit, ThreadTicks& ticks, const ColumnLists& threadColumn);
    // Takes it out of the queue, if there is one.
    void Remove(const WaitingForRoom* waiting);
    // Lets go of the queue and of every notification waiting in it.
    void Release() { queue_.reset(); }

private:
    std::unique_ptr<NotificationQueue> queue_;
};

}  // namespace nubelo
