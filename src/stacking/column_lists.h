// What one thread knows of the shared column: the sink slot of its walk, the
// handles that walk met, its latest listing of the popups and the roster
// sorted from it, what it last saw of the desktop, and when it listed.
//
// Glossary. The column is a protocol between processes, and every build of
// it keeps these names, so that a reader can hold the code against the rules
// that every popup of every process follows:
//   strWindow    the latest listing: one WindowInfo per tagged top-level
//                window, in the order the walk met them.
//   EnumIndex    the index of the listing's newest record; -1 before the
//                first. A listing starts by setting it to -1.
//   WindowCount  the listing's upper bound as last refreshed: -1 when empty,
//                so "others - 1" at a popup's placement.
//   strArray     the roster: "title NUL handle text" per listed window,
//                sorted ascending, so entry 0 is the oldest popup.
//   RosterCount  the roster's upper bound as last refreshed.
//   CurrentSink  the sink of the walk under way on the thread, empty between
//                walks: a walk started inside another does nothing.
//   mWindow      the walk over every top-level window (window_walk.h), and
//                IEnumWindowsSink the interface it calls once per window.
// Everything else here is this component's own and named for what it holds.
//
// One thread reaches its lists; nothing here takes a lock. The lists change
// only through the operations below, so no upper bound can point past what
// its list holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_values.h"

namespace nubelo {

class IEnumWindowsSink;
class ProcessListing;

// One tagged window found by a listing.
struct WindowInfo {
    std::u16string Title;
    std::u16string ClassName;
    std::u16string HandleText;
    std::u16string VisibleText;
};

// A top-level window that the thread's latest walk or look met, with when the
// thread first met it.
struct SeenWindow {
    WindowHandle handle = 0;
    uint64_t firstSeenMs = 0;
};

// A window of the thread's latest look, in the order that look met them,
// with when the schedule next reads its title (kept by desktop_look.cpp).
struct LookedWindow {
    WindowHandle handle = 0;
    uint64_t firstSeenMs = 0;
    uint64_t dueMs = 0;     // the read's moment; 0 until worked out
    uint64_t periodMs = 0;  // of the schedule dueMs belongs to
};

// A thread's listing as other threads of its process may take it over.
struct ListingCopy {
    uint64_t madeMs = 0;  // when the walk or look began
    std::vector<WindowInfo> strWindow;
    std::vector<SeenWindow> seenWindows;
    bool hasSeenWindows = false;
    uint64_t seenAtMs = 0;
};

class ColumnLists {
public:
    // --- The walk (mWindow) ------------------------------------------------------
    // Takes the sink slot for a walk and forgets the handles the last one met.
    // False, changing nothing, when a walk is under way or sink is empty.
    bool BeginWalk(std::shared_ptr<IEnumWindowsSink> sink);
    void NoteWalked(WindowHandle h) { walkedHandles_.push_back(h); }
    // The walk went on to the last window.
    void WalkedToTheEnd() { walkedAll_ = true; }
    // Empties the slot: a slot left filled would turn every later walk of
    // the thread into a no-op.
    void EndWalk();
    const std::shared_ptr<IEnumWindowsSink>& CurrentSink() const { return CurrentSink_; }

    // --- The listing (strWindow) -------------------------------------------------
    // The load's reset, before the popup lists the others.
    void ResetEnumIndex() { EnumIndex_ = -1; }
    // A new listing: EnumIndex -1, strWindow and strArray empty.
    void BeginListing();
    // The next record of the listing. Never fails outward: when no room can
    // be made for it, the index still moves on and the record is lost.
    void Add(WindowInfo record);
    // Refreshes WindowCount from strWindow.
    void EndListing();
    // WindowCount as last refreshed, never past what strWindow holds; -1
    // when nothing is listed.
    int32_t LastListedIndex() const;
    const std::vector<WindowInfo>& Listed() const { return strWindow_; }

    // --- The roster (strArray) ---------------------------------------------------
    // Rebuilds strArray from strWindow[0..LastListedIndex()] (title, NUL,
    // handle text, sorted ascending) and refreshes RosterCount. Never fails
    // outward: a roster that could not be built whole counts what it holds.
    void BuildRoster();
    // RosterCount as last refreshed, never past what strArray holds.
    int32_t LastRosterIndex() const;
    // Entry i of strArray, 0 <= i <= LastRosterIndex().
    std::u16string_view RosterRow(int64_t i) const { return strArray_[static_cast<size_t>(i)]; }

