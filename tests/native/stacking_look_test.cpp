// The periodic re-stack's cheap look against the full walk: the same scripted
// world runs twice, once as it is and once with the list of handles withheld
// (so every re-stack walks every window), and the two desktops must match at
// every re-stack period: the same windows, titles, rectangles and z-order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/show_popup.h"
#include "stacking/desktop_look.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

struct Scene {
    sim::World world;
    sim::Thread& clutter = world.AddThread();  // a process of plain windows
    std::vector<sim::Thread*> hosts;           // one process each, or threads of one
    std::map<std::string, WindowHandle> named;
};
using Step = std::function<void(Scene&)>;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A peer's tag, stamped ms after noon: the popups' own tags count from noon.
std::u16string PeerTag(int ms) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "Quorvanta Popup 2031-11-05 12:00:%02d.%05d", ms / 1000,
                  ms % 1000 * 100);
    return Wide(stamp);
}

// --- the script's steps ------------------------------------------------------

Step ShowOn(int host, int seconds, int heightTwips = 0) {
    return [=](Scene& s) {
        sim::Thread& t = *s.hosts[size_t(host)];
        t.Post([&t, seconds, heightTwips] {
            StateOf(t)->request.DisplayTimeSeconds = seconds;
            StateOf(t)->request.PopupHeight = heightTwips;
            ShowPopup(t.Desktop(), t.Toolkit(), StateOf(t), nullptr);
        });
    };
}
// A plain window of the clutter process, or a peer's tagged one (344 wide).
Step Window(const std::string& name, const std::u16string& title, int height = 82) {
    return [=](Scene& s) {
        s.named[name] = s.world.AddWindow(s.clutter, title, "Peer", {10, 10, 354, 10 + height});
    };
}
Step Destroy(const std::string& name) {
    return [=](Scene& s) { s.world.DestroyWindow(s.named.at(name)); };
}
Step Rename(const std::string& name, const std::u16string& title) {
    return [=](Scene& s) { s.world.SetWindowTitle(s.named.at(name), title); };
}
// A new window that gets the handle of the (gone) window named old.
Step Reuse(const std::string& old, const std::string& name, const std::u16string& title) {
    return [=](Scene& s) {
        s.world.SetNextHandle(s.named.at(old));
        s.named[name] = s.world.AddWindow(s.clutter, title, "Peer", {10, 10, 354, 92});
        s.world.SetNextHandle(0x40000);
    };
}
Step Kill(int host) {
    return [=](Scene& s) { s.world.KillProcess(s.hosts[size_t(host)]->process()); };
}
Step Hang(int host, bool hung) {
    return [=](Scene& s) { s.hosts[size_t(host)]->SetHung(hung); };
}
Step Clutter(int count) {
    return [=](Scene& s) {
        for (int k = 0; k < count; ++k)
            Window("clutter" + std::to_string(k), Wide("Window " + std::to_string(k)))(s);
    };
}

struct Timed {
    uint64_t at;
    Step step;
};
struct ScriptedWorld {
    const char* name;
    int hosts;
    std::vector<Timed> script;
    uint64_t endMs = 6000;
    bool oneProcess = false;  // the hosts as threads of one process
};

void PrintTo(const ScriptedWorld& w, std::ostream* out) { *out << w.name; }

// --- running and comparing -----------------------------------------------------

std::string Snapshot(const sim::World& world) {
    std::ostringstream out;
    for (WindowHandle h : world.ZOrder()) {
        const sim::WindowView v = *world.Window(h);
        out << h << ' ' << std::string(v.title.begin(), v.title.end()) << " (" << v.rect.left << ','
            << v.rect.top << ")-(" << v.rect.right << ',' << v.rect.bottom << ')'
            << (v.visible ? " visible" : "") << (v.topmost ? " topmost" : "") << '\n';
    }
    return out.str();
}

struct Outcome {
    std::vector<std::string> periods;  // the desktop after every 100 ms
    uint64_t walks = 0, looks = 0, errors = 0;
};

Outcome RunWorld(const ScriptedWorld& w, bool looks) {
    Scene scene;
    scene.world.SetHandleListsWork(looks);
    for (int k = 0; k < w.hosts; ++k) {
        scene.hosts.push_back(k > 0 && w.oneProcess ? &scene.world.AddThread(scene.hosts[0]->process())
                                                    : &scene.world.AddThread());
    }
    Clutter(30)(scene);
    Outcome outcome;
    size_t next = 0;
    for (uint64_t t = 0; t <= w.endMs; t += 100) {
        while (next < w.script.size() && w.script[next].at <= t) {
            scene.world.Advance(w.script[next].at - scene.world.Now());
            w.script[next++].step(scene);
        }
        scene.world.Advance(t - scene.world.Now());
        outcome.periods.push_back(Snapshot(scene.world));
    }
    for (sim::Thread* h : scene.hosts) {
        outcome.walks += h->Counters().walks;
        outcome.looks += h->Counters().handleLists;
    }
    outcome.errors = scene.world.Errors().size();
    return outcome;
}

