#include "stacking/popup_stacking.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/best_effort.h"
#include "platform/popup_design.h"
#include "stacking/desktop_look.h"
#include "stacking/geometry.h"
#include "stacking/process_listing.h"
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

int32_t Checked32(int64_t v) { return Nearest32(static_cast<double>(v)); }

}  // namespace

PopupStacking::PopupStacking(Desktop& desktop, ColumnLists& lists, PopupWindow& window)
    : desktop_(desktop), lists_(lists), window_(window),
      ownSink_(std::make_shared<ForwardingSink>(*this, window)) {}

void PopupStacking::SetSink(std::weak_ptr<IEnumWindowsSink> sink) { sink_ = std::move(sink); }

void PopupStacking::EnumWindow(int32_t hWnd, int16_t& /*bStop*/) {
    // Never stops the walk: a listing visits every top-level window.
    if (skipSetAside_ && std::binary_search(setAside_.begin(), setAside_.end(), WindowHandle(hWnd))) return;
    CollectTaggedWindow(lists_, desktop_, hWnd);
}

void PopupStacking::Walk() {
    const std::shared_ptr<IEnumWindowsSink> sink = sink_.lock();
    EnumerateWindows(lists_, desktop_, sink ? sink : ownSink_);
}

void PopupStacking::ResetEnumIndex() { lists_.ResetEnumIndex(); }

void PopupStacking::PauseReadingAhead(int pauseMs) {
    const uint64_t start = desktop_.MonotonicMs();
    setAside_.clear();
    BestEffort([&] {
        std::vector<WindowHandle> handles;
        if (!desktop_.ListTopLevelWindows(handles)) return;
        for (const WindowHandle h : handles) {
            if (desktop_.IsCallingThreadWindow(h)) continue;
            const std::u16string title = GetWindowTitle(desktop_, h);
            if (!title.empty() && title != design::kTitle && !CarriesTag(title)) setAside_.push_back(h);
        }
        std::sort(setAside_.begin(), setAside_.end());
    });
    const uint64_t spent = desktop_.MonotonicMs() - start;
    if (spent < uint64_t(pauseMs)) desktop_.Sleep(int(uint64_t(pauseMs) - spent));
}

void PopupStacking::ListOtherPopups() {
    lists_.BeginListing();
    const uint64_t walkedAt = desktop_.MonotonicMs();
    struct Skipping {
        PopupStacking& s;
        explicit Skipping(PopupStacking& stacking) : s(stacking) { s.skipSetAside_ = true; }
        ~Skipping() {
            s.skipSetAside_ = false;
            s.setAside_.clear();  // read once: a later listing reads every window
        }
    } skipping(*this);
    Walk();
    lists_.EndListing();
    lists_.RememberWalk(walkedAt);
    // The thread's lists hold this load's listing, without the new popup: no
    // sibling may take it for a periodic walk of the column.
    lists_.NoteListing(walkedAt, false);
}

void PopupStacking::ListAll() {
    lists_.BeginListing();
    Walk();
    lists_.EndListing();
}

// Visits the windows of roster entries first..last (no further than the
// roster goes), skipping an entry whose handle cannot be read.
template <class F>
void PopupStacking::ForEachRosterWindow(int64_t first, int64_t last, F&& visit) {
    last = std::min<int64_t>(last, lists_.LastRosterIndex());
    for (int64_t i = first; i <= last; ++i) {
        const std::optional<WindowHandle> h = RosterHandle(lists_.RosterRow(i));
        if (h) visit(i, *h);
    }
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
    const int32_t others = lists_.LastListedIndex();  // number of other popups - 1
    if (others == -1) {
        PlaceAlone();
    } else if (others >= 0 && others <= kMostOthersWithoutClosing) {
        PlaceAboveOthers();
    } else if (others > kMostOthersWithoutClosing) {
        PlaceClosingOldest();
    }
}

