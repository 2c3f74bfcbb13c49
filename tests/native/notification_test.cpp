// The notification engine on the simulated desktop: its own result, its
// events, buttons, the progress bar, live updates, pause on hover, waiting
// for room, Wait, and a thread's Display ClosedBy left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/layout.h"
#include "popup/notification.h"
#include "popup/show_popup.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

// Cuts each UTF-16 unit down to a char, which is right for plain ASCII only. It serves results,
// state names and picture names, so that a failed check prints readable text.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// What the host hears, in order, with the virtual time of each.
class Recorder final : public NotificationListener {
public:
    // Keeps a reference to the world for its clock, so the world must outlive every event the
    // recorder may still hear.
    explicit Recorder(sim::World& world) : world_(world) {}
    void OnShown() override { Add("Shown"); shownAt = world_.Now(); }
    void OnButtonClicked(int32_t index) override { Add("ButtonClicked(" + std::to_string(index) + ")"); }
    // The result goes into the event's text, so a test can compare a whole run, order and result
    // together, with one list of strings.
    void OnClosed(const std::u16string& result) override {
        Add("Closed(" + Narrow(result) + ")");
        closedAt = world_.Now();
    }
    std::vector<std::string> events;
    uint64_t shownAt = 0, closedAt = 0;

private:
    void Add(std::string e) { events.push_back(std::move(e)); }
    sim::World& world_;
};

// Gives the tests two threads of one simulated desktop: notifications are mostly shown on the
// first, while the second fills or crowds the column as another process would. Each notification
// from Make has its own recorder, which is how a test tells their events apart.
class NotificationTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& peer = world.AddThread();  // another process
    // Strong references in the order of the Make calls, which is the index Heard takes. A test
    // that clears this leaves the notification as the listener's only holder.
    std::vector<std::shared_ptr<Recorder>> recorders;
    // Weak, so that this lookup does not keep a listener alive: one test waits for its listener to
    // be freed. The key is a plain address, and Make overwrites the entry if an address is used
    // again.
    std::map<const Notification*, std::weak_ptr<Recorder>> listenerOf;  // as Make set them

    // Zero seconds means untimed: such a popup stands until something closes it. The listener is
    // set before Show, so no event can be missed.
    std::shared_ptr<Notification> Make(sim::Thread& t, int32_t seconds = 0) {
        auto n = Notification::Create(t.Desktop(), t.Toolkit(), StateOf(t));
        n->SetHeader(u"Disk almost full");
        n->SetBody(u"C: has 2 GB left.");
        n->SetDisplayTimeSeconds(seconds);
        recorders.push_back(std::make_shared<Recorder>(world));
        n->SetListener(recorders.back());
        listenerOf[n.get()] = recorders.back();
        return n;
    }
    Recorder& Heard(size_t i = 0) { return *recorders.at(i); }

    bool Show(sim::Thread& t, const std::shared_ptr<Notification>& n) {
        // Starts as a failure, so a call that did not run cannot pass for a successful one. A
        // queued notification also reports None, so true does not mean that a window stands.
        Notification::ShowError error = Notification::ShowError::OutOfMemory;
        EXPECT_TRUE(t.Run([&] { error = n->Show(); }));
        EXPECT_EQ(error, Notification::ShowError::None);
        return error == Notification::ShowError::None;
    }
    // The newest popup window of t.
    sim::SimPopupWindow* Newest(sim::Thread& t) {
        auto popups = t.Popups();
        return popups.empty() ? nullptr : popups.back();
    }
    // Runs until n's own popup has slid in (its host heard Shown), on
    // whichever thread shows it.
    bool SlidIn(const std::shared_ptr<Notification>& n) {
        // Waits for this notification's own Shown event and not for the thread's sliding flag,
        // which would also answer for other popups of that thread. It gives false at once if the
        // listener is already gone, and n must come from Make, or the lookup throws.
        const std::shared_ptr<Recorder> heard = listenerOf.at(n.get()).lock();
        if (!heard) return false;
        auto shown = [&] {
            return std::find(heard->events.begin(), heard->events.end(), "Shown") != heard->events.end();
        };
        return world.RunUntil(shown, 5000);
    }
    // A Display popup of t, untimed, standing until closed.
    sim::SimPopupWindow* ShowDisplay(sim::Thread& t) {
        // The null stands where a notification would go, so the popup works from the thread's own
        // request. A test that puts a DisplayTimeSeconds there first gets a timed popup instead.
        EXPECT_TRUE(t.Run([&] { ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr); }));
        return Newest(t);
    }
    void PointerOnto(sim::SimPopupWindow* p) {
        // Aims at the middle of the window's rectangle as it is now. If the window moves later,
        // the pointer stays behind.
        const PixelRect r = world.Window(p->HandleValue())->rect;
        world.MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// --- results ------------------------------------------------------------------------

TEST_F(NotificationTest, EachWayOfClosingGivesItsOwnResult) {
    // Four ways a popup can end, each of which has to leave a result of its own. HostClose goes
    // through the notification's Close, PostClose through a message to its window, and Timer means
    // that the test does nothing and lets the time run out.
    enum class How { Click, Timer, PostClose, HostClose };
    struct Case {
        const char* name;
        int32_t seconds;
        int buttons;
        How how;
        // Read only for a click; the other rows put Form here to fill the place.
        Control control;
        const char* result;
    } cases[] = {
        {"OK image", 0, 0, How::Click, Control::Ok, "OKCLICK"},
        {"close image", 0, 0, How::Click, Control::Exit, "EXIT"},
        {"close image, timed", 5, 0, How::Click, Control::Exit, "EXIT"},
        {"timed surface", 5, 0, How::Click, Control::Body, "CLICK"},
        {"timed surface with buttons", 5, 2, How::Click, Control::Panel, "CLICK"},
        {"time ran out", 2, 0, How::Timer, Control::Form, "AUTOCLOSE"},
        {"button 1", 0, 3, How::Click, Control::Button1, "BUTTON1"},
        {"button 2, timed", 5, 3, How::Click, Control::Button2, "BUTTON2"},
        {"button 3", 0, 3, How::Click, Control::Button3, "BUTTON3"},
        {"WM_CLOSE of another program", 0, 0, How::PostClose, Control::Form, "EVICTED"},
        {"WM_CLOSE, timed", 5, 0, How::PostClose, Control::Form, "EVICTED"},
        {"host Close", 5, 1, How::HostClose, Control::Form, "CLOSED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Make(a, c.seconds);
        // Captions are numbered from 1 like the results: the first is "Choice 1" and its click
        // gives BUTTON1.
        for (int i = 0; i < c.buttons; ++i) n->AddButton(u"Choice " + std::u16string(1, char16_t(u'1' + i)), nullptr);
        ASSERT_TRUE(Show(a, n));
        sim::SimPopupWindow* p = Newest(a);
        ASSERT_TRUE(SlidIn(n));
        EXPECT_EQ(Narrow(StateText(n->State())), "shown");
        EXPECT_EQ(n->Result(), u"") << "no result while it is shown";
        switch (c.how) {
        case How::Click: world.PostClick(p->HandleValue(), c.control); break;
        case How::PostClose: world.PostClose(p->HandleValue()); break;
        case How::HostClose: a.Run([&] { n->Close(); }); break;
        case How::Timer: break;
        }
        // The limit of 10 s outlasts the longest display time in the table, 5 s. In the untimed
        // rows nothing but the posted action can close the popup, so one that is ignored ends the
        // test here.
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 10000));
        EXPECT_EQ(Narrow(n->Result()), c.result);
        EXPECT_TRUE(p->Destroyed());
        // Recorders pile up over the rows, so the last one belongs to this row. Its final event
        // must carry the same text that Result gives.
        EXPECT_EQ(Heard(recorders.size() - 1).events.back(), std::string("Closed(") + c.result + ")");
    }
}

