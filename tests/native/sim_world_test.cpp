// The simulated desktop itself: its clock, threads, messages and windows must
// behave like the window system, or every test built on it proves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"

namespace nubelo {
namespace {

// A window behaviour that only writes down what it hears.
struct Recorder : PopupEvents {
    // May stay null for a test that needs no record; Note then writes nothing.
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Both hooks are optional and run after the event has been noted, so the log holds the entry
    // even when the hook sleeps or throws.
    std::function<void()> onLoad;
    std::function<void(TimerId)> onTimer;
    void Note(const std::string& what) {
        if (log) log->push_back(name + ":" + what);
    }
    void OnLoad() override {
        Note("load");
        if (onLoad) onLoad();
    }
    // Left out of the log on purpose of exact comparison: the tests match whole logs, and a resize
    // entry would break them.
    void OnResize() override {}
    void OnTimer(TimerId t) override {
        // The number is the TimerId's own value, so in the expected logs Move appears as tick2 and
        // Display as tick3.
        Note("tick" + std::to_string(static_cast<int>(t)));
        if (onTimer) onTimer(t);
    }
    void OnClick(Control) override { Note("click"); }
    void OnPointerMove(Control) override { Note("move"); }
    void OnClose() override { Note("close"); }
    void OnDestroy() override { Note("destroy"); }
};

// Keeps the recorder reachable after creation, so a test can still set its hooks before the window
// is shown. The window is a bare pointer that this struct does not own.
struct Made {
    std::shared_ptr<Recorder> events;
    PopupWindow* window;
};

// The window is created but not shown: its load is noted only once a test calls Show. Timers set
// on it tick without that, which is why several logs hold no load entry.
Made MakeWindow(sim::Thread& t, std::vector<std::string>* log, const std::string& name) {
    auto r = std::make_shared<Recorder>();
    r->log = log;
    r->name = name;
    PopupWindow* w = t.Toolkit().CreatePopupWindow(r);
    return {r, w};
}

TEST(SimWorld, Timers_FireOnePeriodAfterEnableThenEveryPeriod_InDeterministicOrder) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    std::vector<std::string> log;
    auto wa = MakeWindow(a, &log, "a");
    auto wb = MakeWindow(b, &log, "b");
    wa.window->SetTimer(TimerId::Move, 100, true);
    wb.window->SetTimer(TimerId::Move, 50, true);

    world.Advance(99);
    EXPECT_EQ(log, (std::vector<std::string>{"b:tick2"})) << "b ticks at 50, a not before 100";
    // Both timers are due at 100. a's tick was scheduled at 0 and b's second one only at 50, after
    // its first tick, so a goes first.
    world.Advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:tick2", "a:tick2", "b:tick2"}))
        << "at 100 the timer scheduled first goes first";
    wa.window->SetTimer(TimerId::Move, 100, false);
    world.Advance(1000);
    EXPECT_EQ(world.Popup(wa.window->Handle())->TimerOf(TimerId::Move).ticks, 1u);
}

TEST(SimWorld, Sleep_LetsOtherThreadsRunAndBlocksOnlyTheSleeper) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    std::vector<std::string> log;
    auto wb = MakeWindow(b, &log, "b");
    wb.window->SetTimer(TimerId::Display, 25, true);
    // Post only queues the work; it runs on thread a when the world advances. The sleep therefore
    // starts at 0 and ends at 100, while b's 25 ms timer ticks at 25, 50, 75 and 100.
    a.Post([&] {
        log.push_back("a:sleep");
        a.Desktop().Sleep(100);
        log.push_back("a:woke@" + std::to_string(world.Now()));
    });
    world.Advance(60);
    EXPECT_EQ(log, (std::vector<std::string>{"a:sleep", "b:tick3", "b:tick3"}));
    world.Advance(40);
    EXPECT_EQ(log, (std::vector<std::string>{"a:sleep", "b:tick3", "b:tick3", "b:tick3", "a:woke@100",
                                             "b:tick3"}))
        << "a wake goes before a timer due at the same moment";
}

// Two processes whose loads wake at the same moment both list the desktop
// before either writes its title, as two threads on two cores would.
TEST(SimWorld, SameMoment_BothThreadsWalkBeforeEitherWritesItsTitle) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    std::vector<std::string> log;
    auto load = [&](sim::Thread& t, const std::string& name) {
        auto made = MakeWindow(t, &log, name);
        // The hook runs during Advance, after this lambda has returned. name refers to a temporary
        // string made from the literal, so it must be copied, and the window pointer is copied
        // because made is a local.
        made.events->onLoad = [&, name, w = made.window] {
            t.Desktop().Sleep(100);
            int tagged = 0;
            t.Desktop().EnumWindows([&](WindowHandle h) {
                char buf[64];
                t.Desktop().GetWindowTextA(h, buf, sizeof buf);
                tagged += std::string(buf) == "tag";
                // Returning true carries the walk on to the next window.
                return true;
            });
            log.push_back(name + " saw " + std::to_string(tagged));
            w->SetTitle(u"tag");
        };
        t.Post([&t, w = made.window] { t.Toolkit().Show(*w, false); });
    };
    load(a, "a");
    load(b, "b");
    world.Advance(200);
    // Both loads wake at 100. Had a's title been written before b walked, b would count it and log
    // "b saw 1".
    EXPECT_EQ(log, (std::vector<std::string>{"a:load", "b:load", "a saw 0", "b saw 0"}));
}

