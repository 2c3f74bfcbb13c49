// The re-stack: every tagged window of every process in its slot, oldest
// lowest; and what it costs: one walk per thread per period, no move for a
// window already in its slot, and popups crowded out of the column leaving.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "stacking/roster.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

using testing::Column;
using testing::OwnPopup;
using testing::Tag;

uint64_t MoveCalls(sim::Thread& t) { return t.Counters().movesChanged + t.Counters().movesUnchanged; }

TEST(Restack, StacksEveryTaggedWindowFromTheBottomRightKeepingSizesAndZOrder) {
    //   +--------+   own popup, newest      344 x 82
    //  +----------+  third                  400 x 60, hidden
    //    +------+    second                 300 x 100
    //   +--------+   oldest                 344 x 82   bottom on 1040
    //            ^ right edges on 1920
    Column c;
    const WindowHandle oldest = c.AddPeerPopup(1, {5, 5, 349, 87});
    const WindowHandle third = c.world.AddWindow(c.peer, Tag(3), "NubeloPopup", {700, 0, 1100, 60}, false);
    const WindowHandle second = c.AddPeerPopup(2, {0, 500, 300, 600});
    const WindowHandle plain = c.world.AddWindow(c.peer, u"Editor", "plain", {10, 10, 500, 500});
    OwnPopup p = c.NewPopup();
    p.window->SetTitle(Tag(4));
    const std::vector<WindowHandle> zBefore = c.world.ZOrder();

    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(c.RectOf(oldest), (PixelRect{1576, 958, 1920, 1040}));
    EXPECT_EQ(c.RectOf(second), (PixelRect{1620, 858, 1920, 958}));
    EXPECT_EQ(c.RectOf(third), (PixelRect{1520, 798, 1920, 858}));
    EXPECT_EQ(c.RectOf(p.Handle()), (PixelRect{1576, 716, 1920, 798}));
    EXPECT_EQ(c.RectOf(plain), (PixelRect{10, 10, 500, 500})) << "an untagged window stays put";
    EXPECT_EQ(c.world.ZOrder(), zBefore) << "the re-stack changes no z-order";
    EXPECT_FALSE(c.world.Window(third)->visible) << "nor visibility";
    EXPECT_FALSE(c.world.Window(oldest)->topmost);

    const uint64_t before = MoveCalls(c.own);
    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(MoveCalls(c.own), before) << "a settled column is not moved or repainted";
}

TEST(Restack, CountsFromTheWorkAreaSizeAloneWhenItDoesNotStartAtTheOrigin) {
    Column c;
    c.world.SetWorkArea({62, 40, 1920, 1080});
    const WindowHandle oldest = c.AddPeerPopup(1, {0, 0, 344, 82});
    OwnPopup p = c.NewPopup();
    p.window->SetTitle(Tag(2));
    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(c.RectOf(oldest), (PixelRect{1858 - 344, 1040 - 82, 1858, 1040}));
    EXPECT_EQ(c.RectOf(p.Handle()), (PixelRect{1858 - 344, 1040 - 164, 1858, 1040 - 82}));
}

