// What each thread that uses the component keeps. Each part has its owner:
// the request that the thread's Display objects write and the close reason
// its popups report belong to the Display surface; the column's lists to
// stacking; the notifications waiting for room to their queue. One thread
// reaches its state; nothing here takes a lock.
//
// The names that every build keeps: PopupRequest and its eight settings,
// ClosedBy (how the thread's latest popup closed), IsSlidingIn (a popup of
// the thread is sliding in) and LastInstallationPath (where the custom icon is
// looked for). The column's own names are explained in column_lists.h.
#pragma once

#include <memory>
#include <string>

#include "popup/notification_queue.h"
#include "popup/popup_request.h"
#include "popup/thread_ticks.h"
#include "stacking/column_lists.h"

namespace nubelo {

struct ThreadState {
    PopupRequest request;
    std::u16string ClosedBy;

    // How many popups of the thread are sliding in right now; the thread's
    // "sliding in" flag holds exactly while this is above zero.
    int slidingInCount = 0;
    bool IsSlidingIn() const { return slidingInCount > 0; }

    // The installation folder as the thread's latest successful registry
    // read found it: where the custom icon is looked for.
    std::u16string LastInstallationPath;

    // The column as this thread's popups last listed and sorted it.
    ColumnLists column;

    // The one timer for the periodic work of the thread's popups and queue.
    // Before the queue: the queue leaves it as it goes.
    ThreadTicks ticks;

    // The thread's notifications waiting for room in the column.
    ThreadNotificationQueue waiting;

    // The thread is ending (or its world shuts down): notifications still
    // waiting hold the state they would show on, and will never show now;
    // the thread's timer goes with it.
    void EndOfThread() {
        waiting.Release();
        ticks.Release();
    }
};

using ThreadStatePtr = std::shared_ptr<ThreadState>;

}  // namespace nubelo
