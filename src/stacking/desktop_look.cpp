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

// The first moment of the form k * period + phase after from.
uint64_t NextScheduledMs(uint64_t from, uint64_t period, uint64_t phase) {
    return (from + period - phase) / period * period + phase;
}

uint64_t SchedulePeriod(uint64_t firstSeenMs, uint64_t lastSeenMs) {
    // The schedule is chosen by the age at the last look: a window that was
    // recent when its title changed is read on the recent schedule even when
    // that read falls after the window has grown old.
    return lastSeenMs - firstSeenMs < kRecentWindowMs + kRecentRereadMs ? kRecentRereadMs : kOldRereadMs;
}

bool ReadsAnyway(uint64_t firstSeenMs, uint64_t lastSeenMs, uint64_t nowMs) {
    return nowMs < lastSeenMs || lastSeenMs < firstSeenMs || nowMs - firstSeenMs < kYoungWindowMs;
}

// ScheduledRead for a window of the latest look, from the moment of its next
// read as worked out at an earlier look: that moment stands while it lies
// after the last look and the schedule is the same, so a steady desktop
// costs a comparison per window and the arithmetic only at its reads.
bool DueForRead(LookedWindow& w, uint64_t lastSeenMs, uint64_t nowMs) {
    if (ReadsAnyway(w.firstSeenMs, lastSeenMs, nowMs)) {
        // Worked out afresh at the next look: a clock that went back leaves
        // a moment worked out from a later look than the next one's last.
        w.dueMs = 0;
        return true;
    }
    const uint64_t period = SchedulePeriod(w.firstSeenMs, lastSeenMs);
    if (w.periodMs != period || w.dueMs <= lastSeenMs) {
        w.dueMs = NextScheduledMs(lastSeenMs, period, Spread(w.handle) % period);
        w.periodMs = period;
    }
    return w.dueMs <= nowMs;
}

}  // namespace

bool ScheduledRead(WindowHandle h, uint64_t firstSeenMs, uint64_t lastSeenMs, uint64_t nowMs) {
    if (ReadsAnyway(firstSeenMs, lastSeenMs, nowMs)) return true;
    // Whether (lastSeen, now] holds one of the handle's moments.
    const uint64_t period = SchedulePeriod(firstSeenMs, lastSeenMs);
    return NextScheduledMs(lastSeenMs, period, Spread(h) % period) <= nowMs;
}

bool LookAtDesktop(ColumnLists& lists, Desktop& desktop, uint64_t nowMs) {
    if (!lists.HasSeenWindows()) return false;
    std::vector<WindowHandle>& handles = lists.LookBuffer();
    if (!desktop.ListTopLevelWindows(handles)) return false;

    const std::vector<WindowHandle> column = ListedHandles(lists);
    const auto inColumn = [&](WindowHandle h) { return std::binary_search(column.begin(), column.end(), h); };
    const uint64_t lastSeen = lists.SeenAtMs();
    // The handles to read, in the list's order; copied out, since a title
    // read may run code of the thread's that looks again.
    std::vector<WindowHandle> reads;
    if (lists.LooksLikeLatest(handles)) {
        std::vector<LookedWindow>& looked = lists.Looked();
        for (size_t i = 0; i < handles.size(); ++i)
            if (DueForRead(looked[i], lastSeen, nowMs) || inColumn(handles[i])) reads.push_back(handles[i]);
        lists.RememberSameLook(nowMs);
    } else {
        for (size_t i = 0; i < handles.size(); ++i) {
            const SeenWindow* known = lists.FirstSeen(handles[i]);
            if (!known || ScheduledRead(handles[i], known->firstSeenMs, lastSeen, nowMs) || inColumn(handles[i]))
                reads.push_back(handles[i]);
        }
        lists.RememberLook(handles, nowMs);
    }
    // The column's windows keep the class names the last listing read.
    const std::vector<WindowInfo> previous = lists.Listed();
    const auto knownClass = [&](WindowHandle h) -> const std::u16string* {
        if (!inColumn(h)) return nullptr;
        for (const WindowInfo& record : previous)
            if (ParseHandleText(record.HandleText) == h) return &record.ClassName;
        return nullptr;
    };
    lists.BeginListing();
    // In the list's order, as a walk meets them.
    for (const WindowHandle h : reads) CollectTaggedWindow(lists, desktop, h, knownClass(h));
    lists.EndListing();
    return true;
}

}  // namespace nubelo