    // --- What the thread last saw of the desktop --------------------------------
    // After a walk that began at walkedAtMs: notes the handles it met,
    // keeping when each known one was first met. After a walk cut short, no
    // look may follow until the next walk.
    void RememberWalk(uint64_t walkedAtMs);
    // Whether the thread has met every window, by a walk that went through
    // to the end and the looks since: only then may a look stand in for a
    // walk.
    bool HasSeenWindows() const { return hasSeenWindows_; }
    // When the thread last met every window, by a walk or a look.
    uint64_t SeenAtMs() const { return seenAtMs_; }
    // When the thread first met h, or nullptr when its last walk or look did
    // not meet it.
    const SeenWindow* FirstSeen(WindowHandle h) const;
    // The handles that a look met at nowMs: they replace what was seen.
    void RememberLook(const std::vector<WindowHandle>& handles, uint64_t nowMs);
    // The windows of the latest look in the order it met them, each with when
    // it was first met, once that look is remembered: a look that meets the
    // same list in the same order again (a steady desktop) finds each
    // window's entry at its place, with no search. Empty after a walk, or a
    // listing taken from another thread, which change what was seen.
    const std::vector<LookedWindow>& Looked() const { return looked_; }
    std::vector<LookedWindow>& Looked() { return looked_; }
    // Whether handles are the latest look's, in its order.
    bool LooksLikeLatest(const std::vector<WindowHandle>& handles) const;
    // After such a look at nowMs: what was seen stays as it is. (Each kept
    // next read stands as long as it lies after SeenAtMs(): CoverSeen below
    // leaves the ones it passes to be worked out afresh.)
    void RememberSameLook(uint64_t nowMs) { seenAtMs_ = nowMs; }
    // A buffer for the next look's handles, kept from look to look so that a
    // steady desktop's lists need no new memory.
    std::vector<WindowHandle>& LookBuffer() { return lookBuffer_; }
    // Another process's listing at nowMs stood for the thread's own look: the
    // thread's looks go on from there as if it had met the windows it knows,
    // so that its next own look reads what falls due after nowMs, not every
    // read that fell due meanwhile (that process's looks stood for them).
    // Nothing changes while the thread has not met every window.
    void CoverSeen(uint64_t nowMs) {
        if (hasSeenWindows_ && nowMs > seenAtMs_) seenAtMs_ = nowMs;
    }

    // --- When the thread listed, and what it shares -----------------------------
    void NoteListing(uint64_t listedAtMs, bool periodic) {
        latestListingMs_ = listedAtMs;
        hasPeriodicListing_ = periodic;
    }
    uint64_t LatestListingMs() const { return latestListingMs_; }
    // Whether the latest listing was a periodic re-stack's: only such a one
    // may stand for its siblings.
    bool HasPeriodicListing() const { return hasPeriodicListing_; }

    // Shared with the other threads of the process; empty where threads
    // share nothing.
    void ShareWith(std::shared_ptr<ProcessListing> listing) { processListing_ = std::move(listing); }
    ProcessListing* Shared() const { return processListing_.get(); }
    ListingCopy Copy(uint64_t madeMs) const;
    // Takes over another thread's listing as if this thread had made it.
    void Adopt(ListingCopy listing);

private:
    std::shared_ptr<IEnumWindowsSink> CurrentSink_;
    // Every handle the latest walk met, in walk order, and whether that walk
    // went through to the end.
    std::vector<WindowHandle> walkedHandles_;
    bool walkedAll_ = false;

    std::vector<WindowInfo> strWindow_;
    int32_t WindowCount_ = -1;
    int32_t EnumIndex_ = -1;
    std::vector<std::u16string> strArray_;
    int32_t RosterCount_ = -1;

    // Every top-level handle that the latest walk or look met, sorted by
    // handle, and when that walk or look was: what a cheap look compares the
    // desktop with.
    std::vector<SeenWindow> seenWindows_;
    bool hasSeenWindows_ = false;
    uint64_t seenAtMs_ = 0;
    std::vector<LookedWindow> looked_;
    std::vector<WindowHandle> lookBuffer_;

    uint64_t latestListingMs_ = 0;
    bool hasPeriodicListing_ = false;
    std::shared_ptr<ProcessListing> processListing_;
};

}  // namespace nubelo
