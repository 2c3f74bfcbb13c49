// What assistive technology learns of a popup: its accessible content, the
// one announcement once it has slid in, and the changes after that.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/accessibility.h"
#include "popup/notification.h"
#include "popup/show_popup.h"

namespace nubelo {
namespace {

// One simulated world with one thread. The world is declared first because the thread is a
// reference obtained from it.
class AccessibilityTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Thread& a = world.AddThread();

    // Shows a popup through the thread's shared request, the way Display does, and returns the
    // newest one, or null if none stands. Callers must check the pointer before using it. Zero
    // seconds asks for an untimed popup.
    sim::SimPopupWindow* Show(const std::u16string& header, const std::u16string& body, int32_t seconds) {
        PopupRequest& r = StateOf(a)->request;
        r.Header = header;
        r.Body = body;
        r.DisplayTimeSeconds = seconds;
        bool ok = false;
        // ShowPopup gets no texts as arguments: it finds them in the thread's state, so the
        // request must be filled before this call. Starting ok at false makes a lambda that never
        // ran fail too.
        EXPECT_TRUE(a.Run([&] { ok = ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr); }));
        EXPECT_TRUE(ok);
        auto popups = a.Popups();
        return popups.empty() ? nullptr : popups.back();
    }
};

// A lone '&' vanishes and a pair leaves one. In "&&&x" the first two give "&" and the third only
// marks the x, so "&x" remains.
TEST(Accessibility, DisplayedText_DropsTheAccessKeyMarksAsTheLabelDraws) {
    struct Case {
        std::u16string label, shown;
    } cases[] = {
        {u"", u""},
        {u"Plain text", u"Plain text"},
        {u"&Save", u"Save"},
        {u"Fish && chips", u"Fish & chips"},
        {u"&&&x", u"&x"},
        {u"trailing&", u"trailing"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayedText(c.label), c.shown) << "for the label text given";
}

// The last flag asks for the OK image of an untimed popup. The lists are compared whole, so the
// order counts as well: Close comes first.
TEST(Accessibility, Content_NamesTheCloseImageAndTheOkImageOrTheButtons) {
    const AccessibleContent untimed = AccessibleContentFor(u"Header", u"B&ody", true);
    EXPECT_EQ(untimed.name, u"Header");
    EXPECT_EQ(untimed.description, u"Body");
    const std::vector<AccessibleButton> closeAndOk = {{Control::Exit, u"Close"}, {Control::Ok, u"OK"}};
    EXPECT_EQ(untimed.buttons, closeAndOk);

    const AccessibleContent timed = AccessibleContentFor(u"H", u"B", false);
    EXPECT_EQ(timed.buttons, (std::vector<AccessibleButton>{{Control::Exit, u"Close"}}));

    // Buttons of their own stand in for the OK image, named as they show.
    const AccessibleContent buttons =
        AccessibleContentFor(u"H", u"B", true, {{Control::Ok, u"&Retry"}, {Control::Body, u"Later"}});
    // The flag is true here as well, yet no child named "OK" appears: the given buttons take its
    // place, and "&Retry" loses its mark.
    EXPECT_EQ(buttons.buttons, (std::vector<AccessibleButton>{
                                   {Control::Exit, u"Close"}, {Control::Ok, u"Retry"}, {Control::Body, u"Later"}}));
}

// Runs the same course for an untimed and a timed popup. The content must be there as soon as the
// popup is shown, while the announcement has to wait for the end of the slide.
TEST_F(AccessibilityTest, Popup_PublishesItsContentAtLoadAndAnnouncesOnceItHasSlidIn) {
    struct Case {
        int32_t seconds;
        size_t buttons;  // Close, and OK for an untimed popup
    } cases[] = {{0, 2}, {5, 1}};
    for (const Case& c : cases) {
        sim::SimPopupWindow* p = Show(u"Backup finished", u"All files were copied.", c.seconds);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Accessible().name, u"Backup finished");
        EXPECT_EQ(p->Accessible().description, u"All files were copied.");
        EXPECT_EQ(p->Accessible().buttons.size(), c.buttons);
        EXPECT_TRUE(p->Announcements().empty()) << "nothing is announced while the popup slides in";

        // The limit of 5000 turns a slide that never ends into a failure instead of an endless
        // loop.
        ASSERT_TRUE(world.RunUntil([&] { return !StateOf(a)->IsSlidingIn(); }, 5000));
        ASSERT_EQ(p->Announcements().size(), 1u) << "the popup is announced when it has slid in";
        EXPECT_EQ(p->Announcements()[0], u"Backup finished\nAll files were copied.");
        EXPECT_TRUE(world.Window(p->HandleValue())->topmost) << "the announcement comes with the slot";

        world.Advance(2000);  // re-stacks, and a timed popup's life goes on
        EXPECT_EQ(p->Announcements().size(), 1u) << "a popup is announced once";
        EXPECT_TRUE(p->AccessibleChanges().empty()) << "Display's texts do not change on screen";
        EXPECT_EQ(a.Counters().userStateQueries, 0u) << "Display's popups never ask the shell";
        EXPECT_TRUE(world.Sounds().empty()) << "Display's popups make no sound";
        // The close is only posted, so the world needs a turn to handle it. Advancing by 0 gives
        // it one, and the next case starts without this popup.
        world.PostClose(p->HandleValue());
        world.Advance(0);
    }
}