// The tail of every case: the right edge on WorkWidth, TargetTop one own
// height below spaceAbove() (twips, read once the work area is fresh) and the
// popup one own height below that, where the slide-in starts.
template <class F>
void PopupStacking::PlaceBelow(F&& spaceAbove) {
    BestEffort([&] { RefreshWorkArea(); });
    BestEffort([&] { window_.SetLeft(WorkWidth_ - window_.Width()); });
    BestEffort([&] { TargetTop_ = Nearest32(spaceAbove() - window_.Height()); });
    BestEffort([&] { StartTop_ = Nearest32(window_.Height() + TargetTop_); });
    BestEffort([&] { window_.SetTop(StartTop_); });
}

void PopupStacking::PlaceAlone() {
    PlaceBelow([&] { return static_cast<double>(WorkHeight_); });
}

void PopupStacking::PlaceAboveOthers() {
    BestEffort([&] { lists_.BuildRoster(); });
    int32_t sum = 0;  // twips: the others stacked with their own heights
    BestEffort([&] {
        const float factor = TwipsPerPixel(desktop_);
        ForEachRosterWindow(0, lists_.LastRosterIndex(), [&](int64_t, WindowHandle h) {
            BestEffort([&] { desktop_.RaiseTopmost(h); });
            BestEffort([&] {
                const int32_t height = PlacementHeight(NormalRect(h));
                sum = Nearest32(sum + static_cast<double>(PixelsToTwips(height, factor)));
            });
        });
    });
    PlaceBelow([&] { return static_cast<double>(Checked32(static_cast<int64_t>(WorkHeight_) - sum)); });
}

void PopupStacking::PlaceClosingOldest() {
    const int32_t others = lists_.LastListedIndex();
    BestEffort([&] { lists_.BuildRoster(); });
    // Ask all but the three newest to close; they close on their own threads
    // and stay listed until then.
    BestEffort([&] {
        ForEachRosterWindow(0, int64_t(lists_.LastRosterIndex()) - kOthersKept, [&](int64_t, WindowHandle h) {
            BestEffort([&] { desktop_.PostClose(h); });
        });
    });
    BestEffort([&] { window_.SetTimer(TimerId::MoveDown, design::kMoveDownPeriodMs, true); });
    // One slot of this popup's own height for every popup counted before the
    // close requests, whatever their real heights.
    PlaceBelow([&] { return WorkHeight_ - window_.Height() * others; });
}

void PopupStacking::TakeSlot(const PixelRect& screenRect) {
    const float factor = TwipsPerPixel(desktop_);
    BestEffort([&] { RefreshWorkArea(); });
    BestEffort([&] { window_.SetLeft(WorkWidth_ - window_.Width()); });
    BestEffort([&] {
        TargetTop_ = Nearest32(static_cast<double>(PixelsToTwips(screenRect.bottom, factor)) - window_.Height());
    });
    StartTop_ = TargetTop_;
    BestEffort([&] { window_.SetTop(TargetTop_); });
}

// --- Re-stack -------------------------------------------------------------

bool PopupStacking::SharesPeriodicListing() {
    if (!lists_.HasPeriodicListing()) return false;
    const uint64_t now = desktop_.MonotonicMs();
    const uint64_t listedAt = lists_.LatestListingMs();
    return now >= listedAt && now - listedAt < kSharedListingMs;
}

void PopupStacking::ReOrderWindowPosition(bool fromTimer) {
    if (fromTimer && SharesPeriodicListing()) {
        // A popup of this thread looked at the desktop moments ago and moved
        // the whole column, this popup included, into the slots that this
        // re-stack would compute from the same windows. So popups of a thread
        // look once a period between them, however many of them are shown.
        if (lists_.LastListedIndex() >= 0) BestEffort([&] { RefreshWorkArea(); });
        CloseIfCrowdedOut();
        return;
    }

    // The periodic re-stack takes another thread's or another process's
    // listing of moments ago, or a cheap look where it can vouch for what it
    // finds; a closing popup's re-stack walks, as does any look that cannot.
    const uint64_t walkedAt = desktop_.MonotonicMs();
    uint64_t listedAt = walkedAt;
    PeriodListing made = PeriodListing::Own;
    if (!fromTimer) {
        ListAll();
        lists_.RememberWalk(walkedAt);
    } else if (!TakeProcessListing(walkedAt, listedAt)) {
        made = ListForPeriod(walkedAt);
        PublishListing(walkedAt);
    }
    if (!fromTimer && lists_.Shared()) BestEffort([&] { lists_.Shared()->Withdraw(); });
    // Only a periodic listing is shared. A closing popup's listing still holds
    // the popup that is about to go, and would make a sibling count it.
    lists_.NoteListing(listedAt, fromTimer);
    if (lists_.LastListedIndex() == -1) return;  // nothing carries the tag
    // The publisher re-stacks these very windows this period, into the slots
    // this re-stack would compute; no more of them than the column holds,
    // so none of them is crowded out either.
    if (made == PeriodListing::Watched) return;

    lists_.BuildRoster();
    BestEffort([&] { RefreshWorkArea(); });
    StackColumn();
    if (fromTimer) CloseIfCrowdedOut();
}