// An untimed popup ignores clicks on its surface, where a timed one closes with CLICK. Once a
// button is added the OK image is hidden too, so only the buttons and the close image are left to
// the user.
TEST_F(NotificationTest, UntimedSurfaceClickDoesNothing_ButtonsReplaceTheOkImage) {
    auto n = Make(a);
    n->AddButton(u"Later", nullptr);
    ASSERT_TRUE(Show(a, n));
    sim::SimPopupWindow* p = Newest(a);
    EXPECT_FALSE(p->ControlOf(Control::Ok).visible) << "the buttons stand in place of the OK image";
    EXPECT_TRUE(p->ControlOf(Control::Button1).visible);
    EXPECT_EQ(p->ControlOf(Control::Button1).text, u"Later");
    EXPECT_FALSE(p->ControlOf(Control::Button2).visible);
    world.PostClick(p->HandleValue(), Control::Body);
    world.PostClick(p->HandleValue(), Control::Ok);  // hidden: reaches the panel
    world.Advance(10000);
    EXPECT_EQ(n->State(), NotificationState::Shown);
}

// The column has four places. With n as the oldest, three more popups fill it and the fourth takes
// n's place, which closes n with a result that sets it apart from a user's click or the host's
// Close.
TEST_F(NotificationTest, FourNewerPopupsEvictIt) {
    auto n = Make(a);
    ASSERT_TRUE(Show(a, n));
    ASSERT_TRUE(SlidIn(n));
    for (int i = 0; i < 4; ++i) {
        ShowDisplay(peer);
        world.Advance(1000);
    }
    ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 5000));
    EXPECT_EQ(n->Result(), u"EVICTED");
}

// --- events -------------------------------------------------------------------------

TEST_F(NotificationTest, Events_ShownAfterSlideIn_ThenTheButton_ThenClosedLastAndOnce) {
    auto n = Make(a, 10);
    n->AddButton(u"Clean up", nullptr);
    n->AddButton(u"Later", nullptr);
    ASSERT_TRUE(Show(a, n));
    EXPECT_TRUE(Heard().events.empty()) << "nothing is heard before the slide-in ends";
    ASSERT_TRUE(SlidIn(n));
    sim::SimPopupWindow* p = Newest(a);
    world.PostClick(p->HandleValue(), Control::Button2);
    // Both clicks are posted before the loop runs, so this one is still waiting when the first
    // closes the popup. It must neither raise a second ButtonClicked nor change the result.
    world.PostClick(p->HandleValue(), Control::Button1);  // arrives after the close
    world.Advance(1000);
    // Calls on a closed notification are accepted and do nothing: no second Closed is heard and
    // the result stays BUTTON2.
    a.Run([&] {
        n->Close();
        n->SetHeader(u"too late");
    });
    EXPECT_EQ(Heard().events, (std::vector<std::string>{"Shown", "ButtonClicked(2)", "Closed(BUTTON2)"}));
    EXPECT_EQ(n->Result(), u"BUTTON2");
}

TEST_F(NotificationTest, Events_EachThreadsNotificationSlidesInOnItsOwnThread) {
    // One on each thread, the peer's shown while ours is still sliding in:
    // each one's slide-in ends with its own Shown.
    auto ours = Make(a, 10);
    auto theirs = Make(peer, 10);
    ASSERT_TRUE(Show(a, ours));
    ASSERT_TRUE(Show(peer, theirs));
    ASSERT_TRUE(SlidIn(theirs));
    EXPECT_EQ(Heard(1).events, std::vector<std::string>{"Shown"});
    EXPECT_FALSE(StateOf(peer)->IsSlidingIn()) << "the peer's popup stands where it slid to";
    ASSERT_TRUE(SlidIn(ours));
    EXPECT_EQ(Heard(0).events, std::vector<std::string>{"Shown"});
    EXPECT_FALSE(StateOf(a)->IsSlidingIn());
}

// Shown belongs to the end of the slide-in and not to the call of Show. Closing earlier must
// cancel it for good, so a whole second passes before the events are read.
TEST_F(NotificationTest, Events_ClosedBeforeTheSlideInEnds_HearsOnlyClosed) {
    auto n = Make(a, 10);
    ASSERT_TRUE(Show(a, n));
    a.Run([&] { n->Close(); });
    world.Advance(1000);
    EXPECT_EQ(Heard().events, (std::vector<std::string>{"Closed(CLOSED)"}));
}

TEST_F(NotificationTest, TheListenerIsHeldUntilClosedThenLetGo) {
    auto n = Make(a, 2);
    std::weak_ptr<Recorder> weak = recorders.back();
    // From here the notification alone holds the recorder, so Heard must not be used in this test
    // any more.
    recorders.clear();
    ASSERT_TRUE(Show(a, n));
    ASSERT_FALSE(weak.expired()) << "held while shown";
    // The listener is let go at closing, while n itself still lives. A host whose listener refers
    // back to the notification therefore gets no lasting cycle.
    ASSERT_TRUE(world.RunUntil([&] { return weak.expired(); }, 10000));
    EXPECT_EQ(n->Result(), u"AUTOCLOSE");
}

// The popup keeps the notification alive for as long as it stands, so a host may show one and
// forget it. After Closed has been heard that last reference goes as well, and the object is
// freed.
TEST_F(NotificationTest, AHostThatLetsGoWhileShownStillHearsClosed) {
    auto n = Make(a, 2);
    auto heard = recorders.back();
    ASSERT_TRUE(Show(a, n));
    std::weak_ptr<Notification> weak = n;
    n.reset();
    EXPECT_FALSE(weak.expired()) << "its popup keeps it";
    world.Advance(10000);
    EXPECT_EQ(heard->events.back(), "Closed(AUTOCLOSE)");
    EXPECT_TRUE(weak.expired());
}