// Drives an announcer of the test's own against a shown window. The world's clock is not advanced
// here, so the popup is still sliding in and has announced nothing itself, and the one
// announcement counted at the end is this announcer's.
TEST_F(AccessibilityTest, Announcer_AfterTheAnnouncementEachChangedTextRaisesItsChange) {
    sim::SimPopupWindow* p = Show(u"H", u"B", 0);
    ASSERT_TRUE(p);
    PopupAnnouncer announcer;
    announcer.Publish(*p, AccessibleContentFor(u"H1", u"B1", true));
    // The name changes from H1 to H2 here, yet no change is raised, because nobody has been told
    // the old name.
    announcer.Publish(*p, AccessibleContentFor(u"H2", u"B1", true));
    EXPECT_TRUE(p->AccessibleChanges().empty()) << "before the announcement nothing is raised";

    announcer.Announce(*p);
    struct Case {
        std::u16string header, body;
        std::vector<AccessibleChange> raised;
    } cases[] = {
        {u"H3", u"B1", {AccessibleChange::Name}},
        {u"H3", u"B2", {AccessibleChange::Description}},
        {u"H4", u"B3", {AccessibleChange::Name, AccessibleChange::Description}},
        {u"H4", u"B3", {}},
    };
    // The cases build on each other, as each text is compared with the one published before it.
    // The last was H2 / B1, so H3 / B1 raises only the name, and repeating H4 / B3 raises nothing.
    // Reordering them would change what is expected.
    for (const Case& c : cases) {
        const size_t before = p->AccessibleChanges().size();
        announcer.Publish(*p, AccessibleContentFor(c.header, c.body, true));
        // The window's list of changes keeps growing, so only the part added by this publish is
        // compared.
        const std::vector<AccessibleChange> raised(p->AccessibleChanges().begin() + before,
                                                   p->AccessibleChanges().end());
        // Lengths are printed because a UTF-16 string has no stream output.
        EXPECT_EQ(raised, c.raised) << "publishing " << c.header.size() << " / " << c.body.size();
        EXPECT_EQ(p->Accessible().name, c.header);
    }
    announcer.Announce(*p);
    EXPECT_EQ(p->Announcements().size(), 1u) << "a second announcement does nothing";
}

// Follows a whole Notification instead of a bare announcer: its buttons, its texts changed while
// it stands, and a press on a button.
TEST_F(AccessibilityTest, Notification_ButtonsAreItsChildren_LiveTextsRaiseTheirChanges) {
    auto n = Notification::Create(a.Desktop(), a.Toolkit(), StateOf(a));
    n->SetHeader(u"Update ready");
    n->SetBody(u"Restart now?");
    ASSERT_EQ(n->AddButton(u"&Restart", nullptr), Notification::AddButtonError::None);
    ASSERT_EQ(n->AddButton(u"Later", nullptr), Notification::AddButtonError::None);
    bool ok = false;
    // Run only tells that the lambda ran, while ok holds the outcome of Show. The && reads ok
    // after Run has returned.
    ASSERT_TRUE(a.Run([&] { ok = n->Show() == Notification::ShowError::None; }) && ok);
    sim::SimPopupWindow* p = a.Popups().back();
    const std::vector<AccessibleButton> children = {
        {Control::Exit, u"Close"}, {Control::Button1, u"&Restart"}, {Control::Button2, u"Later"}};
    EXPECT_EQ(p->Accessible().buttons, children)
        << "the buttons stand in for OK, named by their captions exactly as given";
    // Text changes are raised only after the announcement, so the slide must be over before the
    // setters below are tried.
    ASSERT_TRUE(world.RunUntil([&] { return !StateOf(a)->IsSlidingIn(); }, 5000));
    ASSERT_EQ(p->Announcements().size(), 1u);

    ASSERT_TRUE(a.Run([&] { n->SetHeader(u"Update installed"); }));
    EXPECT_EQ(p->Accessible().name, u"Update installed");
    EXPECT_EQ(p->AccessibleChanges(), std::vector<AccessibleChange>{AccessibleChange::Name});
    ASSERT_TRUE(a.Run([&] { n->SetBody(u"Restart to finish."); }));
    EXPECT_EQ(p->Accessible().description, u"Restart to finish.");
    // The list still holds the name change from SetHeader, so SetBody adds just the description.
    EXPECT_EQ(p->AccessibleChanges(),
              (std::vector<AccessibleChange>{AccessibleChange::Name, AccessibleChange::Description}));

    // children[1] is the first added button, since Close takes index 0. The click is posted, and
    // Result is read only after the world has had a turn to deliver it.
    world.PostClick(p->HandleValue(), children[1].control);  // what the child's default action posts
    world.Advance(0);
    EXPECT_EQ(n->Result(), u"BUTTON1") << "the first button's child presses the first button";
}

}  // namespace
}  // namespace nubelo
