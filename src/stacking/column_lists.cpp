/*
 * Keeps one thread's picture of the column. A walk's handles become seenWindows_ through
 * RememberWalk, the tagged windows become strWindow_ through Add, and BuildRoster sorts strArray_
 * from those. EndListing must come between Add and BuildRoster, because it refreshes the bound
 * that BuildRoster reads up to. seenWindows_ stays sorted by handle for binary search, while
 * looked_ keeps the order of the look and is emptied by a walk or an adopted listing.
 */
#include "stacking/column_lists.h"

#include <algorithm>

#include "core/best_effort.h"
#include "stacking/quick_sort.h"
#include "stacking/window_walk.h"

namespace nubelo {
namespace {

// Three records give 2 and an empty list gives -1, so a loop up to the bound then does not run.
int32_t UpperBound(size_t size) { return static_cast<int32_t>(size) - 1; }

// A bound as last refreshed, never past the list it bounds.
int32_t Within(int32_t bound, size_t size) { return std::min(bound, UpperBound(size)); }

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
        // A handle missing from before starts at nowMs. One that is not met now drops out, so if
        // it comes back later it counts as new.
        const SeenWindow* known = FindSeen(before, h);
        seen.push_back({h, known ? known->firstSeenMs : nowMs});
    }
    std::sort(seen.begin(), seen.end(), ByHandle);
    // unique removes only neighbours, so the sort must come first. Duplicates carry the same time,
    // so it does not matter which one stays.
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [](const SeenWindow& a, const SeenWindow& b) { return a.handle == b.handle; }),
               seen.end());
    return seen;
}

}  // namespace

// --- The walk -------------------------------------------------------------------

bool ColumnLists::BeginWalk(std::shared_ptr<IEnumWindowsSink> sink) {
    if (CurrentSink_ || !sink) return false;
    CurrentSink_ = std::move(sink);
    walkedHandles_.clear();
    // Only WalkedToTheEnd sets this again, so a walk that stops early stays marked as incomplete.
    walkedAll_ = false;
    return true;
}

void ColumnLists::EndWalk() { CurrentSink_.reset(); }

// --- The listing ----------------------------------------------------------------

void ColumnLists::BeginListing() {
    EnumIndex_ = -1;
    strWindow_.clear();
    strArray_.clear();
}

void ColumnLists::Add(WindowInfo record) {
    EnumIndex_ += 1;
    const int32_t index = EnumIndex_;
    BestEffort([&] { strWindow_.resize(static_cast<size_t>(index) + 1); });
    // True when the resize failed. The next Add that finds room also covers the gap: if record 2
    // is lost, record 3 resizes the list to 4 and entry 2 stays blank.
    if (index < 0 || static_cast<size_t>(index) >= strWindow_.size()) return;
    strWindow_[static_cast<size_t>(index)] = std::move(record);
}

void ColumnLists::EndListing() { WindowCount_ = UpperBound(strWindow_.size()); }

// BeginListing leaves WindowCount_ alone, so a bound of 4 from the last listing must be cut to 1
// while the new one holds two records.
int32_t ColumnLists::LastListedIndex() const { return Within(WindowCount_, strWindow_.size()); }

// --- The roster -----------------------------------------------------------------

void ColumnLists::BuildRoster() {
    strArray_.clear();
    BestEffort([&] {
        const int32_t last = LastListedIndex();
        for (int32_t i = 0; i <= last; ++i) {
            const WindowInfo& record = strWindow_[static_cast<size_t>(i)];
            std::u16string entry = record.Title;
            // Added as a character, since a u"\0" literal would append nothing.
            entry += u'\0';
            entry += record.HandleText;
            strArray_.push_back(std::move(entry));
        }
        QuickSortVariants(strArray_, std::nullopt, false);
    });
    // Outside the BestEffort block, so the bound matches strArray_ even when the building broke
    // off.
    RosterCount_ = UpperBound(strArray_.size());
}

int32_t ColumnLists::LastRosterIndex() const { return Within(RosterCount_, strArray_.size()); }

// --- What the thread last saw ---------------------------------------------------

void ColumnLists::RememberWalk(uint64_t walkedAtMs) {
    looked_.clear();
    hasSeenWindows_ = walkedAll_;
    // After a walk cut short, the old handles and times stay, so the next complete walk can still
    // carry over when each was first met.
    if (!walkedAll_) return;
    seenWindows_ = Meet(seenWindows_, walkedHandles_, walkedAtMs);
    seenAtMs_ = walkedAtMs;
}

const SeenWindow* ColumnLists::FirstSeen(WindowHandle h) const { return FindSeen(seenWindows_, h); }

void ColumnLists::RememberLook(const std::vector<WindowHandle>& handles, uint64_t nowMs) {
    seenWindows_ = Meet(seenWindows_, handles, nowMs);
    seenAtMs_ = nowMs;
    looked_.clear();
    looked_.reserve(handles.size());
    // FindSeen cannot return null here: Meet has just entered each of these handles.
    for (WindowHandle h : handles) looked_.push_back({h, FindSeen(seenWindows_, h)->firstSeenMs, 0, 0});
}

bool ColumnLists::LooksLikeLatest(const std::vector<WindowHandle>& handles) const {
    // An empty list is refused even though a cleared looked_ has the same size, so it never passes
    // for a repeated look.
    if (handles.empty() || handles.size() != looked_.size()) return false;
    for (size_t i = 0; i < handles.size(); ++i)
        if (looked_[i].handle != handles[i]) return false;
    return true;
}

// --- Sharing --------------------------------------------------------------------

ListingCopy ColumnLists::Copy(uint64_t madeMs) const {
    return {madeMs, strWindow_, seenWindows_, hasSeenWindows_, seenAtMs_};
}

void ColumnLists::Adopt(ListingCopy listing) {
    strWindow_ = std::move(listing.strWindow);
    EnumIndex_ = UpperBound(strWindow_.size());
    // The old roster belonged to the listing just replaced. LastRosterIndex gives -1 until
    // BuildRoster runs again.
    strArray_.clear();
    EndListing();
    seenWindows_ = std::move(listing.seenWindows);
    looked_.clear();
    hasSeenWindows_ = listing.hasSeenWindows;
    seenAtMs_ = listing.seenAtMs;
}

}  // namespace nubelo
