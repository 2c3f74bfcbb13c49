#include "stacking/desktop_look.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "stacking/roster.h"
#include "stacking/window_walk.h"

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

// A walk's sink that collects every tagged window into the lists.
class CollectingSink final : public IEnumWindowsSink {
public:
    CollectingSink(ColumnLists& lists, Desktop& desktop) : lists_(lists), desktop_(desktop) {}
    void EnumWindow(int32_t hWnd, int16_t& /*bStop*/) override { CollectTaggedWindow(lists_, desktop_, hWnd); }
    int32_t Identifier() override { return 0; }

private:
    ColumnLists& lists_;
    Desktop& desktop_;
};

}  // namespace

int32_t CountColumnPopups(ColumnLists& lists, Desktop& desktop, uint64_t nowMs) {
    if (!LookAtDesktop(lists, desktop, nowMs)) {
        lists.BeginListing();
        EnumerateWindows(lists, desktop, std::make_shared<CollectingSink>(lists, desktop));
        lists.EndListing();
        lists.RememberWalk(nowMs);
    }
    int32_t count = 0;
    const std::vector<WindowInfo>& listed = lists.Listed();
    for (int32_t i = 0; i <= lists.LastListedIndex(); ++i)
        if (IsIdentityTag(listed[static_cast<size_t>(i)].Title)) ++count;
    return count;
}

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