// Another thread of the process listed the popups less than a period ago,
// after this thread's own latest listing: its listing becomes this thread's,
// as if this thread had made it then. The re-stack that follows computes the
// slots that the other thread's re-stack computed.
bool PopupStacking::TakeProcessListing(uint64_t now, uint64_t& listedAt) {
    ProcessListing* shared = lists_.Shared();
    if (!shared) return false;
    ProcessListing::Listing listing;
    if (!shared->Recent(now, kSharedListingMs, lists_.LatestListingMs(), listing)) return false;
    listedAt = listing.madeMs;
    lists_.Adopt(std::move(listing));
    return true;
}

// The periodic listing of a process: the one another process of the desktop
// published moments ago, or else a cheap look where it can vouch for what it
// finds, or else a walk. What the process lists itself it offers the others.
PopupStacking::PeriodListing PopupStacking::ListForPeriod(uint64_t now) {
    const PeriodListing taken = TakeDesktopListing(now);
    if (taken != PeriodListing::Own) return taken;
    if (!LookAtDesktop(lists_, desktop_, now)) {
        ListAll();
        lists_.RememberWalk(now);
    }
    PublishDesktopListing(now);
    return PeriodListing::Own;
}

// Of another process's listing only the handles are taken, and only as the
// windows to read: each is read as a walk reads it. The listing stands when
// every one of them still carries the tag and this popup is among them (a
// listing made before this popup took the tag, or one made by another
// program, is no listing of this column); otherwise the process lists for
// itself, its lists holding what it found carrying the tag, if anything.
//
// Read through, a listing of no more windows than the column holds, one of
// them its publisher's own, is watched from then on: while the same
// publisher goes on publishing the same windows, its listing of each period
// is taken without a read and the publisher's re-stack stands for this
// process's, until kVerifiedMs have passed and the windows are read again.
// Only a process that stands in the column with a window of its own, and so
// re-stacks it, can be watched: another program's section costs reads,
// never the re-stack. Whatever the section says, this thread's lists hold
// nothing but what it read itself.
PopupStacking::PeriodListing PopupStacking::TakeDesktopListing(uint64_t now) {
    ProcessListing* shared = lists_.Shared();
    if (!shared) return PeriodListing::Own;
    std::vector<WindowHandle> handles;
    uint32_t publisher = 0;
    bool taken = false;
    BestEffort([&] { taken = shared->TakeFromDesktop(desktop_, now, handles, publisher); });
    if (!taken) return PeriodListing::Own;
    if (std::find(handles.begin(), handles.end(), window_.Handle()) == handles.end()) return PeriodListing::Own;
    const bool fits = handles.size() <= static_cast<size_t>(kColumnPopups);
    if (fits && ListsHold(handles) && shared->Verified(publisher, handles, now, DesktopListing::kVerifiedMs)) {
        lists_.CoverSeen(now);
        BestEffort([&] { shared->NoteTakenFromDesktop(desktop_); });
        return PeriodListing::Watched;
    }
    ColumnLists read;
    read.BeginListing();
    for (const WindowHandle h : handles) CollectTaggedWindow(read, desktop_, h);
    read.EndListing();
    const bool whole = read.LastListedIndex() + 1 == static_cast<int64_t>(handles.size());
    // A listing with windows that have gone or lost the tag since, such as
    // that of a lister whose popup has just closed, still tells which
    // windows carried it: the thread's own look reads those again.
    lists_.BeginListing();
    for (const WindowInfo& record : read.Listed()) lists_.Add(record);
    lists_.EndListing();
    if (!whole) return PeriodListing::Own;
    lists_.CoverSeen(now);
    BestEffort([&] {
        if (fits && std::any_of(handles.begin(), handles.end(),
                                [&](WindowHandle h) { return desktop_.WindowProcessId(h) == publisher; }))
            shared->NoteVerified(publisher, handles, now);
    });
    BestEffort([&] { shared->NoteTakenFromDesktop(desktop_); });
    return PeriodListing::Read;
}

