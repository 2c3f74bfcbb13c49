#include "stacking/popup_stacking.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/best_effort.h"
#include "core/process_listing.h"
#include "platform/popup_design.h"
#include "stacking/desktop_look.h"
#include "stacking/geometry.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

// Walks for a popup whose window has no sink of its own (or has lost it).
class ForwardingSink final : public IEnumWindowsSink {
public:
    ForwardingSink(PopupStacking& stacking, PopupWindow& window) : stacking_(stacking), window_(window) {}
    void EnumWindow(int32_t hWnd, int16_t& bStop) override { stacking_.EnumWindow(hWnd, bStop); }
    int32_t Identifier() override { return window_.Handle(); }

private:
    PopupStacking& stacking_;
    PopupWindow& window_;
};

constexpr int32_t kMakeRoomPixels = 10;
constexpr int32_t kMostOthersWithoutClosing = 2;  // WindowCount: one to three others
constexpr int32_t kOthersKept = 3;

// The last roster index that may be read: RosterCount as last refreshed,
// never past the roster itself.
int64_t LastRosterIndex(const ThreadState& state) {
    return std::min<int64_t>(state.RosterCount, static_cast<int64_t>(state.strArray.size()) - 1);
}

int32_t Checked32(int64_t v) { return Nearest32(static_cast<double>(v)); }

}  // namespace

PopupStacking::PopupStacking(Desktop& desktop, ThreadState& state, PopupWindow& window)
    : desktop_(desktop), state_(state), window_(window),
      ownSink_(std::make_shared<ForwardingSink>(*this, window)) {}

void PopupStacking::SetSink(std::weak_ptr<IEnumWindowsSink> sink) { sink_ = std::move(sink); }

void PopupStacking::EnumWindow(int32_t hWnd, int16_t& /*bStop*/) {
    // Never stops the walk: a listing visits every top-level window.
    CollectTaggedWindow(state_, desktop_, hWnd);
}

void PopupStacking::Walk() {
    const std::shared_ptr<IEnumWindowsSink> sink = sink_.lock();
    EnumerateWindows(state_, desktop_, sink ? sink : ownSink_);
}

void PopupStacking::ResetEnumIndex() { state_.EnumIndex = -1; }

void PopupStacking::ListOtherPopups() {
    // From here on the thread's lists hold this load's listing, without the
    // new popup: no sibling may take it for a periodic walk of the column.
    state_.hasPeriodicListing = false;
    state_.EnumIndex = -1;
    state_.strWindow.clear();
    const uint64_t walkedAt = desktop_.MonotonicMs();
    Walk();
    RefreshUpperBound(state_, "strWindow");
    RememberWalk(state_, walkedAt);
    state_.latestListingMs = walkedAt;
}

void PopupStacking::ListAll() {
    state_.EnumIndex = -1;
    state_.strWindow.clear();
    state_.strArray.clear();
    Walk();
    RefreshUpperBound(state_, "strWindow");
}

// --- Geometry -------------------------------------------------------------

void PopupStacking::GetWorkArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    const TwipsArea area = WorkAreaInTwips(desktop_.GetWorkArea(), TwipsPerPixel(desktop_));
    left = area.left;
    top = area.top;
    width = area.width;
    height = area.height;
}

void PopupStacking::RefreshWorkArea() { GetWorkArea(WorkLeft_, WorkTop_, WorkWidth_, WorkHeight_); }

PixelRect PopupStacking::NormalRect(WindowHandle h) { return desktop_.GetNormalRect(h); }

// --- Placement ------------------------------------------------------------
//
// Every case puts the popup's right edge on WorkWidth and its top one own
// height below TargetTop, where the slide-in starts. Positions count from
// WorkWidth and WorkHeight alone, as if the work area began at 0, 0: popups
// of every process and build must compute the same column.

void PopupStacking::PlaceNewPopup() {
    const int32_t others = state_.WindowCount;  // number of other popups - 1
    if (others == -1) {
        PlaceAlone();
    } else if (others >= 0 && others <= kMostOthersWithoutClosing) {
        PlaceAboveOthers();
    } else if (others > kMostOthersWithoutClosing) {
        PlaceClosingOldest();
    }
}

