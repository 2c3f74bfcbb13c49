// What the end-to-end column tests share: the shown popups in roster order,
// the check that they stand in the column as every popup must compute it, and
// a popup shown on a simulated thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "popup/show_popup.h"
#include "stacking/roster.h"
#include "thread_state_of.h"

namespace nubelo {

struct Live {
    std::u16string title;
    WindowHandle handle;
    PixelRect rect;
};

// The shown popups in roster order, oldest first.
inline std::vector<Live> LivePopups(const sim::World& world) {
    std::vector<Live> live;
    for (sim::SimPopupWindow* p : world.Popups()) {
        auto view = world.Window(p->HandleValue());
        if (!view || !CarriesTag(view->title)) continue;
        live.push_back({view->title, view->handle, view->rect});
    }
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) {
        return a.title + u'\0' + HandleText(a.handle) < b.title + u'\0' + HandleText(b.handle);
    });
    return live;
}

// The column as every popup must compute it: from the bottom of the work
// area, oldest lowest, each on the one before, right edges on its width.
inline ::testing::AssertionResult IsSettledColumn(const sim::World& world) {
    const PixelRect area = world.WorkArea();
    const int right = area.right - area.left, bottom = area.bottom - area.top;
    int y = bottom;
    std::ostringstream wrong;
    for (const Live& p : LivePopups(world)) {
        const int height = p.rect.bottom - p.rect.top, width = p.rect.right - p.rect.left;
        const PixelRect slot{right - width, y - height, right, y};
        if (p.rect != slot) {
            wrong << "popup " << p.handle << " at (" << p.rect.left << "," << p.rect.top << ")-(" << p.rect.right
                  << "," << p.rect.bottom << "), its slot is (" << slot.left << "," << slot.top << ")-("
                  << slot.right << "," << slot.bottom << "); ";
        }
        y -= height;
    }
    if (wrong.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong.str();
}

inline void Show(sim::Thread& t, int seconds, int heightTwips = 0) {
    t.Post([&t, seconds, heightTwips] {
        StateOf(t)->request.DisplayTimeSeconds = seconds;
        StateOf(t)->request.PopupHeight = heightTwips;
        ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr);
    });
}

}  // namespace nubelo
