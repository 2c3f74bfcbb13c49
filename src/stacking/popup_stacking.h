// A popup's part in the shared column: its listing sink, its roster, the
// geometry queries and the placement, re-stack and make-room steps.
//
// The column is a protocol between processes that share nothing but the
// window system: every popup computes the same slots from the same titles,
// heights and work area. The order, the formulas and the tag must therefore
// stay exactly as they are; what may change is only how often the work is
// done.
//
// The names that every build of the column keeps: PlaceNewPopup,
// ReOrderWindowPosition and GetWorkArea, the steps; WorkLeft, WorkTop,
// WorkWidth and WorkHeight, the work area in twips; TargetTop, where the
// slide-in ends, and StartTop, where it starts (one own height lower);
// tmrMoveDown, the make-room timer. The lists are explained in
// column_lists.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "stacking/column_lists.h"
#include "stacking/window_walk.h"

namespace nubelo {

class PopupStacking {
public:
    // The lists are the thread's; they outlive the stacking.
    PopupStacking(Desktop& desktop, ColumnLists& lists, PopupWindow& window);

    // The sink handed to every walk this popup makes (the popup window itself).
    // Until one is set, or once it has gone, the popup walks with a sink of its
    // own that forwards to EnumWindow.
    void SetSink(std::weak_ptr<IEnumWindowsSink> sink);

    // How the make-room finish starts the periodic re-stack. Unset, it starts
    // the window's own tmrMove, as designed.
    void SetRestackStart(std::function<void()> start) { restackStart_ = std::move(start); }

    // The sink's EnumWindow: collects a tagged window into the thread's lists.
    // Never sets bStop.
    void EnumWindow(int32_t hWnd, int16_t& bStop);

    // The load's reset of the thread's enumeration index, before any listing.
    void ResetEnumIndex();
    // The load's pause of pauseMs, which it spends reading ahead for
    // ListOtherPopups, sleeping for what is left of it. It reads the title of
    // every window that another thread owns (which runs no code on this
    // thread) and sets aside those whose title can neither be the tag nor
    // become it before the pause ends: a title that is not empty, is not the
    // design title and does not carry the tag. A popup of any build bears its
    // design title from its creation until its load writes the tag, after a
    // pause of its own as long as this one, so such a window is no popup at
    // the end of this pause either.
    void PauseReadingAhead(int pauseMs);
    // Empties the list, walks and refreshes WindowCount. Run before the
    // popup's own title carries the tag, so it lists the others. The walk
    // meets every window, in the walk's order and through the sink; it reads
    // the title of each, except where the pause set a window aside.
    void ListOtherPopups();
    // Once per popup, inside its load, after ListOtherPopups: Left, Top,
    // TargetTop, StartTop and the work area; may raise or close other popups
    // and start tmrMoveDown.
    void PlaceNewPopup();
    // In place of the listing and the placement, for a popup that takes the
    // slot of one that gave it up: its bottom edge on that window's (screen
    // pixels), its right edge on WorkWidth, and TargetTop and StartTop both
    // there, so that it shows in its slot without a slide.
    void TakeSlot(const PixelRect& screenRect);
    // Moves every tagged window of every process into its slot. fromTimer: the
    // periodic re-stack (which popups of one thread share within a period, and
    // which closes a popup crowded out of the column); false for the re-stack
    // of a closing popup, which always walks.
    void ReOrderWindowPosition(bool fromTimer);
    void MoveDownTick();  // tick of tmrMoveDown

    void GetWorkArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height);
    int32_t TargetTop() const { return TargetTop_; }
    int32_t StartTop() const { return StartTop_; }
    int32_t WorkWidth() const { return WorkWidth_; }
    int32_t WorkHeight() const { return WorkHeight_; }

    // A periodic re-stack within this long after the latest periodic listing
    // of its thread, or of another thread of its process, reuses it. Below
    // the 100 ms period, so the process still lists once a period when timer
    // ticks jitter.
    static constexpr uint64_t kSharedListingMs = 75;
    // The column holds this many popups; older ones beyond them close.
    static constexpr int32_t kColumnPopups = 4;

private:
    void ListAll();
    void Walk();
    bool SharesPeriodicListing();
    bool TakeProcessListing(uint64_t now, uint64_t& listedAt);
    void PublishListing(uint64_t listedAt);
    // What a periodic listing of the process came from.
    enum class PeriodListing {
        Own,      // a look or a walk of this thread
        Read,     // another process's listing, its windows read through
        Watched,  // another process's listing known from before: its
                  // publisher re-stacks the column this period
    };
    PeriodListing ListForPeriod(uint64_t now);
    PeriodListing TakeDesktopListing(uint64_t now);
    bool ListsHold(const std::vector<WindowHandle>& handles) const;
    void PublishDesktopListing(uint64_t listedAt);
    void StackColumn();
    void CloseIfCrowdedOut();
    void MakeRoomStep();
    void FinishMakeRoom();
    void RefreshWorkArea();
    PixelRect NormalRect(WindowHandle h);

    void PlaceAlone();
    void PlaceAboveOthers();
    void PlaceClosingOldest();
    template <class F>
    void PlaceBelow(F&& spaceAbove);
    template <class F>
    void ForEachRosterWindow(int64_t first, int64_t last, F&& visit);

    Desktop& desktop_;
    ColumnLists& lists_;
    PopupWindow& window_;
    std::weak_ptr<IEnumWindowsSink> sink_;
    std::shared_ptr<IEnumWindowsSink> ownSink_;
    std::function<void()> restackStart_;
    // Windows that the pause set aside (sorted), for the load's walk alone.
    std::vector<WindowHandle> setAside_;
    bool skipSetAside_ = false;
    int32_t WorkLeft_ = 0, WorkTop_ = 0, WorkWidth_ = 0, WorkHeight_ = 0;
    int32_t TargetTop_ = 0, StartTop_ = 0;
};

}  // namespace nubelo