void PopupStacking::PlaceAlone() {
    BestEffort([&] { RefreshWorkArea(); });
    BestEffort([&] { window_.SetLeft(WorkWidth_ - window_.Width()); });
    BestEffort([&] { TargetTop_ = Nearest32(WorkHeight_ - window_.Height()); });
    BestEffort([&] { StartTop_ = Nearest32(window_.Height() + TargetTop_); });
    BestEffort([&] { window_.SetTop(StartTop_); });
}

void PopupStacking::PlaceAboveOthers() {
    BestEffort([&] { BuildSortedRoster(state_); });
    BestEffort([&] { RefreshUpperBound(state_, "strArray"); });
    int32_t sum = 0;  // twips: the others stacked with their own heights
    BestEffort([&] {
        const float factor = TwipsPerPixel(desktop_);
        for (int64_t i = 0; i <= LastRosterIndex(state_); ++i) {
            const std::optional<WindowHandle> h = RosterHandle(state_.strArray[static_cast<size_t>(i)]);
            if (!h) continue;
            BestEffort([&] { desktop_.RaiseTopmost(*h); });
            BestEffort([&] {
                const int32_t height = PlacementHeight(NormalRect(*h));
                sum = Nearest32(sum + static_cast<double>(PixelsToTwips(height, factor)));
            });
        }
    });
    BestEffort([&] { RefreshWorkArea(); });
    BestEffort([&] { window_.SetLeft(WorkWidth_ - window_.Width()); });
    BestEffort([&] {
        const int32_t free = Checked32(static_cast<int64_t>(WorkHeight_) - sum);
        TargetTop_ = Nearest32(free - window_.Height());
    });
    BestEffort([&] { StartTop_ = Nearest32(window_.Height() + TargetTop_); });
    BestEffort([&] { window_.SetTop(StartTop_); });
}

void PopupStacking::PlaceClosingOldest() {
    const int32_t others = state_.WindowCount;
    BestEffort([&] { BuildSortedRoster(state_); });
    BestEffort([&] { RefreshUpperBound(state_, "strArray"); });
    // Ask all but the three newest to close; they close on their own threads
    // and stay listed until then.
    BestEffort([&] {
        const int64_t lastToClose = std::min<int64_t>(LastRosterIndex(state_), state_.RosterCount - kOthersKept);
        for (int64_t i = 0; i <= lastToClose; ++i) {
            const std::optional<WindowHandle> h = RosterHandle(state_.strArray[static_cast<size_t>(i)]);
            if (h) BestEffort([&] { desktop_.PostClose(*h); });
        }
    });
    BestEffort([&] { RefreshWorkArea(); });
    BestEffort([&] { window_.SetTimer(TimerId::MoveDown, design::kMoveDownPeriodMs, true); });
    BestEffort([&] { window_.SetLeft(WorkWidth_ - window_.Width()); });
    // One slot of this popup's own height for every popup counted before the
    // close requests, whatever their real heights.
    BestEffort([&] { TargetTop_ = Nearest32(WorkHeight_ - window_.Height() * others - window_.Height()); });
    BestEffort([&] { StartTop_ = Nearest32(window_.Height() + TargetTop_); });
    BestEffort([&] { window_.SetTop(StartTop_); });
}

// --- Re-stack -------------------------------------------------------------

bool PopupStacking::SharesPeriodicListing() {
    if (!state_.hasPeriodicListing) return false;
    const uint64_t now = desktop_.MonotonicMs();
    return now >= state_.latestListingMs && now - state_.latestListingMs < kSharedListingMs;
}

