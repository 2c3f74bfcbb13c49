// The load's pause reads ahead for the listing that follows it: the popups it
// lists are the ones a walk at the end of the pause lists, it reads again only
// the windows whose title may be or become the tag, and it reads no window of
// its own thread, whose code the host may observe, before the pause is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/popup_design.h"
#include "popup/show_popup.h"
#include "stacking/roster.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

using testing::Tag;

std::vector<std::u16string> ListedHandles(sim::Thread& t) {
    std::vector<std::u16string> handles;
    for (const WindowInfo& w : StateOf(t)->column.Listed()) handles.push_back(w.HandleText);
    std::sort(handles.begin(), handles.end());
    return handles;
}

// A window of another process whose title, during the new popup's pause,
// changes (or the window goes), as popups of every build change theirs.
struct PauseCase {
    const char* name;
    std::u16string before;       // the title when the pause begins
    std::u16string during;       // the title 50 ms into the pause; "" with gone
    bool gone;                   // destroyed 50 ms into the pause
    bool listed;                 // listed by the load
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class LoadPauseTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(LoadPauseTest, ListsWhatAWalkAtTheEndOfThePauseLists) {
    const PauseCase& c = GetParam();
    sim::World world;
    sim::Thread& own = world.AddThread();
    sim::Thread& peer = world.AddThread();
    for (int k = 0; k < 5; ++k) world.AddWindow(peer, u"Editor " + std::u16string(1, char16_t(u'A' + k)), "Plain", {});
    const WindowHandle standing = world.AddWindow(peer, Tag(1), "NubeloPopup", {1500, 900, 1844, 982}, true, true);
    const WindowHandle changing = world.AddWindow(peer, c.before, "NubeloPopup", {1500, 800, 1844, 882}, true, true);
    peer.Post([&] {
        peer.Desktop().Sleep(50);
        if (c.gone) world.DestroyWindow(changing);
        else world.SetWindowTitle(changing, c.during);
    });
    world.Advance(0);  // the peer starts its wait now, as the load does

    ASSERT_TRUE(own.Run([&] { ShowPopup(own.Desktop(), own.Toolkit(), StateOf(own), nullptr); }));
    std::vector<std::u16string> expected{HandleText(standing)};
    if (c.listed) expected.push_back(HandleText(changing));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedHandles(own), expected) << c.name;
    EXPECT_EQ(own.Counters().sleptMs, 100u) << "the pause lasts 100 ms";
}

INSTANTIATE_TEST_SUITE_P(
    TitlesDuringThePause, LoadPauseTest,
    ::testing::Values(
        PauseCase{"a loading popup that writes its tag", design::kTitle, Tag(2), false, true},
        PauseCase{"an untitled window that takes the tag", u"", Tag(2), false, true},
        PauseCase{"a popup that closes", Tag(2), u"", true, false},
        PauseCase{"a popup whose title stops carrying the tag", Tag(2), u"Editor Z", false, false},
        PauseCase{"a popup that keeps its tag", Tag(2), Tag(2), false, true},
        PauseCase{"a plain window that stays plain", u"Editor Y", u"Editor Y", false, false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return "Case" + std::to_string(info.index); });

TEST(LoadPause, ReadsEachPlainWindowOfAnotherThreadOnceAndNoneOfItsOwnThreadBeforeThePauseEnds) {
    sim::World world;
    sim::Thread& own = world.AddThread();
    sim::Thread& peer = world.AddThread();
    constexpr int kPlain = 40;
    for (int k = 0; k < kPlain; ++k) world.AddWindow(peer, u"Terminal " + Tag(k), "Plain", {});
    world.AddWindow(peer, Tag(1), "NubeloPopup", {1500, 900, 1844, 982}, true, true);
    const WindowHandle host = world.AddWindow(own, u"Host notes", "Host", {10, 10, 310, 90});
    std::vector<uint64_t> hostReadsAt;
    world.SetWindowProcedure(host, [&](const char* message) {
        if (std::string(message) == "WM_GETTEXTLENGTH") hostReadsAt.push_back(world.Now());
    });

    const uint64_t shownAt = world.Now();
    const uint64_t readsBefore = own.Counters().titleReads;
    ASSERT_TRUE(own.Run([&] { ShowPopup(own.Desktop(), own.Toolkit(), StateOf(own), nullptr); }));
    const uint64_t reads = own.Counters().titleReads - readsBefore;
    EXPECT_GE(reads, uint64_t(kPlain)) << "every plain window's title is read";
    EXPECT_LT(reads, uint64_t(kPlain + 5)) << "and only once: the listing does not read them again";
    EXPECT_EQ(StateOf(own)->column.LastListedIndex(), 0) << "the one popup of the other process is listed";
    ASSERT_EQ(hostReadsAt.size(), 1u) << "the host's window is asked for its title once, by the listing";
    EXPECT_GE(hostReadsAt[0], shownAt + 100) << "after the pause, as the load asks it";
}

// Each later listing reads every window again: what the pause set aside
// counts for the load's own listing only.
TEST(LoadPause, ALaterListingReadsEveryWindow) {
    testing::Column c;
    const WindowHandle plain = c.world.AddWindow(c.peer, u"Editor", "Plain", {});
    testing::OwnPopup p = c.NewPopup();
    c.own.Run([&] { p.stacking->PauseReadingAhead(100); });
    p.stacking->ListOtherPopups();
    EXPECT_EQ(c.State().column.LastListedIndex(), -1);
    c.world.SetWindowTitle(plain, Tag(3));  // renamed long after the pause
    p.stacking->ListOtherPopups();
    EXPECT_EQ(c.State().column.LastListedIndex(), 0) << "the renamed window is listed by the next listing";
}

}  // namespace
}  // namespace nubelo