// A tagged window without the tool-window style (as another build's popup
// may be) reports its normal rectangle in workspace coordinates, which count
// from the work area's corner; the move takes screen coordinates. It is moved
// exactly when its screen rectangle is out of its slot.
TEST(Restack, WindowWithoutTheToolWindowStyleIsMovedExactlyWhenOutOfItsSlot) {
    struct Case {
        const char* name;
        PixelRect area;
        PixelRect at;  // on the screen
        bool moved;
    };
    // The slot of a 344 x 82 oldest popup counts from the work area's size.
    const PixelRect top{0, 40, 1920, 1080}, left{62, 0, 1920, 1040};
    const PixelRect topSlot{1576, 958, 1920, 1040}, leftSlot{1514, 958, 1858, 1040};
    const Case cases[] = {
        {"task bar at the top, in its slot", top, topSlot, false},
        {"task bar at the top, off by the work area's offset", top, {1576, 998, 1920, 1080}, true},
        {"task bar at the top, elsewhere", top, {0, 0, 344, 82}, true},
        {"task bar at the left, in its slot", left, leftSlot, false},
        {"task bar at the left, off by the work area's offset", left, {1576, 958, 1920, 1040}, true},
        {"task bar at the left, elsewhere", left, {1514, 957, 1858, 1039}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Column c;
        c.world.SetWorkArea(k.area);
        const WindowHandle peer = c.world.AddWindow(c.peer, Tag(1), "NubeloPopup", {0, 0, 344, 82});
        OwnPopup p = c.NewPopup();
        p.window->SetTitle(Tag(2));
        p.stacking->ReOrderWindowPosition(false);  // the own popup into its slot
        const PixelRect slot = k.area.left ? leftSlot : topSlot;
        ASSERT_EQ(c.RectOf(peer), slot);

        c.world.SetWindowRect(peer, k.at);
        const uint64_t before = MoveCalls(c.own);
        p.stacking->ReOrderWindowPosition(false);
        EXPECT_EQ(MoveCalls(c.own) - before, k.moved ? 1u : 0u);
        EXPECT_EQ(c.RectOf(peer), slot);
    }
}

TEST(Restack, WithNoTaggedWindowMovesNothingAndLeavesTheRosterEmpty) {
    Column c;
    c.world.AddWindow(c.peer, u"Editor", "plain", {10, 10, 500, 500});
    OwnPopup p = c.NewPopup();  // still the design title
    p.stacking->ReOrderWindowPosition(true);
    EXPECT_EQ(MoveCalls(c.own), 0u);
    EXPECT_EQ(c.State().column.LastListedIndex(), -1);
    EXPECT_EQ(c.State().column.LastRosterIndex(), -1);
}

// Forwards to the popup's sink and destroys a window at the n-th call: the
// window is listed, then gone when the re-stack reads its rectangle.
class VanishingSink final : public IEnumWindowsSink {
public:
    VanishingSink(PopupStacking& s, std::function<void()> vanish, int at) : s_(s), vanish_(vanish), at_(at) {}
    void EnumWindow(int32_t h, int16_t& stop) override {
        s_.EnumWindow(h, stop);
        if (++calls_ == at_) vanish_();
    }
    int32_t Identifier() override { return 0; }

private:
    PopupStacking& s_;
    std::function<void()> vanish_;
    int at_, calls_ = 0;
};

TEST(Restack, WindowThatVanishesAfterItWasListedTakesNoRoom) {
    Column c;
    const WindowHandle oldest = c.AddPeerPopup(1, {0, 0, 344, 82});
    const WindowHandle second = c.AddPeerPopup(2, {0, 0, 344, 100});
    OwnPopup p = c.NewPopup();
    p.window->SetTitle(Tag(3));
    auto sink = std::make_shared<VanishingSink>(*p.stacking, [&] { c.world.DestroyWindow(oldest); },
                                                int(c.world.ZOrder().size()));
    p.stacking->SetSink(sink);
    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(c.State().column.LastRosterIndex(), 2) << "the gone window is still listed";
    EXPECT_EQ(c.RectOf(second), (PixelRect{1576, 940, 1920, 1040})) << "and takes no room";
    EXPECT_EQ(c.RectOf(p.Handle()), (PixelRect{1576, 858, 1920, 940}));
    EXPECT_TRUE(c.world.Errors().empty());
}

TEST(Restack, PopupsOfOneThreadShareOneListingPerPeriod) {
    Column c;
    c.AddPeerPopups({82, 82});
    std::vector<OwnPopup> popups;
    for (int k = 0; k < 3; ++k) {
        popups.push_back(c.NewPopup());
        popups.back().window->SetTitle(Tag(10 + k));
    }
    const int phases[] = {0, 30, 80};  // the three re-stack timers, out of step
    const uint64_t listingsBefore = c.own.Counters().Listings();
    for (int t = 0; t < 1000; t += 10) {
        for (size_t k = 0; k < popups.size(); ++k) {
            if ((t - phases[k]) % 100 == 0 && t >= phases[k]) popups[k].stacking->ReOrderWindowPosition(true);
        }
        c.world.Advance(10);
    }
    const uint64_t listings = c.own.Counters().Listings() - listingsBefore;
    EXPECT_GE(listings, 10u);
    EXPECT_LE(listings, 11u) << "30 re-stacks a second, about one listing a period";
    EXPECT_EQ(c.own.Counters().movesChanged, 5u) << "the first listing put each of the five into its slot";
    EXPECT_EQ(c.own.Counters().movesUnchanged, 0u);
    EXPECT_EQ(c.RectOf(popups[2].Handle()).top, 1040 - 5 * 82);

    // Right after a listing a periodic re-stack shares it. A closing popup's
    // re-stack always walks, and neither its listing (which still holds the
    // closing popup) nor a load's (which lacks the loading one) is shared.
    const uint64_t at = c.own.Counters().Listings();
    const uint64_t walksAt = c.own.Counters().walks;
    popups[0].stacking->ReOrderWindowPosition(true);
    EXPECT_EQ(c.own.Counters().Listings(), at) << "shared: popup 2 looked 20 ms ago";
    popups[1].stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(c.own.Counters().Listings(), at + 1);
    EXPECT_EQ(c.own.Counters().walks, walksAt + 1) << "a closing popup's re-stack walks";
    popups[0].stacking->ReOrderWindowPosition(true);
    EXPECT_EQ(c.own.Counters().Listings(), at + 2);
    OwnPopup loading = c.NewPopup();
    loading.stacking->ListOtherPopups();
    popups[2].stacking->ReOrderWindowPosition(true);
    EXPECT_EQ(c.own.Counters().Listings(), at + 4);
}

struct CrowdCase {
    const char* name;
    int peers;                        // tagged peer windows, stamps 1..peers
    std::vector<std::u16string> own;  // own popups' titles
    std::vector<bool> closes;
    std::vector<std::u16string> foreign = {};  // other programs' windows
};

const CrowdCase kCrowdCases[] = {
    {"five, the own one oldest", 4, {Tag(0)}, {true}},
    {"five, the own one second oldest", 4, {Tag(2)}, {false}},
    {"four, the own one oldest", 3, {Tag(0)}, {false}},
    {"seven, two own among the three oldest, the second sharing the walk", 5,
     {Tag(0), u"Quorvanta Popup 2031-11-05 13:00:01.50000"}, {true, true}},
    {"six, own oldest and newest", 4, {Tag(0), Tag(9)}, {true, false}},
    // Titles that start with the prefix but are no whole tag sort after every
    // real one; they are stacked, but never count as popups here.
    {"four and another program's prefixed title, the own one oldest", 3, {Tag(0)}, {false},
     {u"Quorvanta Popup notes"}},
    {"four and titles one character off the tag's format, the own one oldest", 3, {Tag(0)}, {false},
     {u"Quorvanta Popup 2031-11-05 13:00:09.000070", u"Quorvanta Popup 2031-11-05 13:00:09.0000x",
      u"Quorvanta Popup 2031/11/05 13:00:09.00007"}},
    {"five and another program's prefixed title, the own one oldest", 4, {Tag(0)}, {true},
     {u"Quorvanta Popup notes"}},
};

TEST(Restack, PopupOlderThanTheFourNewestClosesItself) {
    for (const CrowdCase& cc : kCrowdCases) {
        SCOPED_TRACE(cc.name);
        Column c;
        for (int k = 1; k <= cc.peers; ++k) c.AddPeerPopup(k, {0, 0, 344, 82});
        for (const std::u16string& title : cc.foreign) c.world.AddWindow(c.peer, title, "Notes", {0, 0, 300, 200});
        std::vector<OwnPopup> own;
        for (const std::u16string& title : cc.own) {
            own.push_back(c.NewPopup());
            own.back().window->SetTitle(title);
        }
        const uint64_t walksBefore = c.own.Counters().walks;
        for (OwnPopup& p : own) p.stacking->ReOrderWindowPosition(true);
        EXPECT_EQ(c.own.Counters().walks, walksBefore + 1);
        c.world.Advance(0);  // posted closes arrive
        for (size_t k = 0; k < own.size(); ++k) {
            EXPECT_EQ(own[k].window->Destroyed(), bool(cc.closes[k])) << "own popup " << k;
        }
    }
}

TEST(Restack, ClosingPopupsReStackDoesNotCloseItselfAgain) {
    Column c;
    for (int k = 1; k <= 5; ++k) c.AddPeerPopup(k, {0, 0, 344, 82});
    OwnPopup p = c.NewPopup();
    p.window->SetTitle(Tag(0));
    p.stacking->ReOrderWindowPosition(false);
    EXPECT_EQ(c.own.Counters().closesPosted, 0u);
}

}  // namespace
}  // namespace nubelo