void PopupStacking::ReOrderWindowPosition(bool fromTimer) {
    if (fromTimer && SharesPeriodicListing()) {
        // A popup of this thread looked at the desktop moments ago and moved
        // the whole column, this popup included, into the slots that this
        // re-stack would compute from the same windows. So popups of a thread
        // look once a period between them, however many of them are shown.
        if (state_.WindowCount >= 0) BestEffort([&] { RefreshWorkArea(); });
        CloseIfCrowdedOut();
        return;
    }

    // The periodic re-stack takes another thread's listing of moments ago, or
    // a cheap look where it can vouch for what it finds; a closing popup's
    // re-stack walks, as does any look that cannot.
    const uint64_t walkedAt = desktop_.MonotonicMs();
    uint64_t listedAt = walkedAt;
    if (!fromTimer || !TakeProcessListing(walkedAt, listedAt)) {
        if (!fromTimer || !LookAtDesktop(state_, desktop_, walkedAt)) {
            ListAll();
            RememberWalk(state_, walkedAt);
        }
        if (fromTimer) PublishListing(walkedAt);
    }
    if (!fromTimer && state_.processListing) BestEffort([&] { state_.processListing->Withdraw(); });
    state_.latestListingMs = listedAt;
    // Only a periodic listing is shared. A closing popup's listing still holds
    // the popup that is about to go, and would make a sibling count it.
    state_.hasPeriodicListing = fromTimer;
    if (state_.WindowCount == -1) return;  // nothing carries the tag

    BuildSortedRoster(state_);
    RefreshUpperBound(state_, "strArray");
    BestEffort([&] { RefreshWorkArea(); });
    StackColumn();
    if (fromTimer) CloseIfCrowdedOut();
}

// Another thread of the process listed the popups less than a period ago,
// after this thread's own latest listing: its listing becomes this thread's,
// as if this thread had made it then. The re-stack that follows computes the
// slots that the other thread's re-stack computed.
bool PopupStacking::TakeProcessListing(uint64_t now, uint64_t& listedAt) {
    if (!state_.processListing) return false;
    ProcessListing::Listing listing;
    if (!state_.processListing->Recent(now, kSharedListingMs, state_.latestListingMs, listing)) return false;
    state_.strWindow = std::move(listing.strWindow);
    state_.EnumIndex = static_cast<int32_t>(state_.strWindow.size()) - 1;
    state_.strArray.clear();
    RefreshUpperBound(state_, "strWindow");
    state_.seenWindows = std::move(listing.seenWindows);
    state_.hasSeenWindows = listing.hasSeenWindows;
    state_.fullWalkMs = listing.fullWalkMs;
    listedAt = listing.madeMs;
    return true;
}

void PopupStacking::PublishListing(uint64_t listedAt) {
    if (!state_.processListing) return;
    BestEffort([&] {
        state_.processListing->Publish(
            {listedAt, state_.strWindow, state_.seenWindows, state_.hasSeenWindows, state_.fullWalkMs});
    });
}

// Oldest lowest: each popup's bottom on the top of the one before, every
// right edge on the work area's width, every window keeping its own size.
void PopupStacking::StackColumn() {
    const float factor = TwipsPerPixel(desktop_);
    int64_t below = 0;     // pixels: the heights of all older popups
    int64_t previous = 0;  // pixels: the height of the popup just below
    for (int64_t i = 0; i <= LastRosterIndex(state_); ++i) {
        const std::optional<WindowHandle> h = RosterHandle(state_.strArray[static_cast<size_t>(i)]);
        if (!h) continue;
        BestEffort([&] {
            // A window that has gone reads as all zeros and so takes no room.
            const PixelRect now = NormalRect(*h);
            const int32_t height = PlacementHeight(now);
            const int32_t width = PlacementWidth(now);
            if (i > 0) below += previous;
            previous = height;
            const int32_t x = Nearest32(TwipsToPixels(WorkWidth_, factor) - static_cast<double>(width));
            const int32_t y =
                Nearest32(TwipsToPixels(WorkHeight_, factor) - static_cast<double>(below) - height);
            const PixelRect slot{x, y, x + width, y + height};
            // A window already in its slot is neither moved nor repainted: in
            // a settled column nothing moves. The slot is where the move puts
            // the window on the screen, so it is compared with the window's
            // screen rectangle: the normal one of a window without the
            // tool-window style counts from the work area's corner.
            if (desktop_.GetWindowRect(*h) != slot) desktop_.MoveWindow(*h, x, y, width, height, true);
        });
    }
}

