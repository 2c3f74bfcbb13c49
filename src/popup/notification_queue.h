// The notifications of one thread that wait for room in the column, or for
// the user to be free (a normal notification while the user presents or
// plays full screen). While any waits, a thread timer (owned by no top-level
// window, so no walk sees it) counts the popups standing and, now and then,
// asks the shell again; whenever the one that waited longest may show, it
// loads, and its tag is taken then.
#pragma once

#include <deque>
#include <memory>

#include "core/thread_state.h"
#include "platform/desktop.h"

namespace nubelo {

class WaitingForRoom {
public:
    virtual ~WaitingForRoom() = default;
    // Its turn has come: it leaves the queue and loads.
    virtual void EnterColumn() = 0;
    // What it waits for: room in the column (WaitForRoom), and the user to
    // be free (normal priority).
    virtual bool WaitsForRoom() const = 0;
    virtual bool WaitsForUser() const = 0;
};

class NotificationQueue {
public:
    // How often a waiting queue looks at the column.
    static constexpr uint64_t kCheckPeriodMs = 100;

    NotificationQueue(Desktop& desktop, Toolkit& toolkit) : desktop_(desktop), toolkit_(toolkit) {}

    // The thread's queue, made on first use.
    static NotificationQueue& Of(ThreadState& state, Desktop& desktop, Toolkit& toolkit);

    // Whether a notification shown now must wait: the column is full, or
    // others of this thread wait already (they come out in Show order).
    bool MustWait();
    // Queues it at the end; the queue holds it until its turn or Remove.
    // False when the thread timer cannot be made (nothing is queued).
    bool Push(std::shared_ptr<WaitingForRoom> waiting);
    void Remove(const WaitingForRoom* waiting);
    bool Empty() const { return waiting_.empty(); }
    // The shell has just said that the user is busy: the queue asks again
    // only a poll period later.
    void HeardUserBusy();

private:
    void Tick();
    // Whether the user is busy, asking the shell at most once a poll period.
    bool UserBusy();

    Desktop& desktop_;
    Toolkit& toolkit_;
    std::deque<std::shared_ptr<WaitingForRoom>> waiting_;
    std::unique_ptr<ThreadTimer> timer_;
    bool userKnown_ = false;
    bool userBusy_ = false;
    uint64_t userAskedMs_ = 0;
};

}  // namespace nubelo