const ScriptedWorld kWorlds[] = {
    {"arrivals",
     3,
     {{0, ShowOn(0, 0)},
      {250, ShowOn(1, 0, 1500)},
      {900, ShowOn(2, 0)},
      {900, ShowOn(0, 0)},
      {1500, Window("late", Wide("Late window"))},
      {2100, ShowOn(1, 0, 2000)},
      {2150, ShowOn(2, 0)},
      {2900, ShowOn(0, 0)}}},
    {"closes",
     3,
     {{0, ShowOn(0, 2)},
      {100, Window("peer", PeerTag(50))},
      {600, ShowOn(1, 1, 1800)},
      {1200, ShowOn(2, 3)},
      {2000, Destroy("peer")},
      {2300, ShowOn(0, 1)},
      {2500, Destroy("clutter3")}}},
    {"a killed process",
     3,
     {{0, ShowOn(0, 0)},
      {600, ShowOn(1, 0)},
      {700, ShowOn(1, 0)},
      {1400, ShowOn(2, 0)},
      {2600, Kill(1)},
      {3500, ShowOn(0, 2)}}},
    {"a renamed window",
     2,
     {{0, Window("old peer", PeerTag(10))},
      {0, Window("new peer", PeerTag(20), 120)},
      {200, ShowOn(0, 0)},
      {900, ShowOn(1, 0)},
      {2200, Rename("old peer", PeerTag(30))},
      {3000, Rename("new peer", u"Renamed")},
      {3600, Rename("clutter5", u"Retitled")},
      {4100, Rename("old peer", PeerTag(5))}}},
    {"a reused handle",
     2,
     {{0, Window("peer", PeerTag(10))},
      {300, ShowOn(0, 0)},
      {1100, Destroy("clutter7")},
      {1300, Reuse("clutter7", "tagged", PeerTag(40))},
      {2100, Destroy("peer")},
      {2300, Reuse("peer", "plain", u"Plain again")},
      {2700, ShowOn(1, 0)},
      {3500, Destroy("tagged")},
      {3700, Reuse("tagged", "tagged again", PeerTag(60))}}},
    {"a hung peer",
     3,
     {{0, ShowOn(0, 0)},
      {700, ShowOn(1, 0)},
      {1400, Hang(0, true)},
      {1500, ShowOn(2, 1)},
      {2300, ShowOn(1, 0)},
      {2400, ShowOn(1, 0)},
      {3600, Hang(0, false)},
      {4200, ShowOn(2, 0)}}},
    {"threads of one process",
     3,
     {{0, ShowOn(0, 0)},
      {450, ShowOn(1, 2)},
      {1000, ShowOn(2, 0, 1500)},
      {1030, Window("peer", PeerTag(700))},
      {2200, ShowOn(1, 0)},
      {2900, Destroy("peer")},
      {3300, ShowOn(0, 1)},
      {4000, ShowOn(2, 0)}},
     6000,
     true},
};

class LookAgainstWalk : public ::testing::TestWithParam<ScriptedWorld> {};

TEST_P(LookAgainstWalk, FindsTheSameColumnAtEveryPeriod) {
    const ScriptedWorld& w = GetParam();
    const Outcome walked = RunWorld(w, false);
    const Outcome looked = RunWorld(w, true);
    ASSERT_EQ(walked.periods.size(), looked.periods.size());
    for (size_t k = 0; k < walked.periods.size(); ++k) {
        ASSERT_EQ(looked.periods[k], walked.periods[k]) << "the desktops part at " << k * 100 << " ms";
    }
    EXPECT_EQ(walked.looks, 0u) << "without the list every re-stack walks";
    EXPECT_GT(looked.looks, walked.walks / 2) << "most re-stacks look";
    EXPECT_LT(looked.walks * 3, walked.walks) << "looks replace most walks";
    EXPECT_EQ(walked.errors + looked.errors, 0u);
}

INSTANTIATE_TEST_SUITE_P(ScriptedWorlds, LookAgainstWalk, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<ScriptedWorld>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// An old window that takes the tag long after it appeared is the one thing a
// look cannot see; the walk the thread makes every second finds it.
TEST(Look, WindowTakingTheTagLateJoinsWithinASecond) {
    const ScriptedWorld late{
        "late tag", 1, {{0, ShowOn(0, 0)}, {3050, Rename("clutter9", PeerTag(900))}}, 5000};
    const Outcome walked = RunWorld(late, false);
    const Outcome looked = RunWorld(late, true);
    const size_t renamed = 3100 / 100, settled = renamed + kFullWalkEveryMs / 100;
    for (size_t k = 0; k < walked.periods.size(); ++k) {
        if (k >= renamed && k < settled) continue;
        EXPECT_EQ(looked.periods[k], walked.periods[k]) << "the desktops part at " << k * 100 << " ms";
    }
}

}  // namespace
}  // namespace nubelo