TEST_F(NotificationTest, TwoHundredCycles_WithAListener_LeaveEveryCountLevel) {
    // What the thread and the world hold between two notifications.
    struct Counts {
        // What could grow unnoticed when notifications come and go: windows, timers, places in the
        // column and the roster, remembered windows, and reported errors.
        size_t windows, popups, threadTimers, listed, roster, seen, errors;
        int slidingIn;
        // The defaulted comparison covers each member, so a count added to the struct is compared
        // as well, though the failure text has to be extended by hand.
        bool operator==(const Counts&) const = default;
    };
    auto counts = [&] {
        const ThreadStatePtr s = StateOf(a);
        // The roster is known by its last index, so one is added to make a count of it.
        return Counts{world.ZOrder().size(), a.Popups().size(), a.ThreadTimers(), s->column.Listed().size(),
                      size_t(s->column.LastRosterIndex() + 1), s->column.Copy(0).seenWindows.size(),
                      world.Errors().size(), s->slidingInCount};
    };
    auto cycle = [&](int i) {
        // Built without Make, whose recorder list would keep each listener alive and spoil the
        // check that it is freed.
        auto n = Notification::Create(a.Desktop(), a.Toolkit(), StateOf(a));
        auto heard = std::make_shared<Recorder>(world);
        n->SetListener(heard);
        n->SetHeader(u"Cycle " + std::u16string(1, char16_t(u'0' + i % 10)));
        std::weak_ptr<Recorder> listener = heard;
        std::weak_ptr<Notification> object = n;
        bool shown = false;
        a.Run([&] { shown = n->Show() == Notification::ShowError::None; });
        const bool standing = world.RunUntil([&] { return !a.Popups().empty(); }, 5000);
        a.Run([&] { n->Close(); });
        const bool closed = world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 5000);
        const bool heardClosed = !heard->events.empty() && heard->events.back() == "Closed(CLOSED)";
        // The host's references go first and the loop then runs for 200 ms, so whatever the thread
        // still holds can be let go. Only then do both weak pointers tell whether the cycle left
        // an object behind.
        heard.reset();
        n.reset();
        world.Advance(200);
        return shown && standing && closed && heardClosed && listener.expired() && object.expired();
    };
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(cycle(i)) << "cycle " << i;
    // The level is taken after 50 cycles and not at the start, so that anything set up once by
    // early use does not count as growth. The next 150 cycles must add nothing at all.
    const Counts after50 = counts();
    for (int i = 50; i < 200; ++i) ASSERT_TRUE(cycle(i)) << "cycle " << i;
    const Counts after200 = counts();
    EXPECT_TRUE(after200 == after50) << "windows " << after50.windows << " -> " << after200.windows << ", timers "
                                     << after50.threadTimers << " -> " << after200.threadTimers << ", listed "
                                     << after50.listed << " -> " << after200.listed << ", roster "
                                     << after50.roster << " -> " << after200.roster << ", seen " << after50.seen
                                     << " -> " << after200.seen;
    // Equal counts alone would also accept a level that is steady but not empty. These must really
    // be zero, because nothing is shown any more.
    EXPECT_EQ(after200.windows, 0u);
    EXPECT_EQ(after200.threadTimers, 0u);
    EXPECT_EQ(after200.errors, 0u);
}

// --- bad input ----------------------------------------------------------------------

TEST_F(NotificationTest, AddButton_RefusesEmptyAFourthAndAfterShow_AddingNothing) {
    auto n = Make(a);
    int32_t index = 0;
    // Each refusal has its own error, and the list stays as it was: after the empty caption the
    // first accepted button still gets index 1. Indices run from 1 to 3 and match the numbers in
    // ButtonClicked and BUTTON1 to BUTTON3.
    EXPECT_EQ(n->AddButton(u"", &index), Notification::AddButtonError::EmptyCaption);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(n->AddButton(u"B", &index), Notification::AddButtonError::None);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(n->AddButton(u"Fourth", &index), Notification::AddButtonError::TooMany);
    EXPECT_EQ(n->Settings().Buttons.size(), 3u);

    auto shown = Make(a);
    ASSERT_TRUE(Show(a, shown));
    EXPECT_EQ(shown->AddButton(u"Late", &index), Notification::AddButtonError::NotNew);
    EXPECT_TRUE(shown->Settings().Buttons.empty());
}

TEST_F(NotificationTest, ShowAgain_FailsWithItsError_LeavingThePopupAlone) {
    auto n = Make(a);
    ASSERT_TRUE(Show(a, n));
    sim::SimPopupWindow* p = Newest(a);
    const std::u16string title = p->LastTitle();
    // Preset to the opposite of what is expected, so that a call that did not run would be
    // noticed. It is reset for the second attempt, where the error changes from AlreadyShown to
    // Closed because a notification can be shown only once.
    Notification::ShowError error = Notification::ShowError::None;
    a.Run([&] { error = n->Show(); });
    EXPECT_EQ(error, Notification::ShowError::AlreadyShown);
    EXPECT_EQ(a.Popups().size(), 1u);
    EXPECT_EQ(p->LastTitle(), title);
    a.Run([&] { n->Close(); });
    error = Notification::ShowError::None;
    a.Run([&] { error = n->Show(); });
    EXPECT_EQ(error, Notification::ShowError::Closed);
}

TEST_F(NotificationTest, SizesBelowTheMinimumsAreRaisedAtShowAndReadBackRaised) {
    // Zero means no size of its own: it reads back as 0 while the window takes the default height.
    // Other values below the minimum are raised, as 800 to 1230 and 100 to 5160, and larger ones
    // such as 2010 by 6000 stay.
    struct Case { int32_t height, width, shownHeight, shownWidth; } cases[] = {
        {0, 0, 0, 0}, {800, 100, 1230, 5160}, {2010, 6000, 2010, 6000}};  // whole pixels
    for (const Case& c : cases) {
        auto n = Make(a);
        n->SetPopupHeight(c.height);
        n->SetPopupWidth(c.width);
        ASSERT_TRUE(Show(a, n));
        EXPECT_EQ(n->Settings().PopupHeight, c.shownHeight);
        EXPECT_EQ(n->Settings().PopupWidth, c.shownWidth);
        const PixelRect r = world.Window(Newest(a)->HandleValue())->rect;
        // A pixel is 15 twips here, so the default height of 1230 twips is a window of 82 pixels.
        // Heights that are not a multiple of 15 would not survive this conversion, hence the whole
        // pixels in the table.
        EXPECT_EQ((r.bottom - r.top) * 15, c.shownHeight ? c.shownHeight : 1230);
        a.Run([&] { n->Close(); });
    }
}

