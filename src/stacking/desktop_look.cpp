#include "stacking/desktop_look.h"

#include <algorithm>
#include <vector>

#include "stacking/roster.h"

namespace nubelo {
namespace {

bool ByHandle(const SeenWindow& a, const SeenWindow& b) { return a.handle < b.handle; }

const SeenWindow* FindSeen(const std::vector<SeenWindow>& seen, WindowHandle h) {
    const auto at = std::lower_bound(seen.begin(), seen.end(), SeenWindow{h, 0}, ByHandle);
    return at != seen.end() && at->handle == h ? &*at : nullptr;
}

// The handles as met now, each with when it was first met.
std::vector<SeenWindow> Meet(const std::vector<SeenWindow>& before, const std::vector<WindowHandle>& handles,
                             uint64_t nowMs) {
    std::vector<SeenWindow> seen;
    seen.reserve(handles.size());
    for (WindowHandle h : handles) {
        const SeenWindow* known = FindSeen(before, h);
        seen.push_back({h, known ? known->firstSeenMs : nowMs});
    }
    std::sort(seen.begin(), seen.end(), ByHandle);
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [](const SeenWindow& a, const SeenWindow& b) { return a.handle == b.handle; }),
               seen.end());
    return seen;
}

// The handles of the windows in the thread's latest listing, sorted.
std::vector<WindowHandle> ListedHandles(const ThreadState& state) {
    std::vector<WindowHandle> listed;
    for (const WindowInfo& record : state.strWindow)
        if (const std::optional<WindowHandle> h = ParseHandleText(record.HandleText)) listed.push_back(*h);
    std::sort(listed.begin(), listed.end());
    return listed;
}

}  // namespace

void RememberWalk(ThreadState& state, uint64_t walkedAtMs) {
    state.hasSeenWindows = state.walkedAll;
    if (!state.walkedAll) return;
    state.seenWindows = Meet(state.seenWindows, state.walkedHandles, walkedAtMs);
    state.fullWalkMs = walkedAtMs;
}

bool LookAtDesktop(ThreadState& state, Desktop& desktop, uint64_t nowMs) {
    if (!state.hasSeenWindows || nowMs < state.fullWalkMs || nowMs - state.fullWalkMs >= kFullWalkEveryMs)
        return false;
    std::vector<WindowHandle> handles;
    if (!desktop.ListTopLevelWindows(handles)) return false;

    const std::vector<WindowHandle> column = ListedHandles(state);
    std::vector<SeenWindow> seen = Meet(state.seenWindows, handles, nowMs);
    state.EnumIndex = -1;
    state.strWindow.clear();
    state.strArray.clear();
    // In the list's order, as a walk meets them.
    for (WindowHandle h : handles) {
        const SeenWindow* known = FindSeen(state.seenWindows, h);
        const bool young = !known || nowMs - known->firstSeenMs < kYoungWindowMs;
        if (young || std::binary_search(column.begin(), column.end(), h))
            CollectTaggedWindow(state, desktop, h);
    }
    state.seenWindows = std::move(seen);
    RefreshUpperBound(state, "strWindow");
    return true;
}

}  // namespace nubelo
