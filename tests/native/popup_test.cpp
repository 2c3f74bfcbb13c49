// The popup window's load and life, driven on the simulated desktop:
// what a host sees through its thread's state and what the screen shows.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/frm_popup.h"
#include "popup/identity_tag.h"
#include "popup/show_popup.h"

namespace nubelo {
namespace {

// Work area 1920 x 1040 pixels at 15 twips per pixel.
constexpr double kWorkHeight = 15600;
constexpr double kWorkWidth = 28800;

class PopupTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Thread& a = world.AddThread();

    PopupRequest& Request(sim::Thread& t) { return StateOf(t)->request; }

    // Shows a popup modeless on t; returns it once Popup has returned.
    sim::SimPopupWindow* Show(sim::Thread& t) {
        bool ok = false;
        EXPECT_TRUE(t.Run([&] { ok = ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); }));
        EXPECT_TRUE(ok);
        auto popups = t.Popups();
        return popups.empty() ? nullptr : popups.back();
    }
    // Runs until no popup of t slides in any more.
    void SettleSlide(sim::Thread& t) {
        ASSERT_TRUE(world.RunUntil([&] { return !StateOf(t)->IsSlidingIn(); }, 5000));
    }
    bool Open(sim::SimPopupWindow* p) { return p && !p->Destroyed(); }
};

TEST_F(PopupTest, Load_FillsTheWindowAndTagsItsTitle) {
    Request(a).Header = u"Build done";
    Request(a).Body = u"All 41 tests passed";
    sim::SimPopupWindow* p = Show(a);
    ASSERT_TRUE(p);
    const LocalTime loaded = world.LocalNow();  // the load ends without a pause after its tag
    EXPECT_EQ(p->LastTitle(), IdentityTag(loaded));
    EXPECT_EQ(p->ControlOf(Control::Header).text, u"Build done");
    EXPECT_EQ(p->ControlOf(Control::Body).text, u"All 41 tests passed");
    EXPECT_EQ(p->BackColor(), 0xFFFFFFu);
    EXPECT_EQ(p->BringToTopCalls(), 1);
    EXPECT_EQ(a.Counters().sleptMs, 100u) << "the load pauses 100 ms";
    EXPECT_EQ(a.Counters().walks, 1u) << "the load lists the other popups once";
    EXPECT_TRUE(world.Window(p->HandleValue())->visible);
}

TEST_F(PopupTest, Load_TextsNeverSetStayEmpty_UntimedShowsOkAndBlueBody) {
    sim::SimPopupWindow* p = Show(a);
    EXPECT_EQ(p->ControlOf(Control::Header).text, u"");
    EXPECT_EQ(p->ControlOf(Control::Body).text, u"");
    EXPECT_EQ(p->ControlOf(Control::Body).colour, 0xFF0000u);
    EXPECT_TRUE(p->ControlOf(Control::Ok).visible);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"OKCLICK");

    Request(a).DisplayTimeSeconds = 3;
    sim::SimPopupWindow* timed = Show(a);
    EXPECT_FALSE(timed->ControlOf(Control::Ok).visible);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"");
}

TEST_F(PopupTest, Size_MinimumsApplyAndAreWrittenBackToTheRequest) {
    struct Case {
        int32_t height, width;       // put before Popup
        double shownHeight, shownWidth;
        int32_t requestHeight, requestWidth;  // the request afterwards
    } cases[] = {
        {0, 0, 1230, 5160, 0, 0},          {800, 100, 1230, 5160, 1230, 5160},
        {-1, -1, 1230, 5160, 1230, 5160},  {1230, 5160, 1230, 5160, 1230, 5160},
        // 7000 twips are 466.67 pixels: the window keeps 467 and reads 7005.
        {2400, 7000, 2400, 7005, 2400, 7000},
    };
    for (const auto& c : cases) {
        sim::World w;
        sim::Thread& t = w.AddThread();
        StateOf(t)->request.PopupHeight = c.height;
        StateOf(t)->request.PopupWidth = c.width;
        t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); });
        sim::SimPopupWindow* p = t.Popups().back();
        EXPECT_EQ(p->Height(), c.shownHeight) << "PopupHeight " << c.height;
        EXPECT_EQ(p->Width(), c.shownWidth) << "PopupWidth " << c.width;
        EXPECT_EQ(StateOf(t)->request.PopupHeight, c.requestHeight) << "PopupHeight " << c.height;
        EXPECT_EQ(StateOf(t)->request.PopupWidth, c.requestWidth) << "PopupWidth " << c.width;
    }
    // A raised value carries to the thread's next popup without a new put.
    Request(a).PopupHeight = 800;
    Show(a);
    sim::SimPopupWindow* next = Show(a);
    EXPECT_EQ(next->Height(), 1230);
    EXPECT_EQ(Request(a).PopupHeight, 1230);
}