// Beyond the work area (1920 x 1040 pixels) the window takes the work area's
// size and the setting reads back as it was set.
TEST_F(NotificationTest, SizesBeyondTheWorkAreaAreLimitedToItAndReadBackAsSet) {
    // The work area is 1040 * 15 = 15600 twips high and 1920 * 15 = 28800 wide. INT32_MAX is there
    // to show that the conversion to pixels and the slide-in do not overflow, and the last row
    // sits exactly on the limit.
    struct Case { int32_t height, width, windowHeight, windowWidth; } cases[] = {
        {30000, 30000, 15600, 28800}, {INT32_MAX, INT32_MAX, 15600, 28800}, {15600, 28800, 15600, 28800}};
    for (const Case& c : cases) {
        auto n = Make(a, 2);
        n->SetPopupHeight(c.height);
        n->SetPopupWidth(c.width);
        ASSERT_TRUE(Show(a, n));
        EXPECT_EQ(n->Settings().PopupHeight, c.height);
        EXPECT_EQ(n->Settings().PopupWidth, c.width);
        const PixelRect r = world.Window(Newest(a)->HandleValue())->rect;
        EXPECT_EQ((r.bottom - r.top) * 15, c.windowHeight);
        EXPECT_EQ((r.right - r.left) * 15, c.windowWidth);
        // The limit comes to 3725 + 2200 = 5925 ms, of which 2000 are the display time. A slide-in
        // whose length grew with the size asked for, and not with the limited one, would miss it.
        EXPECT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 149 * 25 + 2200))
            << "it slides in and closes on time";
        EXPECT_EQ(n->Result(), u"AUTOCLOSE");
    }
}

TEST_F(NotificationTest, ProgressIsClampedAndReadBackClamped) {
    // -1 means no bar, so values below it are raised to it and not to 0, which would show an empty
    // bar. Values above 100 come down to 100.
    struct Case { int32_t put, read; } cases[] = {{-1, -1}, {-2, -1}, {INT32_MIN, -1}, {0, 0}, {57, 57},
                                                  {100, 100}, {101, 100}, {INT32_MAX, 100}};
    auto n = Make(a);
    for (const Case& c : cases) {
        n->SetProgress(c.put);
        EXPECT_EQ(n->Settings().Progress, c.read) << "put " << c.put;
    }
}

// The stored number is the one the notification acts on: anything but 1 reads back as 0. A host
// can therefore learn from the property that its value was not known.
TEST_F(NotificationTest, PriorityAndThemeReadBackTheValueTheyActAs) {
    struct Case { int32_t put, read; } cases[] = {{0, 0}, {1, 1}, {2, 0}, {7, 0}, {-1, 0},
                                                  {INT32_MIN, 0}, {INT32_MAX, 0}};
    auto n = Make(a);
    for (const Case& c : cases) {
        n->SetPriority(c.put);
        n->SetTheme(c.put);
        EXPECT_EQ(n->Settings().Priority, c.read) << "Priority put " << c.put;
        EXPECT_EQ(n->Settings().Theme, c.read) << "Theme put " << c.put;
    }
}

