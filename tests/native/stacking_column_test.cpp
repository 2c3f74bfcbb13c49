// The shared column end to end on the simulated desktop: real popups shown by
// several threads and processes, arriving, timing out, killed and crowding in
// at the same moment, with nothing between them but the window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <sstream>
#include <string>
#include <vector>

#include "popup/show_popup.h"
#include "stacking/roster.h"
#include "column_support.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

TEST(Column, ThreeProcessesArrivingAndClosingKeepOneColumn) {
    sim::World world;
    sim::Thread* hosts[] = {&world.AddThread(), &world.AddThread(), &world.AddThread()};
    // Staggered arrivals of mixed heights and lifetimes across the processes.
    const struct {
        uint64_t at;
        int host, seconds, height;
    } arrivals[] = {
        {0, 0, 4, 0},      {150, 1, 9, 1500},  {700, 2, 2, 0},     {1300, 0, 8, 2000},
        {1900, 1, 12, 0},  {2600, 2, 5, 1300}, {3300, 0, 3, 0},
    };
    uint64_t now = 0;
    for (const auto& a : arrivals) {
        world.Advance(a.at - now);
        now = a.at;
        Show(*hosts[a.host], a.seconds, a.height);
    }
    // Check the column at quiet moments: after the last arrival has slid in,
    // and after the closes that follow.
    for (const uint64_t at : {4000u, 5600u, 7500u, 10000u, 13000u, 16000u}) {
        world.Advance(at - now);
        now = at;
        SCOPED_TRACE("at " + std::to_string(at) + " ms");
        EXPECT_TRUE(IsSettledColumn(world));
        EXPECT_LE(LivePopups(world).size(), 4u);
    }
    EXPECT_TRUE(world.Errors().empty());
}

TEST(Column, FifthPopupClosesTheOldestAndTheOthersMakeRoom) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    for (int k = 0; k < 4; ++k) {
        Show(k % 2 ? b : a, 0);
        world.Advance(600);
    }
    ASSERT_EQ(LivePopups(world).size(), 4u);
    ASSERT_TRUE(IsSettledColumn(world));
    const WindowHandle oldest = LivePopups(world)[0].handle;

    Show(b, 0);
    world.Advance(1000);
    const std::vector<Live> live = LivePopups(world);
    EXPECT_EQ(live.size(), 4u);
    EXPECT_FALSE(world.Window(oldest)) << "the oldest was asked to close";
    EXPECT_TRUE(IsSettledColumn(world));
}

