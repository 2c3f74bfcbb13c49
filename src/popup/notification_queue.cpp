#include "popup/notification_queue.h"

#include <algorithm>

#include "popup/manners.h"
#include "stacking/desktop_look.h"
#include "stacking/popup_stacking.h"

namespace nubelo {

NotificationQueue& ThreadNotificationQueue::Of(Desktop& desktop, Toolkit& toolkit) {
    if (!queue_) queue_ = std::make_unique<NotificationQueue>(desktop, toolkit);
    return *queue_;
}

void ThreadNotificationQueue::Remove(const WaitingForRoom* waiting) {
    if (queue_) queue_->Remove(waiting);
}

bool NotificationQueue::MustWait() {
    return !waiting_.empty() || StandingPopups() >= PopupStacking::kColumnPopups;
}

int32_t NotificationQueue::StandingPopups() { return CountColumnPopups(column_, desktop_, desktop_.MonotonicMs()); }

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

void NotificationQueue::HeardUser(UserNotificationState state) {
    userKnown_ = true;
    userState_ = state;
    userAskedMs_ = desktop_.MonotonicMs();
}

UserNotificationState NotificationQueue::UserState() {
    const uint64_t now = desktop_.MonotonicMs();
    if (!userKnown_ || now - userAskedMs_ >= kBusyPollPeriodMs) {
        userState_ = desktop_.QueryUserNotificationState();
        userKnown_ = true;
        userAskedMs_ = now;
    }
    return userState_;
}

void NotificationQueue::Tick() {
    // They come out in Show order: the longest waiting holds up the rest.
    // Each that loads stands at once (its tag comes with its load), so the
    // next count sees it.
    while (!waiting_.empty()) {
        const WaitingForRoom& front = *waiting_.front();
        if (!ShowsNow(front.Urgency(), [this] { return UserState(); })) break;
        if (front.WaitsForRoom() && StandingPopups() >= PopupStacking::kColumnPopups) break;
        std::shared_ptr<WaitingForRoom> next = waiting_.front();
        waiting_.pop_front();
        next->EnterColumn();
    }
    if (waiting_.empty()) timer_.reset();
}

}  // namespace nubelo