TEST_F(NotificationTest, IconFile_ReplacesTheIconWhenItLoads_ElseTheIconsPictureStays) {
    world.Files().AddFile(u"C:\\Art", {.name = u"good.ico", .icon = true});
    world.Files().AddFile(u"C:\\Art", {.name = u"notes.ico", .icon = false});
    struct Case {
        const char* file;
        int16_t icon;
        const char* picture;
        bool iconShown;
    } cases[] = {
        {"C:\\Art\\good.ico", 2, "C:\\Art\\good.ico", true},
        {"C:\\Art\\missing.ico", 2, "stock:Exclamation", true},
        {"C:\\Art\\notes.ico", 3, "stock:Information", true},
        {"", 4, "stock:Question", true},
        {"C:\\Art\\missing.ico", 99, "design:icon", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto n = Make(a);
        n->SetIcon(c.icon);
        std::string f = c.file;
        n->SetIconFile(std::u16string(f.begin(), f.end()));
        ASSERT_TRUE(Show(a, n));
        sim::SimPopupWindow* p = Newest(a);
        EXPECT_EQ(Narrow(sim::PictureName(p->ControlOf(Control::Icon).picture)), c.picture);
        EXPECT_EQ(p->ControlOf(Control::Icon).visible, c.iconShown);
        a.Run([&] { n->Close(); });
    }
}

// --- live updates ---------------------------------------------------------------------

TEST_F(NotificationTest, AnUpdateWhileShownRedrawsInPlace_SameWindowTitleAndSlot) {
    world.Files().AddFile(u"C:\\Art", {.name = u"good.ico", .icon = true});
    auto n = Make(a);
    ASSERT_TRUE(Show(a, n));
    ASSERT_TRUE(SlidIn(n));
    world.Advance(500);
    sim::SimPopupWindow* p = Newest(a);
    // A copy and not a reference, because the window's record changes as the popup is updated and
    // the comparison below needs the old state.
    const auto before = *world.Window(p->HandleValue());
    EXPECT_FALSE(p->ControlOf(Control::Progress).visible);
    const double bodyHeight = p->ControlOf(Control::Body).rect.height;

    a.Run([&] {
        n->SetHeader(u"Copying");
        n->SetBody(u"3 of 7 files");
        n->SetProgress(40);
        n->SetIcon(3);
    });
    world.Advance(500);
    EXPECT_EQ(p->ControlOf(Control::Header).text, u"Copying");
    EXPECT_EQ(p->ControlOf(Control::Body).text, u"3 of 7 files");
    EXPECT_TRUE(p->ControlOf(Control::Progress).visible);
    EXPECT_EQ(p->ControlOf(Control::Progress).value, 40);
    EXPECT_LT(p->ControlOf(Control::Body).rect.height, bodyHeight) << "the bar takes the body's lowest strip";
    EXPECT_EQ(Narrow(sim::PictureName(p->ControlOf(Control::Icon).picture)), "stock:Information");
    // The picture changes within the call itself: nothing advances the clock between this and the
    // check.
    a.Run([&] { n->SetIconFile(u"C:\\Art\\good.ico"); });
    EXPECT_EQ(Narrow(sim::PictureName(p->ControlOf(Control::Icon).picture)), "C:\\Art\\good.ico");
    a.Run([&] {
        // The file name has to be cleared for the icon number to matter again, since a file that
        // loads takes the icon's place.
        n->SetIconFile(u"");
        n->SetIcon(0);
    });
    EXPECT_EQ(Narrow(sim::PictureName(p->ControlOf(Control::Icon).picture)), "design:icon")
        << "a value without a picture of its own shows the design's again";

    const auto after = *world.Window(p->HandleValue());
    EXPECT_EQ(a.Popups().size(), 1u) << "the same window";
    EXPECT_EQ(after.title, before.title) << "the same tag";
    EXPECT_EQ(after.rect, before.rect) << "the same slot";

    a.Run([&] { n->SetProgress(-1); });
    EXPECT_FALSE(p->ControlOf(Control::Progress).visible);
    EXPECT_EQ(p->ControlOf(Control::Body).rect.height, bodyHeight) << "without the bar the body has its area back";
}

// A bar's new value is only drawn: the controls stay where they are, and the
// layout runs again only when the bar comes or goes.
TEST_F(NotificationTest, AProgressUpdateLaysNothingOutUnlessTheBarComesOrGoes) {
    auto n = Make(a);
    ASSERT_TRUE(Show(a, n));
    ASSERT_TRUE(SlidIn(n));
    sim::SimPopupWindow* p = Newest(a);
    a.Run([&] { n->SetProgress(10); });
    ASSERT_TRUE(p->ControlOf(Control::Progress).visible);
    // Counted only after the bar has appeared, because its arrival does run the layout. From here
    // a further write means that a mere change of value moved controls.
    const int writes = p->ControlRectWrites();
    const TwipsRect body = p->ControlOf(Control::Body).rect;
    // Each value is set in a run of its own, so the fifty updates cannot be merged into one
    // redraw.
    for (int value = 11; value <= 60; ++value) a.Run([&] { n->SetProgress(value); });
    EXPECT_EQ(p->ControlOf(Control::Progress).value, 60);
    EXPECT_EQ(p->ControlRectWrites(), writes) << "fifty new values, and no layout pass";
    EXPECT_EQ(p->ControlOf(Control::Body).rect, body);
    a.Run([&] { n->SetProgress(-1); });
    EXPECT_GT(p->ControlRectWrites(), writes) << "the bar that goes gives the body its area back";
    EXPECT_FALSE(p->ControlOf(Control::Progress).visible);
}

// The face fits its content: the OK push button stands in the row below the
// bar, and a longer body grows the shown window in place.
TEST_F(NotificationTest, Face_TheOkButtonStandsBelowTheBar_ALongerBodyGrowsTheWindowInPlace) {
    auto n = Make(a);
    n->SetProgress(100);
    ASSERT_TRUE(Show(a, n));
    ASSERT_TRUE(SlidIn(n));
    sim::SimPopupWindow* p = Newest(a);
    EXPECT_TRUE(p->FittedText()) << "a notification shows its text as it is";
    const sim::ControlState& ok = p->ControlOf(Control::Ok);
    // The rectangle is copied while ok above is a reference that follows the popup, so both must
    // be compared before the text grows.
    const TwipsRect bar = p->ControlOf(Control::Progress).rect;
    EXPECT_TRUE(ok.visible);
    EXPECT_EQ(ok.text, u"OK");
    EXPECT_LE(bar.top + bar.height, ok.rect.top) << "the bar ends above the OK button";
    EXPECT_EQ(bar.left + bar.width, ok.rect.left + ok.rect.width) << "the row and the bar end alike";
    const auto before = *world.Window(p->HandleValue());

    std::u16string body;
    for (int i = 0; i < 20; ++i) body += u"Another line of the body that wraps. ";
    a.Run([&] { n->SetBody(body); });
    const auto after = *world.Window(p->HandleValue());
    EXPECT_EQ(a.Popups().size(), 1u) << "the same window";
    EXPECT_EQ(after.title, before.title) << "the same tag";
    EXPECT_GT(after.rect.bottom - after.rect.top, before.rect.bottom - before.rect.top) << "taller";
    // The popup grows upwards: its lower edge is tied to its place in the column, so only the top
    // may move.
    EXPECT_EQ(after.rect.bottom, before.rect.bottom) << "its lower edge stays in the column";
    const TwipsRect grownBody = p->ControlOf(Control::Body).rect;
    EXPECT_GE(grownBody.height, 10 * 180) << "ten lines of 12 pixels";
    EXPECT_LE(grownBody.top + grownBody.height, p->ControlOf(Control::Progress).rect.top);

    a.Run([&] { n->SetBody(u"Short again."); });
    // The whole rectangle must match, which shows that the height follows the text both ways and
    // that repeated updates do not make the window creep.
    EXPECT_EQ(world.Window(p->HandleValue())->rect, before.rect) << "a short body takes the first size back";
}

TEST_F(NotificationTest, Face_DisplayKeepsItsOwnText) {
    sim::SimPopupWindow* p = ShowDisplay(a);
    EXPECT_FALSE(p->FittedText()) << "Display's labels keep their access keys and their cut";
}

// --- pause on hover -------------------------------------------------------------------

TEST_F(NotificationTest, PauseOnHover_TheCountdownStandsStillUnderThePointer) {
    // A 2-second notification; times count from the end of its slide-in. The
    // pointer leaves without any event: the popup's own timer sees it.
    struct Case {
        const char* name;
        bool pause;
        int64_t in, out;  // -1: never
        // For a countdown that was held this is out + 2000, since less than 2 s left is raised to
        // 2 s. Entering at 1000 leaves 1000 ms, and leaving at 1200 gives 1200 + 2000 = 3200. With
        // the pause off it is the plain 2000.
        uint64_t closesAt;
    } cases[] = {
        {"never hovered", true, -1, -1, 2000},
        {"rests 5 s, 1.5 s left: raised to 2 s", true, 500, 5500, 7500},
        {"rests 0.2 s, 1 s left: raised to 2 s", true, 1000, 1200, 3200},
        {"rests briefly, 1.8 s left", true, 200, 300, 2300},
        {"rests at once, all 2 s left", true, 0, 3000, 5000},
        {"pause off", false, 500, -1, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the pointer off the desktop's popups, or one left over from the
        // round before could lie where the next popup slides in.
        world.PointerAway();
        auto n = Make(a, 2);
        n->SetPauseOnHover(c.pause);
        ASSERT_TRUE(Show(a, n));
        sim::SimPopupWindow* p = Newest(a);
        ASSERT_TRUE(world.RunUntil([&] { return !Heard(recorders.size() - 1).events.empty(); }, 5000));
        // The countdown starts when the slide-in ends, so times are measured from the Shown event
        // and not from the call of Show.
        const uint64_t shown = world.Now();
        if (c.in >= 0) {
            world.Advance(uint64_t(c.in));
            PointerOnto(p);
        }
        if (c.out >= 0) {
            world.Advance(uint64_t(c.out - c.in));
            EXPECT_FALSE(p->Destroyed()) << "still up under the pointer";
            world.PointerAway();
        }
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 20000));
        const uint64_t closed = Heard(recorders.size() - 1).closedAt - shown;
        EXPECT_GE(closed, c.closesAt);
        // The lower bound shows that the countdown did stand still, the upper one that it went on
        // soon after. Without an event for the leave, the popup learns of it at its next timer
        // tick, which is what the extra 110 ms are for.
        EXPECT_LE(closed, c.closesAt + 110) << "the leave is seen within one re-stack period";
        EXPECT_EQ(n->Result(), u"AUTOCLOSE");
    }
}