// Popups that arrive at the same moment in different processes each list the
// others before any of them carries the tag, so none asks another to close and
// the column can hold more than it should. Whoever finds itself older than the
// four newest leaves through its ordinary close path; no new traffic between
// processes, and every popup reaches the same verdict from the same roster.
// Only whole identity tags count here: another program's window whose title
// merely starts with the prefix sorts after every real tag, and must not
// crowd a real popup out.
void PopupStacking::CloseIfCrowdedOut() {
    std::vector<std::u16string_view> popups;  // the roster's real popups, oldest first
    for (int64_t i = 0; i <= LastRosterIndex(state_); ++i) {
        const std::u16string_view entry = state_.strArray[static_cast<size_t>(i)];
        if (IsIdentityTag(RosterTitle(entry))) popups.push_back(entry);
    }
    if (popups.size() <= static_cast<size_t>(kColumnPopups)) return;
    const std::u16string own = HandleText(window_.Handle());
    for (size_t i = 0; i < popups.size() - kColumnPopups; ++i) {
        if (RosterHandleText(popups[i]) == own) {
            BestEffort([&] { desktop_.PostClose(window_.Handle()); });
            return;
        }
    }
}

// --- Make room ------------------------------------------------------------
//
// The make-room step acts once and then hands over to the re-stack. A glide
// (10 pixels every 25 ms until roster entry 1 reaches the bottom slot for this
// popup's height) can fight the re-stacks of other threads and processes for
// ever: once entry 0 has closed, they put entry 1 back one own height above
// the bottom, which lies above that bound whenever entry 1 is taller than the
// new popup, so the glide would never end and the column would jitter. The
// first re-stack after the slide-in puts every popup into its final slot in
// either case.

void PopupStacking::MoveDownTick() {
    BestEffort([&] { MakeRoomStep(); });
    FinishMakeRoom();
}

void PopupStacking::MakeRoomStep() {
    // The roster comes from the thread's latest listing; no new walk.
    BuildSortedRoster(state_);
    RefreshUpperBound(state_, "strArray");
    if (state_.RosterCount < 1 || LastRosterIndex(state_) < 1) return;

    const float factor = TwipsPerPixel(desktop_);
    const std::optional<WindowHandle> second = RosterHandle(state_.strArray[1]);
    if (!second) return;
    const int32_t top = PlacementTop(NormalRect(*second));
    const float bound = TwipsToPixels(WorkHeight_, factor) - TwipsToPixels(window_.Height(), factor);
    // At or below the bottom slot, or gone (a gone window reads top 0).
    if (static_cast<double>(top) >= bound || top == 0) return;

    for (int64_t i = 1; i <= LastRosterIndex(state_); ++i) {  // the oldest stays
        const std::optional<WindowHandle> h = RosterHandle(state_.strArray[static_cast<size_t>(i)]);
        if (!h) continue;
        BestEffort([&] {
            const PixelRect now = NormalRect(*h);
            desktop_.RaiseTopmost(*h);
            const int32_t width = PlacementWidth(now);
            const int32_t x = Nearest32(TwipsToPixels(WorkWidth_, factor) - static_cast<double>(width));
            desktop_.MoveWindow(*h, x, Checked32(static_cast<int64_t>(now.top) + kMakeRoomPixels), width,
                                PlacementHeight(now), true);
        });
    }
}

void PopupStacking::FinishMakeRoom() {
    BestEffort([&] { window_.SetTimer(TimerId::MoveDown, design::kMoveDownPeriodMs, false); });
    BestEffort([&] { window_.SetTimer(TimerId::Move, design::kMovePeriodMs, true); });
    BestEffort([&] { window_.SetTimer(TimerId::Display, design::kDisplayPeriodMs, true); });
}

}  // namespace nubelo
