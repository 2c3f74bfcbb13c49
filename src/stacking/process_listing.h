// The latest periodic listing of the popups made by any thread of a process,
// for its other threads to share within a re-stack period, as the popups of
// one thread share their thread's listing. Each thread still holds its own
// lists (ColumnLists); what it takes from here is a copy. Threads of the
// process meet here and nowhere else, so it holds a lock of its own, taken
// only to copy in or out: nothing waits on the window system under it. The
// platform supplies the lock (the system's own in the DLL), so that the DLL
// carries no threads library for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stacking/column_lists.h"

namespace nubelo {

class ListingLock {
public:
    virtual ~ListingLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class ProcessListing {
public:
    explicit ProcessListing(std::unique_ptr<ListingLock> lock) : lock_(std::move(lock)) {}

    using Listing = ListingCopy;

    void Publish(Listing listing) {
        const Held held(*lock_);
        latest_ = std::move(listing);
        held_ = true;
    }

    // A popup of the process is closing: the listings made so far still hold
    // it, and would make another thread count it.
    void Withdraw() {
        const Held held(*lock_);
        held_ = false;
    }

    // Copies the latest listing into out when it was made after afterMs and
    // less than withinMs before nowMs; false, leaving out alone, otherwise.
    bool Recent(uint64_t nowMs, uint64_t withinMs, uint64_t afterMs, Listing& out) const {
        const Held held(*lock_);
        if (!held_ || latest_.madeMs <= afterMs || nowMs < latest_.madeMs || nowMs - latest_.madeMs >= withinMs)
            return false;
        out = latest_;
        return true;
    }

private:
    class Held {
    public:
        explicit Held(ListingLock& lock) : lock_(lock) { lock_.Lock(); }
        ~Held() { lock_.Unlock(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        ListingLock& lock_;
    };

    const std::unique_ptr<ListingLock> lock_;
    bool held_ = false;
    Listing latest_;
};

}  // namespace nubelo