// A pointer parked where the popup slides in hears it arrive (the window
// system reports a move at the same place as the window comes under it),
// and holds nothing; once it moves there, the countdown pauses as usual.
TEST_F(NotificationTest, PauseOnHover_OnlyAPointerThatMovesOntoThePopupHoldsIt) {
    struct Case {
        const char* name;
        int64_t moveAt;  // ms after the slide-in when the parked pointer moves a pixel; -1: never
        uint64_t closesAt;
    } cases[] = {
        {"parked, never moves", -1, 2000},
        {"parked, moves at 500 ms, leaves at 4000 ms (1.5 s left, raised to 2 s)", 500, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The popup's slot at the work area's lower right: 344 x 82 pixels
        // ending at 1920 x 1040.
        world.MovePointer(1920 - 100, 1040 - 40);
        auto n = Make(a, 2);
        ASSERT_TRUE(Show(a, n));
        sim::SimPopupWindow* p = Newest(a);
        ASSERT_TRUE(world.RunUntil([&] { return !Heard(recorders.size() - 1).events.empty(); }, 5000));
        const uint64_t shown = world.Now();
        // The popup knows that the pointer is over it, so being over it cannot be what holds the
        // countdown: in the first row it still closes after 2000 ms.
        ASSERT_TRUE(p->PointerOver()) << "the popup has slid in under the parked pointer";
        if (c.moveAt >= 0) {
            world.Advance(uint64_t(c.moveAt));
            // One pixel is enough to count as a move. It comes at 500 ms with 1500 left, the
            // pointer leaves at 4000 ms, and the remainder raised to 2000 gives 6000.
            world.MovePointer(1920 - 101, 1040 - 40);
            world.Advance(4000 - uint64_t(c.moveAt));
            EXPECT_FALSE(p->Destroyed()) << "the moved pointer holds it";
            world.PointerAway();
        }
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 20000));
        const uint64_t closed = Heard(recorders.size() - 1).closedAt - shown;
        EXPECT_GE(closed, c.closesAt);
        EXPECT_LE(closed, c.closesAt + 110);
        EXPECT_EQ(n->Result(), u"AUTOCLOSE");
        world.PointerAway();
    }
}

// Re-stacks move a popup under a resting pointer; after the pointer has left
// once, only a new move onto it holds it again.
TEST_F(NotificationTest, PauseOnHover_APointerThatLeftMustComeAgain) {
    auto n = Make(a, 2);
    ASSERT_TRUE(Show(a, n));
    sim::SimPopupWindow* p = Newest(a);
    ASSERT_TRUE(world.RunUntil([&] { return !Heard().events.empty(); }, 5000));
    const uint64_t shown = world.Now();
    PointerOnto(p);
    world.Advance(3000);
    EXPECT_FALSE(p->Destroyed()) << "held while the pointer rests on it";
    // Off the popup to a place it then moves under: the window system's move
    // report comes at the same place, and the countdown goes on.
    const PixelRect r = world.Window(p->HandleValue())->rect;
    world.MovePointer(r.left - 5, r.top + 5);
    // Gives the popup's timer time to notice that the pointer has left. Moving the window at once
    // could look like a pointer that had stayed on it.
    world.Advance(200);
    // The pointer stands 5 pixels left of the old edge, so a shift of 20 pixels brings the window
    // under it without the pointer moving.
    world.SetWindowRect(p->HandleValue(), {r.left - 20, r.top, r.right - 20, r.bottom});
    world.WindowChangedUnderPointer(p->HandleValue());
    ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 20000));
    // The 3000 ms of rest, the 200 ms outside and the raised remainder of 2000 ms make 5200, and
    // 110 allow for the timer. A popup held again by the window's own move would still be up.
    EXPECT_LE(Heard().closedAt - shown, 3000u + 200u + 2000u + 110u) << "the countdown went on after the leave";
}

TEST_F(NotificationTest, PauseOnHover_TheDisplayClassNeverPauses) {
    // A Display popup takes its time from the thread's request, so it has to be set before the
    // popup is shown.
    StateOf(a)->request.DisplayTimeSeconds = 2;
    sim::SimPopupWindow* p = ShowDisplay(a);
    ASSERT_TRUE(world.RunUntil([&] { return !StateOf(a)->IsSlidingIn(); }, 5000));
    const uint64_t shown = world.Now();
    PointerOnto(p);
    ASSERT_TRUE(world.RunUntil([&] { return p->Destroyed(); }, 10000));
    // The pointer rests on the popup from the end of the slide-in, and still the full time is not
    // exceeded by a single millisecond. No Recorder listens here: the result lands in the thread's
    // ClosedBy.
    EXPECT_LE(world.Now() - shown, 2000u);
    EXPECT_EQ(StateOf(a)->ClosedBy, u"AUTOCLOSE");
}

// --- waiting for room -------------------------------------------------------------------

TEST_F(NotificationTest, WaitForRoom_QueuedUntilFewerThanFourStand_ThenInShowOrder) {
    std::vector<sim::SimPopupWindow*> standing;
    // Four popups of the other process fill the column, with a second between them so that each
    // can settle before the next comes.
    for (int i = 0; i < 4; ++i) {
        standing.push_back(ShowDisplay(peer));
        world.Advance(1000);
    }
    auto first = Make(a), second = Make(a), third = Make(a);
    for (auto& n : {first, second, third}) {
        n->SetWaitForRoom(true);
        ASSERT_TRUE(Show(a, n));
        EXPECT_EQ(Narrow(StateText(n->State())), "queued");
    }
    world.Advance(1000);
    EXPECT_TRUE(a.Popups().empty()) << "no window while queued";
    EXPECT_EQ(CountTaggedWindows(a.Desktop()), 4);
    EXPECT_EQ(a.ThreadTimers(), 1u) << "one thread timer serves the queue";

    // A queued notification can be closed before it ever had a window. It leaves the queue, hears
    // Closed without Shown, and must not take a place when one becomes free later.
    a.Run([&] { third->Close(); });
    EXPECT_EQ(third->Result(), u"CLOSED");
    EXPECT_EQ(Heard(2).events, (std::vector<std::string>{"Closed(CLOSED)"})) << "ended without showing";

    world.PostClick(standing[3]->HandleValue(), Control::Ok);
    ASSERT_TRUE(world.RunUntil([&] { return first->State() == NotificationState::Shown; }, 1000));
    // The extra 500 ms would let second slip in as well, if a single freed place admitted the
    // whole queue.
    world.Advance(500);
    EXPECT_EQ(second->State(), NotificationState::Queued) << "one place freed, one notification in";
    ASSERT_EQ(a.Popups().size(), 1u);
    const std::u16string firstTitle = a.Popups()[0]->LastTitle();

    world.PostClick(standing[2]->HandleValue(), Control::Ok);
    ASSERT_TRUE(world.RunUntil([&] { return second->State() == NotificationState::Shown; }, 1000));
    world.Advance(500);
    ASSERT_EQ(a.Popups().size(), 2u);
    // Titles sort by age, so a tag taken at Show would have ranked this one by the time it was
    // queued and not by the time it came up.
    EXPECT_LT(firstTitle, a.Popups()[1]->LastTitle()) << "the tag is taken when it loads: it stands as the newest";
    EXPECT_EQ(a.ThreadTimers(), 1u) << "the queue has left the thread's tick, which the two popups keep";
}