TEST(Column, PopupsLoadedAtTheSameMomentInManyProcessesSettleToFour) {
    // Each lists the others before any carries the tag, so none asks another
    // to close; those older than the four newest then leave by themselves.
    sim::World world;
    std::vector<sim::Thread*> hosts;
    for (int k = 0; k < 8; ++k) hosts.push_back(&world.AddThread());
    for (sim::Thread* h : hosts) Show(*h, 0);  // untimed: only closes remove them
    world.Advance(3000);
    EXPECT_EQ(LivePopups(world).size(), 4u);
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

TEST(Column, AnotherProgramsWindowTitledWithThePrefixCrowdsNoPopupOut) {
    // Its title sorts after every real tag: it takes a slot at the top of
    // the column, but the four popups stay.
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& notes = world.AddThread();
    for (int k = 0; k < 4; ++k) {
        Show(a, 0);
        world.Advance(600);
    }
    std::vector<WindowHandle> four;
    for (const Live& p : LivePopups(world)) four.push_back(p.handle);
    ASSERT_EQ(four.size(), 4u);
    world.AddWindow(notes, u"Quorvanta Popup notes", "Notes", {10, 10, 410, 310});
    world.Advance(4000);
    std::vector<WindowHandle> after;
    for (const Live& p : LivePopups(world)) after.push_back(p.handle);
    EXPECT_EQ(after, four) << "the same four popups remain";
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

// What a column of two processes' popups looks like: the newest one's top at
// every slide-in step, then every popup's rectangle and alpha once settled.
struct ColumnFigures {
    std::vector<int> slideTops;
    std::vector<PixelRect> rects;
    std::vector<int> alphas;
    bool operator==(const ColumnFigures&) const = default;
};

// The popups' threads, and the test's, run in the given rounding mode, as a
// host process may have set it. Sizes of 1235 x 5165 twips at 10 twips per
// pixel are 123.5 x 516.5 pixels: halves, to even 124 x 516.
ColumnFigures FiguresInRoundingMode(int mode, double twipsPerPixel) {
    const int saved = std::fegetround();
    std::fesetround(mode);
    sim::World world;
    world.SetTwipsPerPixel(twipsPerPixel, twipsPerPixel);
    sim::Thread* hosts[] = {&world.AddThread(), &world.AddThread()};
    const int16_t levels[] = {50, 30};
    ColumnFigures figures;
    for (int k = 0; k < 2; ++k) {
        sim::Thread& t = *hosts[k];
        t.Post([&t, mode, level = levels[k]] {
            std::fesetround(mode);  // for the rest of the thread's life
            PopupRequest& request = StateOf(t)->request;
            request.PopupHeight = 1235;
            request.PopupWidth = 5165;
            request.TransparencyLevel = level;
            ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr);
        });
        world.Advance(150);  // the load, with its 100 ms pause
    }
    const WindowHandle newest = world.Popups().back()->HandleValue();
    for (int step = 0; step < 24; ++step) {
        figures.slideTops.push_back(world.Window(newest) ? world.Window(newest)->rect.top : 0);
        world.Advance(25);
    }
    world.Advance(500);
    for (const Live& p : LivePopups(world)) {
        figures.rects.push_back(p.rect);
        figures.alphas.push_back(world.Window(p.handle)->alpha);
    }
    EXPECT_TRUE(IsSettledColumn(world));
    std::fesetround(saved);
    return figures;
}

TEST(Column, FiguresAreTheSameInEveryRoundingModeAHostMaySet) {
    for (const double factor : {10.0, 15.0}) {
        SCOPED_TRACE(factor);
        const ColumnFigures expected = FiguresInRoundingMode(FE_TONEAREST, factor);
        ASSERT_EQ(expected.rects.size(), 2u);
        for (const PixelRect& r : expected.rects) {
            EXPECT_EQ(r.bottom - r.top, factor == 10 ? 124 : 82);
            EXPECT_EQ(r.right - r.left, factor == 10 ? 516 : 344);
        }
        EXPECT_EQ(expected.alphas, (std::vector<int>{128, 76}));
        for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
            EXPECT_TRUE(FiguresInRoundingMode(mode, factor) == expected) << "rounding mode " << mode;
        }
    }
}

TEST(Column, KilledPeersGapClosesAtTheNextReStack) {
    sim::World world;
    sim::Thread* hosts[] = {&world.AddThread(), &world.AddThread(), &world.AddThread()};
    for (sim::Thread* h : hosts) {
        Show(*h, 0);
        world.Advance(600);
    }
    ASSERT_EQ(LivePopups(world).size(), 3u);
    world.KillProcess(hosts[1]->process());
    ASSERT_EQ(LivePopups(world).size(), 2u);
    EXPECT_FALSE(IsSettledColumn(world)) << "the middle popup's slot is empty";
    world.Advance(200);
    EXPECT_TRUE(IsSettledColumn(world)) << "the newest sits on the oldest again";
    EXPECT_TRUE(world.Errors().empty());
}

TEST(Column, SettledColumnCostsOneListingPerThreadPerPeriodAndNoMoves) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    for (int k = 0; k < 4; ++k) {
        Show(k < 3 ? a : b, 0);
        world.Advance(600);
    }
    world.Advance(500);
    ASSERT_TRUE(IsSettledColumn(world));
    const sim::CallCounts before = a.Counters();
    world.Advance(2000);
    const uint64_t listings = a.Counters().Listings() - before.Listings();
    EXPECT_GE(listings, 19u);
    EXPECT_LE(listings, 21u) << "three popups of one thread list once a period between them";
    EXPECT_LE(a.Counters().walks - before.walks, 2u) << "and walk every window once a second";
    EXPECT_EQ(a.Counters().movesChanged + a.Counters().movesUnchanged,
              before.movesChanged + before.movesUnchanged)
        << "nothing in a settled column is moved";
    EXPECT_TRUE(IsSettledColumn(world));
}

