// A notification's manners: held back while the user is busy, its sound once
// it has slid in, and the system's colours, with high contrast on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/popup_design.h"
#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "popup/frm_popup.h"
#include "popup/manners.h"

namespace nubelo {
namespace {

using State = UserNotificationState;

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
    EXPECT_GE(kBusyPollPeriodMs, 500u) << "no more than twice a second";
    EXPECT_LE(kBusyPollPeriodMs, 2000u) << "at least every 2 seconds";
}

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
        ASSERT_EQ(sound.has_value(), c.kind.has_value()) << "a setting of " << c.setting.size() << " units";
        if (!sound) continue;
        EXPECT_EQ(sound->kind, *c.kind) << "a setting of " << c.setting.size() << " units";
        EXPECT_EQ(sound->name, c.setting) << "the name goes as it was set";
    }
}

TEST(Manners, ThemeColours_SystemTakesTheSystemsColoursAndHighContrastForcesIt) {
    SystemColours system{0x101010, 0xF0F0F0, 0x00FFFF, 0x202020, false};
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
        const Theme shown = ShownTheme(c.setting, system);
        EXPECT_EQ(shown, c.shown) << "theme " << int(c.setting) << ", high contrast " << c.highContrast;
        EXPECT_EQ(ThemeColoursFor(shown, system), c.colours) << "theme " << int(c.setting);
    }
}

// A popup with manners, shown on the simulated desktop as the notification
// engine shows one.
class MannersPopupTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Thread& a = world.AddThread();

    sim::SimPopupWindow* Show(PopupManners manners, int32_t seconds = 0) {
        a.State()->request.DisplayTimeSeconds = seconds;
        EXPECT_TRUE(a.Run([&] {
            auto popup = std::make_shared<frmPopup>(a.Desktop(), a.State());
            popup->SetManners(std::move(manners));
            if (PopupWindow* w = popup->Attach(a.Toolkit())) a.Toolkit().Show(*w, false);
        }));
        auto popups = a.Popups();
        return popups.empty() ? nullptr : popups.back();
    }
    void SettleSlide() { ASSERT_TRUE(world.RunUntil([&] { return !a.State()->IsSlidingIn(); }, 5000)); }
};

TEST_F(MannersPopupTest, Sound_PlaysOnceWhenThePopupHasSlidIn) {
    const SoundRequest chime{SoundRequest::Kind::Alias, u"SystemNotification"};
    sim::SimPopupWindow* p = Show({Theme::Classic, chime});
    ASSERT_TRUE(p);
    EXPECT_TRUE(world.Sounds().empty()) << "no sound while the popup slides in";
    SettleSlide();
    ASSERT_EQ(world.Sounds().size(), 1u) << "the sound plays when the popup has slid in";
    EXPECT_EQ(world.Sounds()[0].sound, chime);
    EXPECT_EQ(world.Sounds()[0].atMs, p->AnnouncedAtMs()) << "with the announcement";
    world.Advance(3000);
    EXPECT_EQ(world.Sounds().size(), 1u) << "once";
}

TEST_F(MannersPopupTest, Sound_MutedUnlessTheShellAcceptsNotifications_NoneWithoutASetting) {
    const SoundRequest chime{SoundRequest::Kind::File, u"C:\\chime.wav"};
    for (State state : {State::Busy, State::PresentationMode, State::App, State::NotPresent}) {
        world.SetUserNotificationState(state);
        // Shown whatever the state, as a high-priority notification is.
        sim::SimPopupWindow* p = Show({Theme::Classic, chime}, 60);
        SettleSlide();
        EXPECT_EQ(p->Announcements().size(), 1u) << "the popup itself still arrives";
        EXPECT_TRUE(world.Sounds().empty()) << "no sound in state " << int(state);
        world.PostClose(p->HandleValue());
        world.Advance(0);
    }
    world.SetUserNotificationState(State::AcceptsNotifications);
    Show({Theme::Classic, std::nullopt});
    SettleSlide();
    EXPECT_TRUE(world.Sounds().empty()) << "no Sound setting, no sound";
}

TEST_F(MannersPopupTest, Theme_DrawsInTheSystemsColoursAndFollowsHighContrast) {
    SystemColours system{0x202020, 0xE0E0E0, 0x00C0FF, 0x000000, false};
    world.SetSystemColours(system);
    sim::SimPopupWindow* classic = Show({Theme::Classic, std::nullopt});
    sim::SimPopupWindow* themed = Show({Theme::System, std::nullopt});
    ASSERT_TRUE(classic && themed);
    auto colours = [](const sim::SimPopupWindow* p) {
        return ThemeColours{p->ControlOf(Control::Panel).colour, p->ControlOf(Control::Header).colour,
                            p->ControlOf(Control::Body).colour, p->ControlOf(Control::Border).colour};
    };
    const ThemeColours designed{design::Of(Control::Panel).colour, design::Of(Control::Header).colour,
                                design::Of(Control::Body).colour, design::Of(Control::Border).colour};
    const ThemeColours systemColours{0x202020, 0xE0E0E0, 0xE0E0E0, 0x00C0FF};
    EXPECT_EQ(colours(classic), designed) << "a classic notification keeps the colours it was made with";
    EXPECT_EQ(colours(themed), systemColours) << "a system one draws in the system's colours";
    const TwipsRect bodyBefore = classic->ControlOf(Control::Body).rect;

    system.highContrast = true;
    world.SetSystemColours(system);
    world.Advance(0);
    EXPECT_EQ(colours(classic), systemColours) << "high contrast draws every notification as system";
    EXPECT_EQ(classic->ControlOf(Control::Body).rect, bodyBefore) << "the layout does not change";

    system.highContrast = false;
    system.buttonText = 0x000000;
    world.SetSystemColours(system);
    world.Advance(0);
    EXPECT_EQ(colours(themed), systemColours);
    EXPECT_EQ(colours(classic), (ThemeColours{0x202020, 0x000000, design::Of(Control::Body).colour,
                                              design::Of(Control::Border).colour}))
        << "high contrast off: the classic colours come back";
}

}  // namespace
}  // namespace nubelo