// A notification waiting behind a full column looks at it as a shown popup's
// re-stack does: the list of handles each period, titles only where the
// answer can differ, and the walk over every title no more than once a
// second. It still goes in the moment a place is free.
TEST_F(NotificationTest, WaitForRoom_TheWaitLooksAtTheColumnRatherThanWalkingIt) {
    sim::Thread& clutter = world.AddThread();  // another program's hidden windows
    for (int i = 0; i < 100; ++i) world.AddWindow(clutter, u"Tool " + std::u16string(1, char16_t(u'A' + i % 26)), "Tool", {});
    std::vector<sim::SimPopupWindow*> standing;
    for (int i = 0; i < 4; ++i) standing.push_back(ShowDisplay(peer));
    world.Advance(2000);
    auto n = Make(a);
    n->SetWaitForRoom(true);
    ASSERT_TRUE(Show(a, n));
    ASSERT_EQ(n->State(), NotificationState::Queued);
    world.Advance(2000);

    const sim::CallCounts before = a.Counters();
    world.Advance(10000);
    // The counters only ever grow, so the cost of the wait is the difference over these 10 s. The
    // copy taken above is what makes this possible.
    const uint64_t walks = a.Counters().walks - before.walks;
    const uint64_t looks = a.Counters().handleLists - before.handleLists;
    const uint64_t titles = a.Counters().titleReads - before.titleReads;
    EXPECT_EQ(n->State(), NotificationState::Queued);
    // One walk a second gives 10 in 10 s, and one more may fall on the edge of the interval.
    EXPECT_LE(walks, 11u) << "at most the once-a-second walk, where every period walked before";
    EXPECT_GE(looks + walks, 90u) << "it still checks every period";
    // A walk is allowed 105 titles, for the 100 hidden windows and the popups, and a look between
    // walks 5. With 90 looks that is 1155 + 450 = 1605, far below the 10000 or more that a walk in
    // each period would read.
    EXPECT_LT(titles, 11u * 105 + looks * 5) << "between walks it reads only the column's titles";

    world.PostClose(standing[0]->HandleValue());
    ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Shown; }, 1000))
        << "a freed place lets it in within a period or two";
}

// While the column stays full, the wait costs the list of handles and the
// titles of the popups that fill it, and nothing else: no other window's
// title, no class, no walk. The moment one of them goes or stops carrying
// the tag, it looks again and goes in, as it did when it looked every period.
class NotificationFullColumnTest : public NotificationTest {
protected:
    // Four popups of another process fill the column among 100 hidden windows
    // while one of a waits for room; then freePlace frees the place of one.
    void WaitThenFree(const std::function<void(WindowHandle)>& freePlace) {
        sim::Thread& clutter = world.AddThread();
        for (int i = 0; i < 100; ++i)
            world.AddWindow(clutter, u"Tool " + std::u16string(1, char16_t(u'A' + i % 26)), "Tool", {});
        std::vector<sim::SimPopupWindow*> standing;
        for (int i = 0; i < 4; ++i) standing.push_back(ShowDisplay(peer));
        world.Advance(2000);
        auto n = Make(a);
        n->SetWaitForRoom(true);
        ASSERT_TRUE(Show(a, n));
        ASSERT_EQ(n->State(), NotificationState::Queued);
        world.Advance(1000);

        const sim::CallCounts before = a.Counters();
        world.Advance(10000);
        // A reference to the live counters, unlike the copy above, so all differences must be read
        // before the clock moves again.
        const sim::CallCounts& after = a.Counters();
        const uint64_t checks = after.handleLists - before.handleLists;
        EXPECT_EQ(n->State(), NotificationState::Queued);
        EXPECT_EQ(after.walks - before.walks, 0u) << "no walk while the column stays full";
        EXPECT_GE(checks, 99u) << "it still checks every period";
        // At about 100 checks this allows some 400 titles. Reading the titles of the 100 hidden
        // windows even once more in each check would pass it many times over.
        EXPECT_LE(after.titleReads - before.titleReads, checks * 4)
            << "each check reads the titles of the four standing popups, no other";
        EXPECT_EQ(after.classReads - before.classReads, 0u) << "nor anything else of theirs";

        // Neither the oldest nor the newest of the four goes, so the wait cannot rely on watching
        // one end of the column.
        freePlace(standing[1]->HandleValue());
        const uint64_t freed = world.Now();
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Shown; }, 1000));
        EXPECT_LE(world.Now() - freed, 200u) << "it goes in within the period after the place is free";
    }
};

TEST_F(NotificationFullColumnTest, WaitForRoom_WhileFullItReadsOnlyTheStandingTitles_AndGoesInWhenOneCloses) {
    WaitThenFree([&](WindowHandle h) { world.PostClose(h); });
}

TEST_F(NotificationFullColumnTest, WaitForRoom_WhileFullItReadsOnlyTheStandingTitles_AndGoesInWhenOneLosesTheTag) {
    // The window itself stays and its handle is still listed. Only its title shows that it no
    // longer counts, which is why the wait has to read the four titles and cannot compare handles
    // alone.
    WaitThenFree([&](WindowHandle h) { world.SetWindowTitle(h, u"Renamed"); });
}

// Beside a popup of its own thread, a waiting notification counts the column
// from the listing that the popup's re-stack made in the same tick: the
// thread lists once a period for both, on one timer.
TEST_F(NotificationTest, WaitForRoom_ItCountsFromItsThreadsReStack) {
    sim::Thread& clutter = world.AddThread();
    for (int i = 0; i < 50; ++i) world.AddWindow(clutter, u"Tool " + std::u16string(1, char16_t(u'A' + i % 26)), "Tool", {});
    // One popup of the waiting thread and three of the other process fill the four places, so a
    // re-stack and a waiting queue run side by side on the same thread.
    ShowDisplay(a);
    std::vector<sim::SimPopupWindow*> standing;
    for (int i = 0; i < 3; ++i) standing.push_back(ShowDisplay(peer));
    world.Advance(2000);
    auto n = Make(a);
    n->SetWaitForRoom(true);
    ASSERT_TRUE(Show(a, n));
    ASSERT_EQ(n->State(), NotificationState::Queued);
    world.Advance(1000);

    const sim::CallCounts before = a.Counters();
    world.Advance(5000);
    const uint64_t listings = a.Counters().Listings() - before.Listings();
    EXPECT_EQ(n->State(), NotificationState::Queued);
    EXPECT_GE(listings, 48u);
    // 5 s hold about 50 periods, so one shared listing gives about 50. Separate listings for the
    // popup and the queue would come to about 100.
    EXPECT_LE(listings, 52u) << "one listing a period serves the popup's re-stack and the queue's count";
    EXPECT_EQ(a.ThreadTimers(), 1u) << "one timer for both";

    world.PostClose(standing[0]->HandleValue());
    ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Shown; }, 1000))
        << "a freed place lets it in within a period or two";
}

TEST_F(NotificationTest, WaitForRoom_AHostThatLetsGoOfAQueuedOneStillSeesItThrough) {
    std::vector<sim::SimPopupWindow*> standing;
    for (int i = 0; i < 4; ++i) standing.push_back(ShowDisplay(peer));
    world.Advance(2000);
    auto n = Make(a, 2);
    n->SetWaitForRoom(true);
    ASSERT_TRUE(Show(a, n));
    ASSERT_EQ(n->State(), NotificationState::Queued);
    std::weak_ptr<Notification> weak = n;
    // Only the queue refers to the notification now. When it is shown the popup has to take over
    // that reference, or the object would be freed before Closed is heard.
    n.reset();
    ASSERT_FALSE(weak.expired()) << "the queue holds it";
    world.PostClose(standing[0]->HandleValue());
    ASSERT_TRUE(world.RunUntil([&] { return weak.expired(); }, 10000));
    EXPECT_EQ(Heard().events, (std::vector<std::string>{"Shown", "Closed(AUTOCLOSE)"}));
}