TEST(SimWorld, HungThread_ItsTimersAndPostedClosesWaitUntilItPumpsAgain) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    std::vector<std::string> log;
    auto w = MakeWindow(a, &log, "a");
    w.window->SetTimer(TimerId::Move, 100, true);
    a.SetHung(true);
    world.PostClose(w.window->Handle());
    world.Advance(1000);
    EXPECT_TRUE(log.empty());
    a.SetHung(false);
    // Advancing by 0 leaves the clock where it is and only runs what is already due, here the
    // close posted while the thread hung.
    world.Advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:close", "a:destroy"}))
        << "a posted message goes before an overdue timer, which then dies with the window";
    EXPECT_FALSE(world.Window(w.window->Handle()));
}

TEST(SimWorld, HungPeer_AMoveOrRaiseOfItsWindowLandsOnlyWhenItPumpsAgain) {
    sim::World world;
    sim::Thread& peer = world.AddThread();
    sim::Thread& mover = world.AddThread();
    // Rectangles hold edges while MoveWindow takes a size: 110 - 10 is the width 100 and 70 - 20
    // the height 50, so the move keeps the window's size.
    const PixelRect at{0, 0, 100, 50}, moved{10, 20, 110, 70};
    WindowHandle h = world.AddWindow(peer, u"peer", "Plain", at);
    WindowHandle other = world.AddWindow(peer, u"other", "Plain", at);
    peer.SetHung(true);
    ASSERT_TRUE(mover.Run([&] {
        mover.Desktop().MoveWindow(h, moved.left, moved.top, 100, 50, true);
        mover.Desktop().RaiseTopmost(h);
    }));
    world.Advance(1000);
    EXPECT_EQ(world.Window(h)->rect, at) << "the hung thread has not carried out the move";
    EXPECT_FALSE(world.Window(h)->topmost);
    // The window added last stands in front until the waiting raise is carried out.
    EXPECT_EQ(world.ZOrder().front(), other);
    peer.SetHung(false);
    world.Advance(0);
    EXPECT_EQ(world.Window(h)->rect, moved) << "it lands as the thread pumps again";
    EXPECT_TRUE(world.Window(h)->topmost);
    EXPECT_EQ(world.ZOrder().front(), h);
    // A pumping owner carries a move out at once.
    ASSERT_TRUE(mover.Run([&] { mover.Desktop().MoveWindow(h, 0, 0, 100, 50, true); }));
    EXPECT_EQ(world.Window(h)->rect, at);
}

TEST(SimWorld, KilledProcess_WindowsVanishWithoutCloseHandler) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    std::vector<std::string> log;
    auto w = MakeWindow(a, &log, "a");
    WindowHandle plain = world.AddWindow(a, u"other", "Plain", {0, 0, 10, 10});
    world.KillProcess(a.process());
    world.Advance(100);
    // Neither close nor destroy is heard: the process is gone, so none of its code can run.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(world.Window(w.window->Handle()));
    EXPECT_FALSE(world.Window(plain));
}

TEST(SimWorld, ModalShow_ReturnsOnceClosedWhileOtherThreadsRun) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();
    std::vector<std::string> log;
    auto wa = MakeWindow(a, &log, "a");
    auto wb = MakeWindow(b, &log, "b");
    wb.window->SetTimer(TimerId::Move, 100, true);
    bool returned = false;
    a.Post([&] {
        a.Toolkit().Show(*wa.window, true);
        returned = true;
    });
    world.Advance(250);
    EXPECT_FALSE(returned);
    // The recorder only notes a click and closes nothing, so the close posted next is what ends
    // the modal show.
    world.PostClick(wa.window->Handle(), Control::Exit);
    world.PostClose(wa.window->Handle());
    world.Advance(0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(log, (std::vector<std::string>{"a:load", "b:tick2", "b:tick2", "a:click", "a:close",
                                             "a:destroy"}));
}

