// A notification's manners: held back while the user is busy, its sound once
// it has slid in, and the system's colours, with high contrast on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/popup_design.h"
#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/manners.h"
#include "popup/notification.h"
#include "popup/show_popup.h"

namespace nubelo {
namespace {

using State = UserNotificationState;

// Holding back and muting are separate answers: App and NotPresent let a normal popup through but
// keep it silent, and AcceptsNotifications is the one state in the table that plays the sound.
// High priority overrides the holding back alone, so SoundAllowed takes no priority.
TEST(Manners, BusyStates_HoldBackNormalNotificationsAndMuteTheSound) {
    struct Case {
        State state;
        bool holdsBack;   // a normal notification waits
        bool soundPlays;
    } cases[] = {
        {State::NotPresent, false, false},
        {State::Busy, true, false},
        {State::RunningDirect3DFullScreen, true, false},
        {State::PresentationMode, true, false},
        {State::AcceptsNotifications, false, true},
        {State::QuietTime, true, false},
        {State::App, false, false},
    };
    for (const Case& c : cases) {
        const int state = static_cast<int>(c.state);
        EXPECT_EQ(HoldsBack(c.state), c.holdsBack) << "state " << state;
        EXPECT_EQ(ShowsNow(Priority::Normal, c.state), !c.holdsBack) << "a normal one in state " << state;
        EXPECT_TRUE(ShowsNow(Priority::High, c.state)) << "a high-priority one shows at once in state " << state;
        EXPECT_EQ(SoundAllowed(c.state), c.soundPlays) << "the sound in state " << state;
    }
    // Both bounds matter to the simulated test further down: over its 10 s of waiting, a period of
    // 2000 ms gives 5 queries and one of 500 ms gives 20, which are the limits it checks.
    EXPECT_GE(kBusyPollPeriodMs, 500u) << "no more than twice a second";
    EXPECT_LE(kBusyPollPeriodMs, 2000u) << "at least every 2 seconds";
}

// Only 1 has a meaning of its own in either setting. The table tries 2, the first value past it, a
// negative one and both ends of int32_t, so a conversion that merely casts the number would fail.
TEST(Manners, UnknownPriorityAndThemeValuesActAsTheDefault) {
    struct Case {
        int32_t value;
        Priority priority;
        Theme theme;
    } cases[] = {
        {0, Priority::Normal, Theme::Classic}, {1, Priority::High, Theme::System},
        {2, Priority::Normal, Theme::Classic}, {-1, Priority::Normal, Theme::Classic},
        {INT32_MIN, Priority::Normal, Theme::Classic}, {INT32_MAX, Priority::Normal, Theme::Classic},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriorityFrom(c.value), c.priority) << "Priority " << c.value;
        EXPECT_EQ(ThemeFrom(c.value), c.theme) << "Theme " << c.value;
    }
}

// A separator of either kind or a .wav ending in any case makes a file, and another name is an
// alias. Refused are an empty setting, one with a null inside, and one above 32767 units. The
// explicit count of 15 (6 + 1 + 8) is needed to carry the null: without it the string would end
// after "System".
TEST(Manners, SoundFor_TellsAliasesFromFilesAndRefusesWhatNamesNoSound) {
    using Kind = SoundRequest::Kind;
    struct Case {
        std::u16string setting;
        std::optional<Kind> kind;  // nullopt: silent
    } cases[] = {
        {u"", std::nullopt},
        {u"SystemNotification", Kind::Alias},
        {u"SystemAsterisk", Kind::Alias},
        {u"C:\\Media\\chime.wav", Kind::File},
        {u"chime.WAV", Kind::File},
        {u"sounds/chime", Kind::File},
        {u"\\\\.\\COM1", Kind::File},
        {std::u16string(u"System\0Asterisk", 15), std::nullopt},
        {std::u16string(32767, u'a'), Kind::Alias},
        {std::u16string(32768, u'a'), std::nullopt},
        {std::u16string(1 << 20, u'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SoundRequest> sound = SoundFor(c.setting);
        // This must stop the test on a mismatch, because the lines below dereference both
        // optionals. The message gives the length instead of the text, since one setting is 1 <<
        // 20 units long.
        ASSERT_EQ(sound.has_value(), c.kind.has_value()) << "a setting of " << c.setting.size() << " units";
        if (!sound) continue;
        EXPECT_EQ(sound->kind, *c.kind) << "a setting of " << c.setting.size() << " units";
        EXPECT_EQ(sound->name, c.setting) << "the name goes as it was set";
    }
}

TEST(Manners, ThemeColours_SystemTakesTheSystemsColoursAndHighContrastForcesIt) {
    SystemColours system{0x101010, 0xF0F0F0, 0x00FFFF, 0x202020, false};
    // The members run panel, header, body, border. Classic takes the panel from the system's first
    // colour and the header from its fourth, and the other two from the design. The system theme
    // uses the first for the panel, the second for header and body, and the third for the border.
    const ThemeColours classic{0x101010, 0x202020, design::Of(Control::Body).colour,
                               design::Of(Control::Border).colour};
    const ThemeColours systemColours{0x101010, 0xF0F0F0, 0xF0F0F0, 0x00FFFF};
    struct Case {
        Theme setting;
        bool highContrast;
        Theme shown;
        ThemeColours colours;
    } cases[] = {
        {Theme::Classic, false, Theme::Classic, classic},
        {Theme::System, false, Theme::System, systemColours},
        {Theme::Classic, true, Theme::System, systemColours},
        {Theme::System, true, Theme::System, systemColours},
    };
    for (const Case& c : cases) {
        system.highContrast = c.highContrast;
        // The order counts: ShownTheme first turns the setting into the theme in effect, and the
        // colours are asked for that result. Passing c.setting on instead would lose the switch
        // that high contrast forces.
        const Theme shown = ShownTheme(c.setting, system);
        EXPECT_EQ(shown, c.shown) << "theme " << int(c.setting) << ", high contrast " << c.highContrast;
        EXPECT_EQ(ThemeColoursFor(shown, system), c.colours) << "theme " << int(c.setting);
    }
}

// Notifications with manners on the simulated desktop.
class MannersNotificationTest : public ::testing::Test {
protected:
    // Must be declared before the thread below, which is a reference the world hands out while the
    // fixture's members are initialised in order.
    sim::World world;
    sim::Thread& a = world.AddThread();

    // The defaults give a normal, silent, classic notification. Its 60 s outlast the 10 s a test
    // lets pass, so a popup does not time out in the middle of a check.
    std::shared_ptr<Notification> Make(int32_t priority = 0, std::u16string sound = u"", int32_t theme = 0) {
        auto n = Notification::Create(a.Desktop(), a.Toolkit(), StateOf(a));
        n->SetHeader(u"Meeting in 5 minutes");
        n->SetBody(u"Room 4.12");
        n->SetDisplayTimeSeconds(60);
        n->SetPriority(priority);
        n->SetSound(std::move(sound));
        n->SetTheme(theme);
        return n;
    }
    // Returns null for a notification that was accepted but queued, since Show reports no error
    // for it either. The state is checked before the list is used because the thread's newest
    // popup may belong to another notification.
    sim::SimPopupWindow* Show(const std::shared_ptr<Notification>& n) {
        bool ok = false;
        EXPECT_TRUE(a.Run([&] { ok = n->Show() == Notification::ShowError::None; }));
        EXPECT_TRUE(ok);
        auto popups = a.Popups();
        return n->State() == NotificationState::Shown && !popups.empty() ? popups.back() : nullptr;
    }
    void SettleSlide() { ASSERT_TRUE(world.RunUntil([&] { return !StateOf(a)->IsSlidingIn(); }, 5000)); }
    // The closes are only posted, so Advance(0) is needed to have them handled without moving the
    // clock. Queued notifications have no window and are not reached by this.
    void CloseAll() {
        for (sim::SimPopupWindow* p : a.Popups()) world.PostClose(p->HandleValue());
        world.Advance(0);
    }
};

TEST_F(MannersNotificationTest, Busy_NormalWaitsQueuedUntilTheUserIsFree_HighShowsAtOnce) {
    for (State busy : {State::Busy, State::RunningDirect3DFullScreen, State::PresentationMode, State::QuietTime}) {
        world.SetUserNotificationState(busy);
        auto normal = Make(0), unknown = Make(7), high = Make(1);
        EXPECT_FALSE(Show(normal)) << "a normal notification is held back in state " << int(busy);
        EXPECT_FALSE(Show(unknown)) << "an unknown priority acts as normal";
        EXPECT_EQ(normal->State(), NotificationState::Queued) << "held back, it is queued";
        EXPECT_TRUE(Show(high)) << "a high-priority notification shows at once in state " << int(busy);

        // Taken after the three Shows, so that only the repeated queries of the waiting time are
        // counted and not those made by showing.
        const uint64_t queriesBefore = a.Counters().userStateQueries;
        world.Advance(10000);
        const uint64_t queries = a.Counters().userStateQueries - queriesBefore;
        EXPECT_EQ(normal->State(), NotificationState::Queued) << "still held while the user is busy";
        EXPECT_GE(queries, 5u) << "the shell is asked again at least every 2 s";
        EXPECT_LE(queries, 20u) << "and no more than twice a second";

        world.SetUserNotificationState(State::AcceptsNotifications);
        ASSERT_TRUE(world.RunUntil([&] { return normal->State() == NotificationState::Shown; }, 2000))
            << "it shows within 2 s once the user is free";
        ASSERT_TRUE(world.RunUntil([&] { return unknown->State() == NotificationState::Shown; }, 2000));
        // The loop goes round again with another busy state, so it waits for the slide-in and then
        // clears the desktop. A popup left standing would take up room in the next round.
        SettleSlide();
        CloseAll();
    }
}

TEST_F(MannersNotificationTest, Busy_AppAndNotPresentDoNotHoldBack) {
    for (State free : {State::App, State::NotPresent, State::AcceptsNotifications}) {
        world.SetUserNotificationState(free);
        auto n = Make(0);
        EXPECT_TRUE(Show(n)) << "shown at once in state " << int(free);
        CloseAll();
    }
}

TEST_F(MannersNotificationTest, Sound_PlaysOnceWhenThePopupHasSlidIn) {
    auto n = Make(0, u"SystemNotification");
    sim::SimPopupWindow* p = Show(n);
    ASSERT_TRUE(p);
    EXPECT_TRUE(world.Sounds().empty()) << "no sound while the popup slides in";
    SettleSlide();
    ASSERT_EQ(world.Sounds().size(), 1u) << "the sound plays when the popup has slid in";
    EXPECT_EQ(world.Sounds()[0].sound, (SoundRequest{SoundRequest::Kind::Alias, u"SystemNotification"}));
    EXPECT_EQ(world.Sounds()[0].atMs, p->AnnouncedAtMs()) << "with the announcement";
    world.Advance(3000);
    EXPECT_EQ(world.Sounds().size(), 1u) << "once";
}

// High priority is needed here, because Busy and PresentationMode would hold a normal notification
// back and the silence would prove nothing. The announcement count shows that the popup did arrive
// and only its sound was dropped.
TEST_F(MannersNotificationTest, Sound_MutedUnlessTheShellAcceptsNotifications_NoneWithoutASetting) {
    for (State state : {State::Busy, State::PresentationMode, State::App, State::NotPresent}) {
        world.SetUserNotificationState(state);
        sim::SimPopupWindow* p = Show(Make(1, u"C:\\chime.wav"));  // high: shown whatever the state
        ASSERT_TRUE(p);
        SettleSlide();
        EXPECT_EQ(p->Announcements().size(), 1u) << "the popup itself still arrives";
        EXPECT_TRUE(world.Sounds().empty()) << "no sound in state " << int(state);
        CloseAll();
    }
    // Back in the state that allows sound, the silence can come only from the setting: one is
    // empty, the other far above the 32767 units that SoundFor accepts.
    world.SetUserNotificationState(State::AcceptsNotifications);
    Show(Make(0, u""));
    Show(Make(0, std::u16string(1 << 20, u'x')));
    SettleSlide();
    EXPECT_TRUE(world.Sounds().empty()) << "no sound for an empty or a 1 MiB Sound";
}

TEST_F(MannersNotificationTest, Theme_DrawsInTheSystemsColoursAndFollowsHighContrast) {
    SystemColours system{0x202020, 0xE0E0E0, 0x00C0FF, 0x000000, false};
    world.SetSystemColours(system);
    sim::SimPopupWindow* classic = Show(Make(0, u"", 0));
    sim::SimPopupWindow* unknown = Show(Make(0, u"", 5));
    sim::SimPopupWindow* themed = Show(Make(0, u"", 1));
    bool shown = false;
    // A null notification gives a plain Display popup. Its colours are the reference for the
    // classic look, and it must keep them when high contrast comes on.
    ASSERT_TRUE(a.Run([&] { shown = ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr); }) && shown);
    sim::SimPopupWindow* display = a.Popups().back();
    ASSERT_TRUE(classic && unknown && themed && display);
    auto colours = [](const sim::SimPopupWindow* p) {
        return ThemeColours{p->ControlOf(Control::Panel).colour, p->ControlOf(Control::Header).colour,
                            p->ControlOf(Control::Body).colour, p->ControlOf(Control::Border).colour};
    };
    const ThemeColours designed = colours(display);
    const ThemeColours systemColours{0x202020, 0xE0E0E0, 0xE0E0E0, 0x00C0FF};
    EXPECT_EQ(colours(classic), designed) << "a classic notification has Display's colours";
    EXPECT_EQ(colours(unknown), designed) << "an unknown theme acts as classic";
    EXPECT_EQ(colours(themed), systemColours) << "a system one draws in the system's colours";
    const TwipsRect bodyBefore = classic->ControlOf(Control::Body).rect;

    system.highContrast = true;
    world.SetSystemColours(system);
    // Lets the popups handle the change of colours without any time passing, so the colours read
    // next are the new ones.
    world.Advance(0);
    EXPECT_EQ(colours(classic), systemColours) << "high contrast draws every notification as system";
    EXPECT_EQ(classic->ControlOf(Control::Body).rect, bodyBefore) << "the layout does not change";
    EXPECT_EQ(colours(display), designed) << "Display's look stays as it is";

    system.highContrast = false;
    world.SetSystemColours(system);
    world.Advance(0);
    EXPECT_EQ(colours(themed), systemColours);
    EXPECT_EQ(colours(classic), (ThemeColours{0x202020, 0x000000, design::Of(Control::Body).colour,
                                              design::Of(Control::Border).colour}))
        << "high contrast off: the classic colours come back";
}

// The sound and the theme take effect at Show: an icon file set on a shown
// notification changes its picture and nothing else.
TEST_F(MannersNotificationTest, IconFileWhileShown_ChangesOnlyThePicture_NotASoundOrThemeSetAfterShow) {
    world.Files().AddFile(u"C:\\Art", {.name = u"good.ico", .icon = true});
    SystemColours system{0x202020, 0xE0E0E0, 0x00C0FF, 0x000000, false};
    world.SetSystemColours(system);
    auto n = Make(0, u"", 0);
    sim::SimPopupWindow* p = Show(n);
    ASSERT_TRUE(p);
    // The icon comes last on purpose: it is the call that redraws the shown popup. If that redraw
    // read the sound and theme just stored, instead of those taken at Show, the checks below would
    // see it.
    a.Run([&] {
        n->SetSound(u"SystemNotification");
        n->SetTheme(1);
        n->SetIconFile(u"C:\\Art\\good.ico");
    });
    EXPECT_EQ(sim::PictureName(p->ControlOf(Control::Icon).picture), u"C:\\Art\\good.ico");
    // The sound is due at the end of the slide-in, so an empty list means something only after
    // that moment.
    SettleSlide();
    EXPECT_TRUE(world.Sounds().empty()) << "a sound set after Show is not played";
    world.SetSystemColours(system);  // the popup hears of the system's colours again
    world.Advance(0);
    // The system theme would have drawn this border in 0x00C0FF and the body in 0xE0E0E0.
    EXPECT_EQ(p->ControlOf(Control::Border).colour, design::Of(Control::Border).colour)
        << "a theme set after Show is not applied: the frame keeps the classic colour";
    EXPECT_EQ(p->ControlOf(Control::Body).colour, design::Of(Control::Body).colour);
    CloseAll();
}

}  // namespace
}  // namespace nubelo
