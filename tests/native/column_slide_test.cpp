// A popup sliding into a column of other processes' popups: their re-stacks
// move it into their slot for it while it climbs towards its own target.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "popup/show_popup.h"
#include "stacking/roster.h"
#include "stacking_support.h"

namespace nubelo {
namespace {

void Show(sim::Thread& t, int seconds, int heightTwips) {
    t.Post([&t, seconds, heightTwips] {
        StateOf(t)->request.DisplayTimeSeconds = seconds;
        StateOf(t)->request.PopupHeight = heightTwips;
        ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr);
    });
}

struct Shown {
    std::u16string key;
    sim::WindowView view;
};

std::vector<Shown> ShownOldestFirst(const sim::World& world) {
    std::vector<Shown> shown;
    for (sim::SimPopupWindow* p : world.Popups()) {
        auto view = world.Window(p->HandleValue());
        if (view && CarriesTag(view->title)) shown.push_back({view->title + u'\0' + HandleText(view->handle), *view});
    }
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.key < b.key; });
    return shown;
}

TEST(ColumnSlide, TallerNewcomerAboveShorterPopupsEndsItsSlideAndTimesOut) {
    // A placement that closes older popups aims at a slot of the newcomer's
    // own height for each popup counted, far above where the others' re-stacks
    // put it among shorter popups; they pull it back down every 100 ms.
    sim::World world;
    sim::Thread* hosts[] = {&world.AddThread(), &world.AddThread(), &world.AddThread()};
    const int heights[] = {1230, 1500, 1800};  // 82, 100 and 120 pixels
    for (int p = 0; p < 2; ++p) {
        Show(*hosts[p], 0, heights[p]);
        world.Advance(120);
        Show(*hosts[p], 0, heights[p]);
        world.Advance(500);
    }
    Show(*hosts[2], 0, heights[2]);
    world.Advance(120);
    Show(*hosts[2], 2, heights[2]);  // timed: closes 2 s after its slide-in
    world.Advance(1500);

    const PixelRect area = world.WorkArea();
    int bottom = area.bottom - area.top;
    const std::vector<Shown> shown = ShownOldestFirst(world);
    ASSERT_EQ(shown.size(), 4u);
    for (const Shown& s : shown) {
        EXPECT_TRUE(s.view.topmost) << "every slide-in has ended";
        EXPECT_EQ(s.view.rect.bottom, bottom) << "each popup sits on the one before";
        EXPECT_EQ(s.view.rect.right, area.right - area.left);
        bottom = s.view.rect.top;
    }
    const WindowHandle newest = shown.back().view.handle;
    world.Advance(2000);
    EXPECT_FALSE(world.Window(newest)) << "the newcomer timed out on time";
    EXPECT_EQ(ShownOldestFirst(world).size(), 3u);
    EXPECT_TRUE(world.Errors().empty());
}

}  // namespace
}  // namespace nubelo