TEST(SimWorld, Quit_EndsAModalShowByTheClosePathAndReachesTheHostsLoop) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    std::vector<std::string> log;
    auto w = MakeWindow(a, &log, "a");
    std::vector<std::string> order;
    a.Post([&] {
        order.push_back(a.Toolkit().Show(*w.window, true) ? "returned true" : "returned false");
        // Taken right after Show returns, still inside the posted work. The quit is not yet
        // counted here because the host's loop gets it only once this work has ended.
        order.push_back("quits taken: " + std::to_string(a.QuitsTaken().size()));
    });
    world.Advance(100);
    ASSERT_TRUE(order.empty());
    a.PostQuit(7);
    world.Advance(0);
    EXPECT_EQ(order, (std::vector<std::string>{"returned true", "quits taken: 0"}));
    EXPECT_EQ(log, (std::vector<std::string>{"a:load", "a:close", "a:destroy"}));
    EXPECT_FALSE(world.Window(w.window->Handle())) << "no window is left standing";
    EXPECT_EQ(a.QuitsTaken(), std::vector<int>{7}) << "posted again, the quit reaches the host's loop";
}

TEST(SimWorld, Quit_EndsTheToolkitsLoopAndIsPostedAgain) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    // Empty means the loop is still running, which differs from a loop that returned false; the
    // two checks below rely on that difference.
    std::optional<bool> result;
    // The condition never holds, so only the quit can end this loop, and false reports that it
    // ended without the condition being met.
    a.Post([&] { result = a.Toolkit().RunUntil([] { return false; }, -1); });
    world.Advance(100);
    ASSERT_FALSE(result);
    a.PostQuit(0);
    world.Advance(0);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(a.QuitsTaken(), std::vector<int>{0});
}

TEST(SimWorld, Show_OfALoadThatThrows_ShowsTheWindowAndSucceedsAsTheWindowSystemDoes) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    std::vector<std::string> log;
    auto w = MakeWindow(a, &log, "a");
    w.events->onLoad = [] { throw std::runtime_error("load failed"); };
    EXPECT_TRUE(a.Toolkit().Show(*w.window, false));
    ASSERT_TRUE(world.Window(w.window->Handle()));
    EXPECT_TRUE(world.Window(w.window->Handle())->visible);
    EXPECT_EQ(world.Errors(), std::vector<std::string>{"OnLoad threw"}) << "the escape is on record";
}

TEST(SimWorld, PopupPosition_SnapsToWholePixelsWithTheHorizontalFactor) {
    sim::World world;
    world.SetTwipsPerPixel(15, 20);  // the vertical factor is never used
    sim::Thread& a = world.AddThread();
    auto w = MakeWindow(a, nullptr, "a");
    w.window->SetTop(15607.4);  // 1040.49 px
    EXPECT_EQ(w.window->Top(), 15600);
    // This value tells the factors apart: at 15 it is 1.5 pixels, rounded to 2 and read back as
    // 30, while at 20 it would be 1.125 pixels and read 20. The earlier 15607.4 gives 15600 with
    // either factor.
    w.window->SetTop(22.5);  // 1.5 px: halves go to the even pixel
    EXPECT_EQ(w.window->Top(), 30);
    // The starting size is already whole pixels at 15 twips, 82 by 344, so snapping leaves it
    // unchanged.
    EXPECT_EQ(w.window->Height(), 1230);
    EXPECT_EQ(w.window->Width(), 5160);
}

TEST(SimWorld, Desktop_ReadsTitlesAsAnsiAndCountsMoves) {
    sim::World world;
    sim::Thread& a = world.AddThread();
    WindowHandle h = world.AddWindow(a, u"Caf\u00e9 \u20ac", "Plain", {0, 0, 10, 10});
    Desktop& d = a.Desktop();
    char buf[16];
    // Six characters give six bytes: the accented letter takes one byte, and the euro sign becomes
    // a single question mark, as the conversion back shows.
    ASSERT_EQ(d.GetWindowTextLengthA(h), 6);
    // A buffer of 4 holds three characters and the terminating zero, and the returned length
    // leaves the zero out.
    ASSERT_EQ(d.GetWindowTextA(h, buf, 4), 3) << "cut to the buffer";
    EXPECT_EQ(std::string(buf), "Caf");
    d.GetWindowTextA(h, buf, sizeof buf);
    EXPECT_EQ(d.AnsiToUtf16(buf), u"Caf\u00e9 ?");
    // The window already has this rectangle, so the call counts as an unchanged move; the next one
    // shifts it by 5 and counts as changed.
    d.MoveWindow(h, 0, 0, 10, 10, true);
    d.MoveWindow(h, 5, 0, 10, 10, true);
    EXPECT_EQ(a.Counters().movesUnchanged, 1u);
    EXPECT_EQ(a.Counters().movesChanged, 1u);
    // No window has this handle: the reads answer with a zero length and an empty rectangle
    // instead of failing.
    EXPECT_EQ(d.GetWindowTextLengthA(h + 1000), 0);
    EXPECT_EQ(d.GetNormalRect(h + 1000), PixelRect{});
}

}  // namespace
}  // namespace nubelo
