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

namespace {

// A value spread over the whole range by the handle, whatever steps the
// window system counts handles in.
uint64_t Spread(WindowHandle h) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(h)) * 0x9E3779B97F4A7C15ull) >> 32;
}

// Whether (from, to] holds a moment of the form k * period + phase.
bool Crosses(uint64_t from, uint64_t to, uint64_t period, uint64_t phase) {
    return (to + period - phase) / period > (from + period - phase) / period;
}

}  // namespace

bool ScheduledRead(WindowHandle h, uint64_t firstSeenMs, uint64_t lastSeenMs, uint64_t nowMs) {
    if (nowMs < lastSeenMs || lastSeenMs < firstSeenMs) return true;
    if (nowMs - firstSeenMs < kYoungWindowMs) return true;
    // The schedule is chosen by the age at the last look: a window that was
    // recent when its title changed is read on the recent schedule even when
    // that read falls after the window has grown old.
    const bool recent = lastSeenMs - firstSeenMs < kRecentWindowMs + kRecentRereadMs;
    const uint64_t period = recent ? kRecentRereadMs : kOldRereadMs;
    return Crosses(lastSeenMs, nowMs, period, Spread(h) % period);
}

bool LookAtDesktop(ColumnLists& lists, Desktop& desktop, uint64_t nowMs) {
    if (!lists.HasSeenWindows()) return false;
    std::vector<WindowHandle> handles;
    if (!desktop.ListTopLevelWindows(handles)) return false;

    const std::vector<WindowHandle> column = ListedHandles(lists);
    const uint64_t lastSeen = lists.SeenAtMs();
    std::vector<bool> read(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        const SeenWindow* known = lists.FirstSeen(handles[i]);
        read[i] = !known || ScheduledRead(handles[i], known->firstSeenMs, lastSeen, nowMs) ||
                  std::binary_search(column.begin(), column.end(), handles[i]);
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
