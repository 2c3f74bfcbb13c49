#include "popup/notification_queue.h"

#include <algorithm>

#include "popup/manners.h"
#include "stacking/popup_stacking.h"
#include "stacking/roster.h"

namespace nubelo {

NotificationQueue& NotificationQueue::Of(ThreadState& state, Desktop& desktop, Toolkit& toolkit) {
    if (!state.notificationQueue) state.notificationQueue = std::make_shared<NotificationQueue>(desktop, toolkit);
    return *state.notificationQueue;
}

bool NotificationQueue::MustWait() {
    return !waiting_.empty() || CountTaggedWindows(desktop_) >= PopupStacking::kColumnPopups;
}

bool NotificationQueue::Push(std::shared_ptr<WaitingForRoom> waiting) {
    if (!timer_) timer_ = toolkit_.StartThreadTimer(kCheckPeriodMs, [this] { Tick(); });
    if (!timer_) return false;
    waiting_.push_back(std::move(waiting));
    return true;
}

void NotificationQueue::Remove(const WaitingForRoom* waiting) {
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [&](const std::shared_ptr<WaitingForRoom>& w) { return w.get() == waiting; }),
                   waiting_.end());
    if (waiting_.empty()) timer_.reset();
}

void NotificationQueue::HeardUserBusy() {
    userKnown_ = true;
    userBusy_ = true;
    userAskedMs_ = desktop_.MonotonicMs();
}

bool NotificationQueue::UserBusy() {
    const uint64_t now = desktop_.MonotonicMs();
    if (!userKnown_ || now - userAskedMs_ >= kBusyPollPeriodMs) {
        userBusy_ = HoldsBack(desktop_.QueryUserNotificationState());
        userKnown_ = true;
        userAskedMs_ = now;
    }
    return userBusy_;
}

void NotificationQueue::Tick() {
    // They come out in Show order: the longest waiting holds up the rest.
    // Each that loads stands at once (its tag comes with its load), so the
    // next count sees it.
    while (!waiting_.empty()) {
        const WaitingForRoom& front = *waiting_.front();
        if (front.WaitsForUser() && UserBusy()) break;
        if (front.WaitsForRoom() && CountTaggedWindows(desktop_) >= PopupStacking::kColumnPopups) break;
        std::shared_ptr<WaitingForRoom> next = waiting_.front();
        waiting_.pop_front();
        next->EnterColumn();
    }
    if (waiting_.empty()) timer_.reset();
}

}  // namespace nubelo