// Four popups of one thread wake it once a period between them, on one timer
// of the thread, and keep the column as they did on a timer each: a popup
// pushed out of its slot is back within a period, and the timer ends with the
// last of them.
TEST(Column, PopupsOfOneThreadTickOnOneTimer) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    for (int k = 0; k < 4; ++k) {
        Show(a, k == 3 ? 4 : 0);
        world.Advance(600);
    }
    world.Advance(500);
    ASSERT_TRUE(IsSettledColumn(world));
    EXPECT_EQ(a.ThreadTimers(), 1u) << "one timer for the thread's four popups";
    auto windowTicks = [&] {
        uint64_t ticks = 0;
        for (sim::SimPopupWindow* p : a.Popups())
            for (TimerId t : {TimerId::Move, TimerId::Display, TimerId::MoveDown, TimerId::LabelBlink})
                ticks += p->TimerOf(t).ticks;
        return ticks;
    };
    const uint64_t ticksBefore = windowTicks();
    const uint64_t listingsBefore = a.Counters().Listings();
    world.Advance(1000);
    EXPECT_EQ(windowTicks(), ticksBefore) << "no periodic timer of a popup's own ticks in a settled column";
    EXPECT_GE(a.Counters().Listings() - listingsBefore, 9u);
    EXPECT_LE(a.Counters().Listings() - listingsBefore, 11u);

    const std::vector<Live> live = LivePopups(world);
    ASSERT_EQ(live.size(), 4u);
    for (size_t k : {size_t(0), size_t(2)}) {
        const PixelRect r = live[k].rect;
        world.SetWindowRect(live[k].handle, {r.left - 100, r.top - 50, r.right - 100, r.bottom - 50});
        EXPECT_FALSE(IsSettledColumn(world));
        world.Advance(100);
        EXPECT_TRUE(IsSettledColumn(world)) << "popup " << k << " is back in its slot within a period";
    }
    ASSERT_TRUE(world.RunUntil([&] { return LivePopups(world).size() == 3; }, 5000)) << "the timed one closes";
    world.Advance(100);
    EXPECT_TRUE(IsSettledColumn(world));
    for (sim::SimPopupWindow* p : a.Popups()) world.PostClose(p->HandleValue());
    world.Advance(100);
    EXPECT_TRUE(a.Popups().empty());
    EXPECT_EQ(a.ThreadTimers(), 0u) << "the timer ends with the last popup";
    EXPECT_TRUE(world.Errors().empty());
}

TEST(Column, ThreadsOfOneProcessShareOneListingPerPeriod) {
    sim::World world;
    sim::Thread& first = world.AddThread();
    sim::Thread* threads[] = {&first, &world.AddThread(first.process()), &world.AddThread(first.process())};
    for (sim::Thread* t : threads) {
        Show(*t, 0);
        world.Advance(650);
    }
    world.Advance(1500);
    ASSERT_TRUE(IsSettledColumn(world));
    auto sum = [&](uint64_t (*count)(const sim::CallCounts&)) {
        uint64_t total = 0;
        for (sim::Thread* t : threads) total += count(t->Counters());
        return total;
    };
    auto listings = [](const sim::CallCounts& c) { return c.Listings(); };
    auto walks = [](const sim::CallCounts& c) { return c.walks; };
    auto moves = [](const sim::CallCounts& c) { return c.movesChanged + c.movesUnchanged; };
    const uint64_t listings0 = sum(listings), walks0 = sum(walks), moves0 = sum(moves);
    world.Advance(2000);
    EXPECT_GE(sum(listings) - listings0, 19u);
    EXPECT_LE(sum(listings) - listings0, 22u) << "three threads of one process list once a period between them";
    EXPECT_LE(sum(walks) - walks0, 3u) << "and walk every window about once a second";
    EXPECT_EQ(sum(moves), moves0) << "nothing in a settled column is moved";
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

TEST(Column, HungPeerDoesNotHoldUpTheColumn) {
    // The peer's thread stops pumping with its popup in the column; ours keep
    // arriving, re-stacking it with the rest and timing out on time.
    sim::World world;
    sim::Thread& peer = world.AddThread();
    sim::Thread& host = world.AddThread();
    Show(peer, 0);
    world.Advance(600);
    peer.SetHung(true);
    Show(host, 1);
    world.Advance(700);
    EXPECT_EQ(LivePopups(world).size(), 2u);
    EXPECT_TRUE(IsSettledColumn(world));
    world.Advance(1000);
    ASSERT_EQ(LivePopups(world).size(), 1u) << "ours timed out while the peer hung";
    EXPECT_EQ(world.Window(LivePopups(world)[0].handle)->threadId, peer.Id());
    EXPECT_TRUE(IsSettledColumn(world));
    peer.SetHung(false);
    world.Advance(500);
    EXPECT_EQ(LivePopups(world).size(), 1u);
    EXPECT_TRUE(world.Errors().empty());
}

}  // namespace
}  // namespace nubelo
