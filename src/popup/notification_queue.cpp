#include "popup/notification_queue.h"

#include <algorithm>
#include <optional>

#include "core/best_effort.h"

#include "popup/manners.h"
#include "stacking/desktop_look.h"
#include "stacking/roster.h"
#include "stacking/popup_stacking.h"
#include "stacking/window_walk.h"

namespace nubelo {

NotificationQueue& ThreadNotificationQueue::Of(Desktop& desktop, Toolkit& toolkit, ThreadTicks& ticks,
                                               const ColumnLists& threadColumn) {
    if (!queue_) queue_ = std::make_unique<NotificationQueue>(desktop, toolkit, ticks, threadColumn);
    return *queue_;
}

class NotificationQueue::OnTick final : public PeriodicWork {
public:
    explicit OnTick(NotificationQueue& queue) : queue_(queue) {}
    void OnThreadTick() override { queue_.Tick(); }

private:
    NotificationQueue& queue_;
};

NotificationQueue::NotificationQueue(Desktop& desktop, Toolkit& toolkit, ThreadTicks& ticks,
                                     const ColumnLists& threadColumn)
    : desktop_(desktop), toolkit_(toolkit), ticks_(ticks), threadColumn_(threadColumn),
      onTick_(std::make_shared<OnTick>(*this)) {}

NotificationQueue::~NotificationQueue() { LeaveTheTick(); }

void NotificationQueue::LeaveTheTick() { ticks_.Leave(onTick_.get()); }

void ThreadNotificationQueue::Remove(const WaitingForRoom* waiting) {
    if (queue_) queue_->Remove(waiting);
}

bool NotificationQueue::MustWait() {
    return !waiting_.empty() || ColumnIsFull();
}

bool NotificationQueue::ColumnIsFull() {
    const uint64_t now = desktop_.MonotonicMs();
    // A popup of the thread re-stacked moments ago, in this tick: its listing
    // holds every tagged window of every process, as the queue's look would.
    const uint64_t listedAt = threadColumn_.LatestListingMs();
    if (threadColumn_.HasPeriodicListing() && now >= listedAt && now - listedAt < PopupStacking::kSharedListingMs) {
        int32_t count = 0;
        const std::vector<WindowInfo>& listed = threadColumn_.Listed();
        for (int32_t i = 0; i <= threadColumn_.LastListedIndex(); ++i)
            if (IsIdentityTag(listed[static_cast<size_t>(i)].Title)) ++count;
        return count >= PopupStacking::kColumnPopups;
    }
    if (StillFull()) return true;
    fullColumn_.clear();
    if (CountColumnPopups(column_, desktop_, now) < PopupStacking::kColumnPopups) return false;
    const std::vector<WindowInfo>& listed = column_.Listed();
    for (int32_t i = 0; i <= column_.LastListedIndex(); ++i) {
        const WindowInfo& w = listed[static_cast<size_t>(i)];
        if (!IsIdentityTag(w.Title)) continue;
        if (const std::optional<WindowHandle> h = ParseHandleText(w.HandleText)) fullColumn_.push_back(*h);
    }
    std::sort(fullColumn_.begin(), fullColumn_.end());
    fullColumn_.erase(std::unique(fullColumn_.begin(), fullColumn_.end()), fullColumn_.end());
    return true;
}

bool NotificationQueue::StillFull() {
    if (fullColumn_.size() < static_cast<size_t>(PopupStacking::kColumnPopups)) return false;
    // Nothing but what the window system says now counts: a window that has
    // gone from the list has closed, and one that stays must still carry a
    // whole tag. Windows that came meanwhile cannot make a full column less
    // full, so the queue need not read them.
    std::vector<WindowHandle> handles;
    if (!desktop_.ListTopLevelWindows(handles)) return false;
    std::sort(handles.begin(), handles.end());
    int32_t standing = 0;
    for (WindowHandle h : fullColumn_) {
        if (!std::binary_search(handles.begin(), handles.end(), h)) continue;
        BestEffort([&] {
            if (IsIdentityTag(GetWindowTitle(desktop_, h))) ++standing;
        });
    }
    return standing >= PopupStacking::kColumnPopups;
}

bool NotificationQueue::Push(std::shared_ptr<WaitingForRoom> waiting) {
    if (!ticks_.Join(toolkit_, onTick_, ThreadTicks::Turn::Queue)) return false;
    waiting_.push_back(std::move(waiting));
    return true;
}

void NotificationQueue::Remove(const WaitingForRoom* waiting) {
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [&](const std::shared_ptr<WaitingForRoom>& w) { return w.get() == waiting; }),
                   waiting_.end());
    if (waiting_.empty()) LeaveTheTick();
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
        if (front.WaitsForRoom() && ColumnIsFull()) break;
        std::shared_ptr<WaitingForRoom> next = waiting_.front();
        waiting_.pop_front();
        next->EnterColumn();
    }
    if (waiting_.empty()) LeaveTheTick();
}

}  // namespace nubelo
