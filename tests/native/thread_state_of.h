// The component's state for a simulated thread, as the DLL keeps one for each
// thread that uses it: made at the thread's first use, holding the listing
// that the threads of its process share, and freed with the world. The
// simulated desktop only holds it; what it is, is said here.
#pragma once

#include <memory>
#include <mutex>

#include "platform/sim/world.h"
#include "popup/thread_state.h"
#include "stacking/process_listing.h"

namespace nubelo {

class MutexListingLock final : public ListingLock {
public:
    void Lock() override { mu_.lock(); }
    void Unlock() override { mu_.unlock(); }

private:
    std::mutex mu_;
};

// The listing that every thread of the process shares.
inline std::shared_ptr<ProcessListing> ListingOf(sim::Process& process) {
    sim::Attachment& attached = process.Attached();
    if (!attached.data) attached.data = std::make_shared<ProcessListing>(std::make_unique<MutexListingLock>());
    return std::static_pointer_cast<ProcessListing>(attached.data);
}

inline ThreadStatePtr StateOf(sim::Thread& thread) {
    sim::Attachment& attached = thread.Attached();
    if (!attached.data) {
        auto state = std::make_shared<ThreadState>();
        state->column.ShareWith(ListingOf(thread.process()));
        attached.data = state;
        attached.release = [weak = std::weak_ptr<ThreadState>(state)] {
            if (const ThreadStatePtr held = weak.lock()) held->EndOfThread();
        };
    }
    return std::static_pointer_cast<ThreadState>(attached.data);
}

}  // namespace nubelo