// A size beyond the work area gives a window of the work area's size; the
// request keeps what the host put. Every size up to the work area is shown
// as asked, so the column is the one it always was.
TEST_F(PopupTest, Size_BeyondTheWorkAreaTheWindowTakesTheWorkAreaAndTheRequestKeepsTheValue) {
    struct Case {
        int32_t height, width;
        double shownHeight, shownWidth;
    } cases[] = {
        {15600, 28800, 15600, 28800},          // exactly the work area
        {15585, 28785, 15585, 28785},          // a pixel short of it
        {15601, 28801, 15600, 28800},          // a twip beyond
        {30000, 30000, 15600, 28800},
        {INT32_MAX, INT32_MAX, 15600, 28800},
        {INT32_MAX, 5160, 15600, 5160},
    };
    for (const auto& c : cases) {
        sim::World w;
        sim::Thread& t = w.AddThread();
        StateOf(t)->request.PopupHeight = c.height;
        StateOf(t)->request.PopupWidth = c.width;
        StateOf(t)->request.DisplayTimeSeconds = 2;
        t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); });
        sim::SimPopupWindow* p = t.Popups().back();
        EXPECT_EQ(p->Height(), c.shownHeight) << "PopupHeight " << c.height;
        EXPECT_EQ(p->Width(), c.shownWidth) << "PopupWidth " << c.width;
        EXPECT_EQ(StateOf(t)->request.PopupHeight, c.height) << "the request keeps what was put";
        EXPECT_EQ(StateOf(t)->request.PopupWidth, c.width) << "the request keeps what was put";
        // It slides in as one of the work area's height does (at most 149
        // steps of 25 ms), then closes 2 s later.
        ASSERT_TRUE(w.RunUntil([&] { return !StateOf(t)->IsSlidingIn(); }, 149 * 25 + 100))
            << "PopupHeight " << c.height << " still slides in";
        EXPECT_EQ(p->Top(), kWorkHeight - c.shownHeight);
        EXPECT_TRUE(w.RunUntil([&] { return p->Destroyed(); }, 2100)) << "PopupHeight " << c.height << " closes on time";
        EXPECT_EQ(StateOf(t)->ClosedBy, u"AUTOCLOSE");
    }
}

// A work area that cannot be read (zeros) limits nothing: the size is shown
// as asked, as it always was.
TEST_F(PopupTest, Size_WithoutAWorkAreaIsShownAsAsked) {
    world.SetWorkArea({0, 0, 0, 0});
    Request(a).PopupHeight = 19995;  // whole pixels
    Request(a).PopupWidth = 30000;
    sim::SimPopupWindow* p = Show(a);
    EXPECT_EQ(p->Height(), 19995);
    EXPECT_EQ(p->Width(), 30000);
}

TEST_F(PopupTest, SlideIn_RisesFromTheWorkAreaBottomInStepsAndTurnsTopmost) {
    sim::SimPopupWindow* p = Show(a);
    EXPECT_EQ(p->Top(), kWorkHeight) << "starts one own height below its slot";
    EXPECT_EQ(p->Left(), kWorkWidth - 5160);
    EXPECT_TRUE(StateOf(a)->IsSlidingIn());
    // 100 twips are 6.67 pixels: the window snaps to 7, and the next step
    // starts from the top it reads back, so each step is 105 twips.
    world.Advance(0);  // the slide-in timer came due during the load
    EXPECT_EQ(p->Top(), kWorkHeight - 105);
    world.Advance(25);
    EXPECT_EQ(p->Top(), kWorkHeight - 210);
    EXPECT_FALSE(world.Window(p->HandleValue())->topmost);
    // After 11 steps the top is 14445, 75 twips below the slot: another step
    // would overshoot, so the 12th tick puts it into the slot at once.
    SettleSlide(a);
    EXPECT_EQ(p->Top(), kWorkHeight - 1230);
    EXPECT_TRUE(world.Window(p->HandleValue())->topmost);
    EXPECT_FALSE(p->TimerOf(TimerId::Display).enabled);
    EXPECT_EQ(a.ThreadTimers(), 1u) << "the re-stack runs on the thread's tick";
    EXPECT_FALSE(p->TimerOf(TimerId::Close).enabled) << "untimed";
    EXPECT_EQ(p->TimerOf(TimerId::Display).ticks, 12u);
}