TEST_F(NotificationTest, WaitForRoom_WithRoomItShowsAtOnce) {
    auto n = Make(a);
    n->SetWaitForRoom(true);
    ASSERT_TRUE(Show(a, n));
    EXPECT_EQ(n->State(), NotificationState::Shown);
    // With a place free the notification does not pass through the queue, so right after Show no
    // thread timer has been started on its account.
    EXPECT_EQ(a.ThreadTimers(), 0u);
}

// --- Wait -----------------------------------------------------------------------------

TEST_F(NotificationTest, Wait_RunsTheLoopUntilClosedOrTheTimeIsUp) {
    auto never = Make(a);
    // Preset to true so that the false below must come from Wait. The clock is compared too,
    // because a wait of -1 has no limit and would hang on a notification that nobody has shown.
    bool closed = true;
    const uint64_t start = world.Now();
    a.Run([&] { closed = never->Wait(-1); });
    EXPECT_FALSE(closed) << "a notification never shown returns at once";
    EXPECT_EQ(world.Now(), start);

    auto n = Make(a, 3);
    ASSERT_TRUE(Show(a, n));
    const uint64_t waitFrom = world.Now();
    // Wait runs the thread's loop, so the popup goes on sliding and counting while the caller is
    // held. The timeout only ends the wait and leaves the notification shown, so it can be waited
    // for again.
    a.Run([&] { closed = n->Wait(1000); });
    EXPECT_FALSE(closed);
    EXPECT_EQ(world.Now() - waitFrom, 1000u) << "the timeout on the virtual clock";
    EXPECT_EQ(n->State(), NotificationState::Shown);
    a.Run([&] { closed = n->Wait(-1); });
    EXPECT_TRUE(closed);
    EXPECT_EQ(n->Result(), u"AUTOCLOSE");
    a.Run([&] { closed = n->Wait(0); });
    EXPECT_TRUE(closed) << "a closed one returns at once";
}

// --- one thread, two classes -------------------------------------------------------------

TEST_F(NotificationTest, AThreadsDisplayClosedByIsUntouchedByItsNotifications) {
    StateOf(a)->request.DisplayTimeSeconds = 0;
    sim::SimPopupWindow* display = ShowDisplay(a);
    world.PostClick(display->HandleValue(), Control::Exit);
    world.Advance(100);
    ASSERT_EQ(StateOf(a)->ClosedBy, u"EXIT");
    // A copy taken before the notifications are shown, to tell afterwards whether any of them
    // wrote its header or time into the thread's request.
    const PopupRequest request = StateOf(a)->request;

    // Four notifications just fill the column, since the Display popup is gone already. A fifth
    // popup would evict the oldest and spoil the expected results.
    auto untimed = Make(a), timed = Make(a, 2), evicted = Make(a), clicked = Make(a, 5);
    untimed->AddButton(u"Go", nullptr);
    for (auto& n : {untimed, timed, evicted, clicked}) ASSERT_TRUE(Show(a, n));
    // All three messages are posted before the clock moves, so the positions in the list still
    // follow the order of showing: 0 is untimed, 2 is evicted and the newest is clicked. The one
    // at 1 is left alone to run out of time.
    world.PostClick(Newest(a)->HandleValue(), Control::Body);  // CLICK on the timed one shown last
    world.PostClick(a.Popups()[0]->HandleValue(), Control::Button1);
    world.PostClose(a.Popups()[2]->HandleValue());
    world.Advance(5000);
    a.Run([&] { clicked->Close(); });  // closed already: nothing happens
    EXPECT_EQ(untimed->Result(), u"BUTTON1");
    EXPECT_EQ(timed->Result(), u"AUTOCLOSE");
    EXPECT_EQ(evicted->Result(), u"EVICTED");
    EXPECT_EQ(clicked->Result(), u"CLICK");
    EXPECT_EQ(StateOf(a)->ClosedBy, u"EXIT") << "the notifications never write the thread's ClosedBy";
    EXPECT_EQ(StateOf(a)->request.Header, request.Header);
    EXPECT_EQ(StateOf(a)->request.DisplayTimeSeconds, request.DisplayTimeSeconds);
}

// --- the layout of the buttons and the bar --------------------------------------------

TEST(NotificationLayout, ButtonsStandRightAlignedInTheLowest20PixelsInOrder) {
    // Window heights in twips; the panel is 60 twips smaller each way and
    // sits 30 twips in.
    struct Case { double width, height; int buttons; bool bar; } cases[] = {
        {5160, 1230, 1, false}, {5160, 1230, 3, true}, {6000, 2000, 2, true}, {9000, 4000, 3, false},
    };
    for (const Case& c : cases) {
        const double pw = c.width - 60, ph = c.height - 60;
        // The body as it is without extras, measured on the panel. For the 5160 by 1230 window the
        // panel is 5100 by 1170 and the body ends at 480 + 555 = 1035, inside the strip from 900
        // down that the buttons need, so LayoutExtras has to shorten it.
        const TwipsRect body{840, 480, pw - 1130, ph - 615};
        const ExtrasGeometry g = LayoutExtras(pw, ph, c.buttons, c.bar, body);
        double left = 0;
        for (int i = 0; i < c.buttons; ++i) {
            const TwipsRect& b = g.buttons[i];
            // The geometry is relative to the panel, so the panel's offset of 30 is added before
            // comparing with the window's height. In a window of 1230 a button must lie between
            // 930 and 1200.
            const double top = 30 + b.top, bottom = top + b.height;  // in the window
            EXPECT_GE(top, c.height - 300) << "within the lowest 20 pixels at 15 twips each";
            EXPECT_LE(bottom, c.height - 30) << "on the panel";
            EXPECT_GT(b.left, left) << "in the order added, left to right";
            left = b.left;
        }
        // The last button fixes the row: its right edge keeps the same distance from the panel's
        // edge whatever the number of buttons, so fewer buttons leave the space free on the left.
        EXPECT_DOUBLE_EQ(g.buttons[c.buttons - 1].left + g.buttons[c.buttons - 1].width, pw - kButtonsFromRight)
            << "right-aligned";
        const double bodyBottom = g.body.top + g.body.height;
        EXPECT_LE(bodyBottom, g.buttons[0].top) << "the body ends above the buttons";
        if (c.bar) {
            EXPECT_LE(bodyBottom, g.progress.top) << "the body ends above the bar";
            EXPECT_LE(g.progress.top + g.progress.height, g.buttons[0].top);
            EXPECT_GT(g.progress.height, 0);
            EXPECT_EQ(g.progress.left, body.left);
        }
    }
}

}  // namespace
}  // namespace nubelo
