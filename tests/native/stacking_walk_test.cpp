// The walk over all top-level windows and the two text reads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "stacking/roster.h"
#include "stacking/window_walk.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

using testing::Tag;

// A sink that records what it is handed, stops at its k-th window when told
// to, and can start a nested walk or fail.
class RecordingSink final : public IEnumWindowsSink {
public:
    // Handles in the order the walk handed them over. A window is recorded before the sink can
    // fail or stop, so the one at which it throws or stops is counted too.
    std::vector<int32_t> seen;
    int identifierReads = 0;
    // One-based, like throwAt: it is compared with the size of seen after the push, which is at
    // least 1, so 0 never matches.
    int stopAt = 0;       // 0: never
    int throwAt = 0;      // 0: never
    bool identifierThrows = false;
    std::function<void()> onFirst;

    void EnumWindow(int32_t hWnd, int16_t& bStop) override {
        EXPECT_EQ(bStop, 0) << "bStop is false on entry";
        seen.push_back(hWnd);
        const int k = int(seen.size());
        // Runs inside the first callback, so a walk started from here really is nested: the outer
        // one has not returned yet.
        if (k == 1 && onFirst) onFirst();
        if (k == throwAt) throw std::runtime_error("sink failed");
        if (k == stopAt) bStop = 1;  // any non-zero value stops
    }
    int32_t Identifier() override {
        // Counted before the throw, so a read that fails still shows up in identifierReads.
        ++identifierReads;
        if (identifierThrows) throw std::runtime_error("no identifier");
        return 42;
    }
};

struct WalkTest : ::testing::Test {
    sim::World world;
    sim::Thread& t = world.AddThread();
    ThreadState& state = *StateOf(t);

    void SetUp() override {
        // Visible and hidden windows alternate. The tests compare against the whole z-order, so a
        // walk that skipped hidden windows would fail them.
        for (int k = 0; k < 6; ++k) world.AddWindow(t, u"window", "plain", {0, 0, 10, 10}, k % 2 == 0);
    }
    void Walk(const std::shared_ptr<RecordingSink>& sink) { EnumerateWindows(state.column, t.Desktop(), sink); }
};

TEST_F(WalkTest, VisitsEveryWindowOnceOrStopsAtTheKthAndAlwaysEmptiesTheSlot) {
    const std::vector<WindowHandle> all = world.ZOrder();
    // With six windows k runs from 0 to 7: 0 never stops, 1 to 6 stop at that window, and 7 asks
    // for a stop past the end, which must behave like no stop at all.
    for (int k = 0; k <= int(all.size()) + 1; ++k) {
        auto sink = std::make_shared<RecordingSink>();
        sink->stopAt = k;
        Walk(sink);
        // For k = 3 the first three handles of the z-order are expected. For k = 0, or k past the
        // end, it is the whole list.
        const size_t expected = (k == 0 || k > int(all.size())) ? all.size() : size_t(k);
        EXPECT_EQ(sink->seen, std::vector<int32_t>(all.begin(), all.begin() + expected)) << "stop at " << k;
        EXPECT_EQ(sink->identifierReads, 1) << "the Identifier is read once per walk";
        EXPECT_EQ(state.column.CurrentSink(), nullptr) << "the slot is empty after the walk";
        // Walk takes the pointer by const reference, so the local variable is the only owner
        // unless the walk kept a copy.
        EXPECT_EQ(sink.use_count(), 1) << "the walk holds no reference afterwards";
    }
}

TEST_F(WalkTest, NestedCallDoesNothingAndTheOuterWalkCompletes) {
    auto inner = std::make_shared<RecordingSink>();
    auto outer = std::make_shared<RecordingSink>();
    // The lambda captures by reference and runs while Walk(outer) is on the stack. The slot is
    // then occupied by outer, and that is the condition under which the inner call must return
    // without touching its sink.
    outer->onFirst = [&] {
        EXPECT_EQ(state.column.CurrentSink(), outer) << "the slot holds the walk's sink";
        Walk(inner);
    };
    Walk(outer);
    EXPECT_TRUE(inner->seen.empty()) << "the inner sink gets no call";
    EXPECT_EQ(inner->identifierReads, 0) << "nor is its Identifier read";
    EXPECT_EQ(outer->seen.size(), world.ZOrder().size()) << "the outer walk goes on to the end";

    // The same inner sink is used again. It is still empty after the refused call, so its count
    // now equals exactly one full walk.
    Walk(inner);
    EXPECT_EQ(inner->seen.size(), world.ZOrder().size()) << "a later call walks again";
}