// How each way of closing a popup reports, one popup per world.
TEST_F(PopupTest, CloseReasons_FollowTheActionAndTheRequest) {
    enum Act { Ok, Exit, Header, Body, Icon, Background, PostedClose, AutoClose };
    struct Case {
        int32_t seconds;
        Act act;
        bool closes;
        const char16_t* closedBy;
    } cases[] = {
        {3, AutoClose, true, u"AUTOCLOSE"}, {3, Header, true, u"CLICK"},    {3, Body, true, u"CLICK"},
        {3, Icon, true, u"CLICK"},          {3, Background, true, u"CLICK"}, {3, Exit, true, u"EXIT"},
        {3, PostedClose, true, u"AUTOCLOSE"}, {0, Ok, true, u"OKCLICK"},    {-5, Exit, true, u"EXIT"},
        {0, Header, false, u"OKCLICK"},     {-5, Body, false, u"OKCLICK"},   {0, PostedClose, true, u"OKCLICK"},
        {0, AutoClose, false, u"OKCLICK"},
    };
    for (const auto& c : cases) {
        sim::World w;
        sim::Thread& t = w.AddThread();
        StateOf(t)->request.DisplayTimeSeconds = c.seconds;
        t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); });
        sim::SimPopupWindow* p = t.Popups().back();
        const WindowHandle h = p->HandleValue();
        w.RunUntil([&] { return !StateOf(t)->IsSlidingIn(); }, 5000);
        switch (c.act) {
        case Ok: w.PostClick(h, Control::Ok); break;
        case Exit: w.PostClick(h, Control::Exit); break;
        case Header: w.PostClick(h, Control::Header); break;
        case Body: w.PostClick(h, Control::Body); break;
        case Icon: w.PostClick(h, Control::Icon); break;
        case Background: w.PostClick(h, Control::Form); break;
        case PostedClose: w.PostClose(h); break;
        case AutoClose: break;
        }
        w.Advance(c.act == AutoClose ? 3000 : 0);
        EXPECT_EQ(p->Destroyed(), c.closes) << "case " << c.seconds << "/" << c.act;
        EXPECT_EQ(StateOf(t)->ClosedBy, c.closedBy) << "case " << c.seconds << "/" << c.act;
    }
}

TEST_F(PopupTest, AutoClose_CountsFromTheEndOfTheSlideIn) {
    for (int32_t seconds : {3, 120}) {
        sim::World w;
        sim::Thread& t = w.AddThread();
        StateOf(t)->request.DisplayTimeSeconds = seconds;
        t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); });
        sim::SimPopupWindow* p = t.Popups().back();
        w.RunUntil([&] { return !StateOf(t)->IsSlidingIn(); }, 5000);
        w.Advance(uint64_t(seconds) * 1000 - 1);
        EXPECT_FALSE(p->Destroyed()) << seconds << " s: still open 1 ms before";
        w.Advance(1);
        EXPECT_TRUE(p->Destroyed()) << seconds << " s";
        EXPECT_EQ(StateOf(t)->ClosedBy, u"AUTOCLOSE");
    }
}

// Periods beyond a 32-bit millisecond count are handed to the toolkit whole.
TEST_F(PopupTest, AutoClose_LongPeriodsAreFormedWithoutOverflow) {
    for (int32_t seconds : {2147484, 3000000, INT_MAX}) {
        sim::World w;
        sim::Thread& t = w.AddThread();
        StateOf(t)->request.DisplayTimeSeconds = seconds;
        t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); });
        sim::SimPopupWindow* p = t.Popups().back();
        w.RunUntil([&] { return !StateOf(t)->IsSlidingIn(); }, 5000);
        const uint64_t finishedAt = w.Now();
        const sim::TimerState& close = p->TimerOf(TimerId::Close);
        EXPECT_TRUE(close.enabled);
        EXPECT_EQ(close.periodMs, uint64_t(seconds) * 1000u);
        EXPECT_EQ(close.due, finishedAt + uint64_t(seconds) * 1000u);
    }
}

