// What each thread that uses the component keeps: the request that its
// Display objects write, the close reason its popups report, and the working
// lists of its popups. One thread reaches its state; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace nubelo {

// The eight request settings, with their initial values.
struct PopupRequest {
    int16_t Icon = 0;
    std::u16string Header;
    std::u16string Body;
    int32_t DisplayTimeSeconds = 0;
    int32_t PopupHeight = 0;
    int32_t PopupWidth = 0;
    int16_t TransparencyLevel = 0;
    int16_t ModalForm = 0;  // stored exactly as passed; modal only when -1

    bool Timed() const { return DisplayTimeSeconds > 0; }
};

// One tagged window found by a listing.
struct WindowInfo {
    std::u16string Title;
    std::u16string ClassName;
    std::u16string HandleText;
    std::u16string VisibleText;
};

class IEnumWindowsSink;
class ProcessListing;
class NotificationQueue;

// A top-level window that the thread's latest walk or look met, with when the
// thread first met it.
struct SeenWindow {
    WindowHandle handle = 0;
    uint64_t firstSeenMs = 0;
};

struct ThreadState {
    PopupRequest request;
    std::u16string ClosedBy;

    // How many popups of the thread are sliding in right now; the thread's
    // "sliding in" flag holds exactly while this is above zero.
    int slidingInCount = 0;
    bool IsSlidingIn() const { return slidingInCount > 0; }

    std::u16string LastInstallationPath;

    // The sink of the walk under way on this thread, empty between walks.
    std::shared_ptr<IEnumWindowsSink> CurrentSink;
    // Every handle the thread's latest walk met, in walk order, and whether
    // that walk went through to the end.
    std::vector<WindowHandle> walkedHandles;
    bool walkedAll = false;

    // The latest listing (strWindow) and the roster built from it (strArray).
    std::vector<WindowInfo> strWindow;
    int32_t WindowCount = -1;
    int32_t EnumIndex = -1;
    std::vector<std::u16string> strArray;
    int32_t RosterCount = -1;

    // When the thread's latest listing of any kind was made, and whether it
    // was a periodic re-stack's: popups of one thread share that one within a
    // re-stack period.
    uint64_t latestListingMs = 0;
    bool hasPeriodicListing = false;

    // The thread's notifications waiting for room in the column, made at
    // the first that has to wait.
    std::shared_ptr<NotificationQueue> notificationQueue;
    // Every top-level handle that the latest walk or look met, sorted by
    // handle, and when the thread last walked every window: what a cheap
    // look compares the desktop with.
    std::vector<SeenWindow> seenWindows;
    bool hasSeenWindows = false;
    uint64_t fullWalkMs = 0;

    // Shared with the other threads of the process; empty where threads share
    // nothing.
    std::shared_ptr<ProcessListing> processListing;
};

using ThreadStatePtr = std::shared_ptr<ThreadState>;

}  // namespace nubelo
