#include "stacking/desktop_look.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "stacking/roster.h"

namespace nubelo {
namespace {

// The handles of the windows in the thread's latest listing, sorted.
std::vector<WindowHandle> ListedHandles(const ColumnLists& lists) {
    std::vector<WindowHandle> listed;
    for (const WindowInfo& record : lists.Listed())
        if (const std::optional<WindowHandle> h = ParseHandleText(record.HandleText)) listed.push_back(*h);
    std::sort(listed.begin(), listed.end());
    return listed;
}

}  // namespace

bool LookAtDesktop(ColumnLists& lists, Desktop& desktop, uint64_t nowMs) {
    if (!lists.SeenRecently(nowMs, kFullWalkEveryMs)) return false;
    std::vector<WindowHandle> handles;
    if (!desktop.ListTopLevelWindows(handles)) return false;

    const std::vector<WindowHandle> column = ListedHandles(lists);
    std::vector<bool> read(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        const SeenWindow* known = lists.FirstSeen(handles[i]);
        const bool young = !known || nowMs - known->firstSeenMs < kYoungWindowMs;
        read[i] = young || std::binary_search(column.begin(), column.end(), handles[i]);
    }
    lists.RememberLook(handles, nowMs);
    lists.BeginListing();
    // In the list's order, as a walk meets them.
    for (size_t i = 0; i < handles.size(); ++i)
        if (read[i]) CollectTaggedWindow(lists, desktop, handles[i]);
    lists.EndListing();
    return true;
}

}  // namespace nubelo