TEST_F(PopupTest, Request_MadeUntimedWhileShown_StopsAutoCloseAndSurfaceClicks) {
    Request(a).DisplayTimeSeconds = 3;
    sim::SimPopupWindow* p = Show(a);
    SettleSlide(a);
    Request(a).DisplayTimeSeconds = 0;
    world.PostClick(p->HandleValue(), Control::Header);
    world.Advance(10000);
    EXPECT_TRUE(Open(p));
    EXPECT_TRUE(p->TimerOf(TimerId::Close).enabled) << "the auto-close timer keeps running";
    EXPECT_FALSE(p->ControlOf(Control::Ok).visible);
    world.PostClick(p->HandleValue(), Control::Exit);
    world.Advance(0);
    EXPECT_FALSE(Open(p));
    EXPECT_EQ(StateOf(a)->ClosedBy, u"EXIT");
}

TEST_F(PopupTest, Request_MadeTimedWhileSliding_ClosesWithTheCreationPeriod) {
    sim::SimPopupWindow* p = Show(a);
    Request(a).DisplayTimeSeconds = 5;
    SettleSlide(a);
    EXPECT_EQ(p->TimerOf(TimerId::Close).periodMs, 3000u);
    world.Advance(3000);
    EXPECT_FALSE(Open(p));
    EXPECT_EQ(StateOf(a)->ClosedBy, u"OKCLICK");
}

TEST_F(PopupTest, ClosedBy_LastWriterOfTheThreadWins) {
    sim::SimPopupWindow* untimed = Show(a);
    Request(a).DisplayTimeSeconds = 3;
    sim::SimPopupWindow* timed = Show(a);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"");
    SettleSlide(a);
    world.PostClick(untimed->HandleValue(), Control::Ok);
    world.Advance(0);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"OKCLICK");
    world.Advance(3000);
    EXPECT_FALSE(Open(timed));
    EXPECT_EQ(StateOf(a)->ClosedBy, u"OKCLICK") << "AUTOCLOSE fills in only an empty reason";
}

TEST_F(PopupTest, Threads_KeepTheirOwnRequestAndCloseReason) {
    sim::Thread& b = world.AddThread(a.process());
    Request(a).DisplayTimeSeconds = 3;
    Request(a).Header = u"from a";
    sim::SimPopupWindow* pa = Show(a);
    sim::SimPopupWindow* pb = Show(b);
    EXPECT_EQ(pb->ControlOf(Control::Header).text, u"") << "b starts from the initial request";
    EXPECT_TRUE(pb->ControlOf(Control::Ok).visible);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"");
    EXPECT_EQ(StateOf(b)->ClosedBy, u"OKCLICK");
    SettleSlide(a);
    SettleSlide(b);
    world.PostClick(pa->HandleValue(), Control::Body);
    world.Advance(0);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"CLICK");
    EXPECT_EQ(StateOf(b)->ClosedBy, u"OKCLICK");
}

TEST_F(PopupTest, Modal_PopupReturnsOnlyOnceClosed) {
    Request(a).ModalForm = -1;
    bool returned = false;
    a.Post([&] {
        ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr);
        returned = true;
    });
    world.Advance(2000);
    ASSERT_FALSE(returned);
    ASSERT_EQ(a.Popups().size(), 1u);
    EXPECT_TRUE(a.Popups()[0]->Modal());
    world.PostClick(a.Popups()[0]->HandleValue(), Control::Exit);
    world.Advance(0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"EXIT");

    for (int16_t modeless : {int16_t(0), int16_t(1)}) {
        Request(a).ModalForm = modeless;
        sim::SimPopupWindow* p = Show(a);
        EXPECT_FALSE(p->Modal()) << "ModalForm " << modeless;
        EXPECT_TRUE(Open(p));
    }
}

TEST_F(PopupTest, Transparency_LayersWithTheLevelsAlpha) {
    struct Case {
        int16_t level;
        bool layered;
        int alpha;
    } cases[] = {{0, false, 255}, {50, true, 128}, {100, true, 255}, {150, true, 255}, {-5, false, 255}};
    for (const auto& c : cases) {
        Request(a).TransparencyLevel = c.level;
        sim::SimPopupWindow* p = Show(a);
        auto view = world.Window(p->HandleValue());
        EXPECT_EQ(view->layered, c.layered) << "level " << c.level;
        EXPECT_EQ(view->alpha, c.alpha) << "level " << c.level;
        EXPECT_TRUE(view->visible) << "level " << c.level;
    }
}

TEST_F(PopupTest, HandPointer_OnlyOverTheCloseImage) {
    sim::SimPopupWindow* p = Show(a);
    world.PostPointerMove(p->HandleValue(), Control::Header);
    world.PostPointerMove(p->HandleValue(), Control::Exit);
    world.PostPointerMove(p->HandleValue(), Control::Exit);
    world.Advance(0);
    EXPECT_EQ(a.Counters().handCursorSets, 2u);
}

