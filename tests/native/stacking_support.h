// What the stacking tests share: identity tags, a silent popup behaviour and a
// column fixture on the simulated desktop (1920 x 1040 work area, 15 twips per
// pixel), with popups of other processes as plain tagged windows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "stacking/popup_stacking.h"

namespace nubelo::testing {

// A tag whose time stamp orders by n: a larger n is a newer popup.
inline std::u16string Tag(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "Quorvanta Popup 2031-11-05 13:%02d:%02d.%05d", n / 60 % 60, n % 60,
                  n * 7 % 100000);
    const std::string s(text);
    return std::u16string(s.begin(), s.end());
}

// A popup window whose events do nothing: the tests drive its stacking.
class SilentEvents final : public PopupEvents {
public:
    void OnLoad() override {}
    void OnResize() override {}
    void OnTimer(TimerId) override {}
    void OnClick(Control) override {}
    void OnPointerMove(Control) override {}
    void OnClose() override {}
    void OnDestroy() override {}
};

// One popup window of the own thread with its stacking.
struct OwnPopup {
    sim::SimPopupWindow* window = nullptr;
    std::unique_ptr<PopupStacking> stacking;
    WindowHandle Handle() const { return window->HandleValue(); }
};

struct Column {
    sim::World world;
    sim::Thread& own = world.AddThread();
    sim::Thread& peer = world.AddThread();  // another process

    ThreadState& State() { return *StateOf(own); }

    // A new hidden popup window of the own thread, heightTwips high, its title
    // still the design title.
    OwnPopup NewPopup(double heightTwips = 1230) {
        OwnPopup p;
        p.window = static_cast<sim::SimPopupWindow*>(
            own.Toolkit().CreatePopupWindow(std::make_shared<SilentEvents>()));
        p.window->SetHeight(heightTwips);
        p.stacking = std::make_unique<PopupStacking>(own.Desktop(), State().column, *p.window);
        return p;
    }

    // A popup of the peer process as the window system shows it.
    WindowHandle AddPeerPopup(int stamp, PixelRect rect) {
        return world.AddWindow(peer, Tag(stamp), "NubeloPopup", rect, true, true);
    }
    // Peer popups oldest first with the given heights (344 pixels wide),
    // added newest first so that the walk meets them in the opposite order.
    std::vector<WindowHandle> AddPeerPopups(const std::vector<int>& heights) {
        std::vector<WindowHandle> handles(heights.size());
        for (size_t k = heights.size(); k-- > 0;) {
            handles[k] = AddPeerPopup(int(k) + 1, {100, 100, 444, 100 + heights[k]});
        }
        return handles;
    }

    PixelRect RectOf(WindowHandle h) const {
        auto view = world.Window(h);
        return view ? view->rect : PixelRect{};
    }
    bool Alive(WindowHandle h) const { return world.Window(h).has_value(); }
};

}  // namespace nubelo::testing
