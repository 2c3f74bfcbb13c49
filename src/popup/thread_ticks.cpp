#include "popup/thread_ticks.h"

#include <algorithm>

#include "platform/popup_design.h"

namespace nubelo {

bool ThreadTicks::Join(Toolkit& toolkit, std::weak_ptr<PeriodicWork> work, Turn turn) {
    const std::shared_ptr<PeriodicWork> held = work.lock();
    if (!held) return false;
    ForgetGone();  // a gone member's address may be this one's now
    if (Joined(held.get())) return true;
    if (!timer_) timer_ = toolkit.StartThreadTimer(design::kMovePeriodMs, [this] { Tick(); });
    if (!timer_) return false;
    members_.push_back({std::move(work), held.get(), turn});
    return true;
}

void ThreadTicks::Leave(const PeriodicWork* work) {
    members_.erase(std::remove_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == work; }),
                   members_.end());
    StopWhenEmpty();
}

bool ThreadTicks::Joined(const PeriodicWork* work) const {
    return std::any_of(members_.begin(), members_.end(),
                       [&](const Member& m) { return m.key == work && !m.work.expired(); });
}

void ThreadTicks::Release() {
    members_.clear();
    timer_.reset();
}

void ThreadTicks::StopWhenEmpty() {
    // The timer may be the one whose tick is running: it allows that.
    if (members_.empty()) timer_.reset();
}

void ThreadTicks::Tick() {
    // From a copy: a member's work may run the host's code, which may show or
    // close popups and so join or leave. One that left meanwhile is skipped.
    std::vector<Member> turn = members_;
    std::stable_partition(turn.begin(), turn.end(), [](const Member& m) { return m.turn == Turn::Column; });
    for (const Member& m : turn) {
        const std::shared_ptr<PeriodicWork> work = m.work.lock();
        if (work && Joined(m.key)) work->OnThreadTick();
    }
    ForgetGone();
    StopWhenEmpty();
}

void ThreadTicks::ForgetGone() {
    members_.erase(std::remove_if(members_.begin(), members_.end(), [](const Member& m) { return m.work.expired(); }),
                   members_.end());
}

}  // namespace nubelo