// The thread's sliding-in state counts its popups that slide in: one that
// closes early or finishes a second time must neither leave it set for good
// nor clear it while a sibling still slides.
TEST_F(PopupTest, SlidingIn_EachPopupReleasesItsCountExactlyOnce) {
    sim::SimPopupWindow* closedEarly = Show(a);
    EXPECT_EQ(StateOf(a)->slidingInCount, 1);
    world.PostClick(closedEarly->HandleValue(), Control::Exit);
    world.Advance(0);
    EXPECT_EQ(StateOf(a)->slidingInCount, 0) << "a popup closed while sliding releases its count";

    sim::SimPopupWindow* first = Show(a);
    SettleSlide(a);
    sim::SimPopupWindow* second = Show(a);
    EXPECT_TRUE(StateOf(a)->IsSlidingIn());
    // The make-room finish starts tmrDisplay again on a popup that has
    // already finished: its Finish runs once more.
    first->Events()->OnTimer(TimerId::Display);
    EXPECT_EQ(StateOf(a)->slidingInCount, 1) << "the second popup still slides in";
    const uint64_t listings = a.Counters().Listings();
    world.Advance(100);
    EXPECT_EQ(a.Counters().Listings(), listings) << "no re-stack on the thread while a popup slides in";
    SettleSlide(a);
    EXPECT_EQ(StateOf(a)->slidingInCount, 0);
    EXPECT_TRUE(Open(second));
    world.Advance(200);
    EXPECT_GT(a.Counters().Listings(), listings) << "re-stacks resume";
}

// The load's own calls run the host's code: the walk reads the titles of the
// thread's windows, and the placement raises one titled like another build's
// popup. The host destroys the popup at each of those moments in turn, once
// in a re-stack of its life and once in its close handler's re-stack: the
// popup ends cleanly every time, and the thread goes on showing popups.
TEST_F(PopupTest, HostDestroysThePopupAtAnyStepOfItsLoadOrLife_ItEndsCleanly) {
    const WindowHandle plain = world.AddWindow(a, u"Host notes", "Host", {10, 10, 310, 90});
    const WindowHandle peer =
        world.AddWindow(a, u"Quorvanta Popup 2000-01-01 00:00:00.00000", "Host", {10, 100, 310, 180});
    int seen = 0, destroyAt = 0;
    std::vector<std::string> messages;
    const auto procedure = [&](const char* message) {
        messages.push_back(message);
        if (++seen != destroyAt) return;
        for (sim::SimPopupWindow* p : a.Popups()) world.DestroyWindow(p->HandleValue());
    };
    world.SetWindowProcedure(plain, procedure);
    world.SetWindowProcedure(peer, procedure);
    Request(a).DisplayTimeSeconds = 30;
    Show(a);
    const std::vector<std::string> load = messages;
    ASSERT_GE(load.size(), 5u) << "two windows' title reads and the raise";
    EXPECT_EQ(load.back(), "WM_WINDOWPOSCHANGING");
    a.Run([&] { a.Popups().back()->Close(); });

    for (int at = 1; at <= int(load.size()) + 1; ++at) {
        SCOPED_TRACE("destroyed at the host's message " + std::to_string(at));
        seen = 0;
        destroyAt = at;
        ASSERT_TRUE(a.Run([&] { ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr); }));
        world.Advance(1000);  // the first re-stacks walk again
        EXPECT_TRUE(a.Popups().empty());
        EXPECT_EQ(StateOf(a)->slidingInCount, 0);
        EXPECT_TRUE(world.Errors().empty());
    }

    // Inside its close handler's re-stack, which reads the titles again.
    destroyAt = 0;
    sim::SimPopupWindow* closing = Show(a);
    SettleSlide(a);
    destroyAt = seen + 1;
    world.PostClick(closing->HandleValue(), Control::Exit);
    world.Advance(0);
    EXPECT_GT(seen, destroyAt - 1) << "the close handler re-stacked";
    EXPECT_FALSE(Open(closing));
    EXPECT_EQ(StateOf(a)->ClosedBy, u"EXIT") << "the close handler ran to its end";
    EXPECT_TRUE(world.Errors().empty());

    destroyAt = 0;
    Request(a).DisplayTimeSeconds = 1;
    sim::SimPopupWindow* later = Show(a);
    world.Advance(2000);
    EXPECT_FALSE(Open(later)) << "a later popup of the thread slides in and times out";
    EXPECT_EQ(StateOf(a)->ClosedBy, u"AUTOCLOSE");
}

}  // namespace
}  // namespace nubelo