TEST_F(WalkTest, FailingSinkEndsTheWalkWithoutEscapingAndLeavesTheSlotEmpty) {
    auto failing = std::make_shared<RecordingSink>();
    // The sink records window 2 and then throws, so a size of 2 proves that no further window was
    // handed over after the exception.
    failing->throwAt = 2;
    EXPECT_NO_THROW(Walk(failing));
    EXPECT_EQ(failing->seen.size(), 2u) << "no window after the failure";
    EXPECT_EQ(state.column.CurrentSink(), nullptr);

    auto noIdentifier = std::make_shared<RecordingSink>();
    noIdentifier->identifierThrows = true;
    EXPECT_NO_THROW(Walk(noIdentifier));
    EXPECT_EQ(state.column.CurrentSink(), nullptr);

    // A fresh sink on the same thread state: had a failure left the slot occupied, this walk would
    // be refused like a nested one and seen would stay empty.
    auto next = std::make_shared<RecordingSink>();
    Walk(next);
    EXPECT_EQ(next->seen.size(), world.ZOrder().size()) << "the thread can walk again";
}

TEST_F(WalkTest, TextReadsFollowTheCopiedCount) {
    Desktop& d = t.Desktop();
    const WindowHandle untitled = world.AddWindow(t, u"", "cls", {});
    // Sampled before the read, so the comparison measures just the one GetWindowTitle call.
    const uint64_t copiesBefore = t.Counters().titleReads;
    EXPECT_EQ(GetWindowTitle(d, untitled), u"");
    EXPECT_EQ(t.Counters().titleReads, copiesBefore) << "an empty title is not copied";

    const WindowHandle growing = world.AddWindow(t, u"short", "cls", {});
    // The title changes between the length read and the copy. "short" reports 5 units, so of the
    // longer text only the first five arrive, the blank after "much" included.
    world.ChangeTitleAfterLengthRead(growing, u"much longer title");
    EXPECT_EQ(GetWindowTitle(d, growing), u"much ") << "never more than the first reported length";

    const WindowHandle shrinking = world.AddWindow(t, u"a long title", "cls", {});
    // Here the length read promises 12 units and the copy delivers 2. The result must have the
    // size of the copy, with nothing left over behind "ab".
    world.ChangeTitleAfterLengthRead(shrinking, u"ab");
    EXPECT_EQ(GetWindowTitle(d, shrinking), u"ab") << "the copy's count decides";

    const WindowHandle accented = world.AddWindow(t, u"caf\u00e9", "cls", {});
    EXPECT_EQ(GetWindowTitle(d, accented), u"caf\u00e9") << "read through the ANSI code page";

    const std::string longClass(259, 'k');
    const WindowHandle classy = world.AddWindow(t, u"x", longClass, {});
    EXPECT_EQ(GetWindowClass(d, classy), std::u16string(longClass.begin(), longClass.end()));

    world.DestroyWindow(classy);
    EXPECT_EQ(GetWindowTitle(d, classy), u"") << "a handle that names no window";
    EXPECT_EQ(GetWindowClass(d, classy), u"");
}

TEST(Listing, CollectsTaggedWindowsOnlyHiddenOnesIncluded) {
    testing::Column c;
    const WindowHandle shown = c.AddPeerPopup(1, {0, 0, 10, 10});
    const WindowHandle hidden = c.world.AddWindow(c.peer, Tag(2), "other", {}, false);
    // Three near misses and hits around the tag's prefix: lower case does not count, a missing
    // final blank does not count, and the prefix with its blank is enough even with no time stamp
    // after it.
    c.world.AddWindow(c.peer, u"quorvanta popup 2031", "x", {});
    c.world.AddWindow(c.peer, u"Quorvanta Popup", "x", {});
    const WindowHandle bare = c.world.AddWindow(c.peer, u"Quorvanta Popup ", "x", {});
    testing::OwnPopup p = c.NewPopup();

    p.stacking->ListOtherPopups();
    const ColumnLists& s = c.State().column;
    // The index is zero-based, so 2 means three entries. The popup of this test still has its
    // design title and is therefore left out.
    ASSERT_EQ(s.LastListedIndex(), 2) << "three tagged windows; the loading popup is not one of them";
    // Keyed by handle text so that the checks do not depend on the order in which the walk met the
    // windows.
    std::map<std::u16string, WindowInfo> byHandle;
    for (const WindowInfo& w : s.Listed()) byHandle[w.HandleText] = w;
    EXPECT_EQ(byHandle[HandleText(shown)].VisibleText, u"1");
    EXPECT_EQ(byHandle[HandleText(shown)].ClassName, u"NubeloPopup");
    EXPECT_EQ(byHandle[HandleText(hidden)].VisibleText, u"0") << "a hidden tagged window is collected";
    EXPECT_EQ(byHandle[HandleText(hidden)].Title, Tag(2));
    EXPECT_EQ(byHandle[HandleText(bare)].Title, u"Quorvanta Popup ");

    // Tag(3) reads 13:00:03, later than Tag(1) and Tag(2), so the popup must sort behind them. Its
    // window now carries the tag, which raises the last index from 2 to 3.
    p.window->SetTitle(Tag(3));
    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(s.LastListedIndex(), 3) << "once it carries the tag, a popup finds itself";
    ASSERT_EQ(s.LastRosterIndex(), 3);
    EXPECT_EQ(RosterHandle(s.RosterRow(3)), p.Handle()) << "the newest is last";
}

}  // namespace
}  // namespace nubelo
