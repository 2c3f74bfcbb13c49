// One timer of the thread for the periodic work of all of its popups and of
// its notifications waiting for room: the re-stack every 100 ms and the
// pointer check that goes with it, and the queue's look at the column. Each
// popup ticking on a timer of its own would wake the thread once per popup
// per period; on one timer the thread wakes once, its first popup looks at
// the desktop, and the others (and the queue) take that listing.
//
// The period is the re-stack's, as designed. A member's first tick comes at
// the thread's next tick after it joins, so at most one period after. The
// timer runs while anything has joined, and stops when the last member has
// left or gone; the members hold the ticks no reference, nor the ticks them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/desktop.h"

namespace nubelo {

class PeriodicWork {
public:
    virtual ~PeriodicWork() = default;
    virtual void OnThreadTick() = 0;
};

class ThreadTicks {
public:
    // Within a tick, the column's work goes first, so that a queue that
    // counts the column after it finds this tick's listing.
    enum class Turn { Column, Queue };

    // Adds work to the tick (once; joining again changes nothing) and starts
    // the timer for the first member. False when no timer can be made.
    bool Join(Toolkit& toolkit, std::weak_ptr<PeriodicWork> work, Turn turn);
    // Takes work off the tick; safe from inside a tick, and for work that
    // never joined.
    void Leave(const PeriodicWork* work);
    bool Joined(const PeriodicWork* work) const;
    // Stops the timer and forgets every member: the thread is ending.
    void Release();

private:
    struct Member {
        std::weak_ptr<PeriodicWork> work;
        const PeriodicWork* key;
        Turn turn;
    };
    void Tick();
    void ForgetGone();
    void StopWhenEmpty();

    std::vector<Member> members_;
    std::unique_ptr<ThreadTimer> timer_;
};

}  // namespace nubelo