// Whether the thread's latest listing holds exactly these windows, in this
// order.
bool PopupStacking::ListsHold(const std::vector<WindowHandle>& handles) const {
    const std::vector<WindowInfo>& listed = lists_.Listed();
    if (lists_.LastListedIndex() + 1 != static_cast<int64_t>(handles.size()) || listed.size() < handles.size())
        return false;
    for (size_t i = 0; i < handles.size(); ++i)
        if (ParseHandleText(listed[i].HandleText) != handles[i]) return false;
    return true;
}

void PopupStacking::PublishDesktopListing(uint64_t listedAt) {
    ProcessListing* shared = lists_.Shared();
    if (!shared) return;
    BestEffort([&] {
        std::vector<WindowHandle> handles;
        for (const WindowInfo& record : lists_.Listed())
            if (const std::optional<WindowHandle> h = ParseHandleText(record.HandleText)) handles.push_back(*h);
        shared->PublishToDesktop(desktop_, listedAt, handles);
    });
}

void PopupStacking::PublishListing(uint64_t listedAt) {
    ProcessListing* shared = lists_.Shared();
    if (!shared) return;
    BestEffort([&] { shared->Publish(lists_.Copy(listedAt)); });
}

// Oldest lowest: each popup's bottom on the top of the one before, every
// right edge on the work area's width, every window keeping its own size.
void PopupStacking::StackColumn() {
    const float factor = TwipsPerPixel(desktop_);
    int64_t below = 0;     // pixels: the heights of all older popups
    int64_t previous = 0;  // pixels: the height of the popup just below
    ForEachRosterWindow(0, lists_.LastRosterIndex(), [&](int64_t i, WindowHandle h) {
        BestEffort([&] {
            // A window that has gone reads as all zeros and so takes no room.
            const PixelRect now = NormalRect(h);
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
            if (desktop_.GetWindowRect(h) != slot) desktop_.MoveWindow(h, x, y, width, height, true);
        });
    });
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
    for (int64_t i = 0; i <= lists_.LastRosterIndex(); ++i) {
        const std::u16string_view entry = lists_.RosterRow(i);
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
    lists_.BuildRoster();
    if (lists_.LastRosterIndex() < 1) return;

    const float factor = TwipsPerPixel(desktop_);
    const std::optional<WindowHandle> second = RosterHandle(lists_.RosterRow(1));
    if (!second) return;
    const int32_t top = PlacementTop(NormalRect(*second));
    const float bound = TwipsToPixels(WorkHeight_, factor) - TwipsToPixels(window_.Height(), factor);
    // At or below the bottom slot, or gone (a gone window reads top 0).
    if (static_cast<double>(top) >= bound || top == 0) return;

    ForEachRosterWindow(1, lists_.LastRosterIndex(), [&](int64_t, WindowHandle h) {  // the oldest stays
        BestEffort([&] {
            const PixelRect now = NormalRect(h);
            desktop_.RaiseTopmost(h);
            const int32_t width = PlacementWidth(now);
            const int32_t x = Nearest32(TwipsToPixels(WorkWidth_, factor) - static_cast<double>(width));
            desktop_.MoveWindow(h, x, Checked32(static_cast<int64_t>(now.top) + kMakeRoomPixels), width,
                                PlacementHeight(now), true);
        });
    });
}

void PopupStacking::FinishMakeRoom() {
    BestEffort([&] { window_.SetTimer(TimerId::MoveDown, design::kMoveDownPeriodMs, false); });
    BestEffort([&] {
        if (restackStart_) restackStart_();
        else window_.SetTimer(TimerId::Move, design::kMovePeriodMs, true);
    });
    BestEffort([&] { window_.SetTimer(TimerId::Display, design::kDisplayPeriodMs, true); });
}

}  // namespace nubelo
