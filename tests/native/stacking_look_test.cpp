// The periodic re-stack's cheap look against the full walk: the same scripted
// world runs twice, once as it is and once with the list of handles withheld
// (so every re-stack walks every window), and the two desktops must match at
// every re-stack period: the same windows, titles, rectangles and z-order,
// except where an old window took the tag and the look's schedule reaches it
// later than a walk, within the documented bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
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
// From fromMs, for forMs, the look may see less than a walk: a window took
// the tag that the look's schedule reads only later.
struct Lateness {
    uint64_t fromMs, forMs;
};
struct ScriptedWorld {
    const char* name;
    int hosts;
    std::vector<Timed> script;
    uint64_t endMs = 6000;
    bool oneProcess = false;  // the hosts as threads of one process
    std::vector<Lateness> late = {};
};

bool MayPart(const ScriptedWorld& w, uint64_t atMs) {
    for (const Lateness& l : w.late)
        if (atMs >= l.fromMs && atMs < l.fromMs + l.forMs) return true;
    return false;
}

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

// Windows that never carried the tag (as far as the periods saw) but stand
// elsewhere than where they were made: a move that no build of the column
// makes.
int WrongMoves(const sim::World& world, std::set<WindowHandle>& everTagged) {
    int wrong = 0;
    for (WindowHandle h : world.ZOrder()) {
        const sim::WindowView v = *world.Window(h);
        if (CarriesTag(v.title)) everTagged.insert(h);
        if (!v.isPopup && !everTagged.count(h) && (v.rect.left != 10 || v.rect.top != 10)) ++wrong;
    }
    return wrong;
}

struct Outcome {
    std::vector<std::string> periods;  // the desktop after every 100 ms
    uint64_t walks = 0, looks = 0, errors = 0;
    int wrongMoves = 0;  // summed over the periods
};

// looks: the list of handles can be had, so popups may look instead of
// walking. shared: processes may share one listing; otherwise another
// program's section, too short to map, stands under its name.
Outcome RunWorld(const ScriptedWorld& w, bool looks, bool shared = true) {
    Scene scene;
    scene.world.SetHandleListsWork(looks);
    if (!shared) scene.world.MakeListingSection({});
    for (int k = 0; k < w.hosts; ++k) {
        scene.hosts.push_back(k > 0 && w.oneProcess ? &scene.world.AddThread(scene.hosts[0]->process())
                                                    : &scene.world.AddThread());
    }
    Clutter(30)(scene);
    Outcome outcome;
    std::set<WindowHandle> everTagged;
    size_t next = 0;
    for (uint64_t t = 0; t <= w.endMs; t += 100) {
        while (next < w.script.size() && w.script[next].at <= t) {
            scene.world.Advance(w.script[next].at - scene.world.Now());
            w.script[next++].step(scene);
        }
        scene.world.Advance(t - scene.world.Now());
        outcome.periods.push_back(Snapshot(scene.world));
        outcome.wrongMoves += WrongMoves(scene.world, everTagged);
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

std::string WorldName(const ::testing::TestParamInfo<ScriptedWorld>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

TEST_P(LookAgainstWalk, FindsTheSameColumnAtEveryPeriod) {
    const ScriptedWorld& w = GetParam();
    const Outcome walked = RunWorld(w, false);
    const Outcome looked = RunWorld(w, true);
    ASSERT_EQ(walked.periods.size(), looked.periods.size());
    for (size_t k = 0; k < walked.periods.size(); ++k) {
        if (MayPart(w, k * 100)) continue;
        ASSERT_EQ(looked.periods[k], walked.periods[k]) << "the desktops part at " << k * 100 << " ms";
    }
    EXPECT_EQ(looked.wrongMoves, 0) << "only tagged windows move";
    EXPECT_EQ(walked.looks, 0u) << "without the list every re-stack walks";
    EXPECT_GT(looked.looks, walked.walks / 2) << "most re-stacks look";
    EXPECT_LT(looked.walks * 3, walked.walks) << "looks replace most walks";
    EXPECT_EQ(walked.errors + looked.errors, 0u);
}

// A process that reads another's listing meets a new tag one period after the
// lister does, so while a new popup slides in, the two worlds may differ in
// who moved it when. Wherever both have come to rest they must agree.
TEST_P(LookAgainstWalk, ProcessesSharingOneListingFindTheSameColumn) {
    const ScriptedWorld& w = GetParam();
    const Outcome own = RunWorld(w, true, false);
    const Outcome shared = RunWorld(w, true, true);
    ASSERT_EQ(own.periods.size(), shared.periods.size());
    size_t compared = 0, bound = 0;
    for (size_t k = 1; k < own.periods.size(); ++k) {
        if (MayPart(w, k * 100)) continue;
        ++bound;
        if (own.periods[k] != own.periods[k - 1] || shared.periods[k] != shared.periods[k - 1]) continue;
        ASSERT_EQ(shared.periods[k], own.periods[k]) << "the desktops at rest part at " << k * 100 << " ms";
        ++compared;
    }
    EXPECT_GT(compared * 2, bound) << "the desktops rest most of the time";
    EXPECT_EQ(shared.wrongMoves, 0) << "only tagged windows move";
    if (w.hosts > 1 && !w.oneProcess)
        EXPECT_LT(shared.walks + shared.looks, own.walks + own.looks) << "processes read instead of listing";
    EXPECT_EQ(own.errors + shared.errors, 0u);
}

INSTANTIATE_TEST_SUITE_P(ScriptedWorlds, LookAgainstWalk, ::testing::ValuesIn(kWorlds),
                         WorldName);

// Longer than kRecentWindowMs, so that the windows of the start grow old and
// are read a slice per period. Each late tag may part the desktops for as
// long as its bound, and no longer: from then on the look has it too.
const ScriptedWorld kLongWorlds[] = {
    {"a window met 3 s before takes the tag",
     1,
     {{0, ShowOn(0, 0)}, {3050, Rename("clutter9", PeerTag(900))}},
     5000,
     false,
     {{3050, 1000}}},
    {"a window met almost 10 s before takes the tag",
     1,
     {{0, ShowOn(0, 0)}, {9950, Rename("clutter9", PeerTag(900))}},
     12000,
     false,
     {{9950, 1000}}},
    {"an old window takes the tag",
     2,
     {{0, ShowOn(0, 0)}, {700, ShowOn(1, 0)}, {12050, Rename("clutter9", PeerTag(900))}},
     23000,
     false,
     {{12050, 10000}}},
    {"old windows take the tag and lose it",
     1,
     {{0, ShowOn(0, 0)},
      {14000, Window("fresh", u"Fresh")},
      {15000, Rename("clutter4", PeerTag(400))},
      {19050, Rename("fresh", PeerTag(800))},
      {26000, Rename("clutter4", u"Plain")},
      {27000, ShowOn(0, 0)},
      {31000, Rename("clutter20", PeerTag(200))}},
     42000,
     false,
     {{15000, 10000}, {19050, 1000}, {31000, 10000}}},
    {"a long day of arrivals and closes",
     3,
     {{0, ShowOn(0, 0)},
      {500, ShowOn(1, 0, 1500)},
      {1000, ShowOn(2, 0)},
      {12000, ShowOn(0, 2)},
      {15000, Window("peer", PeerTag(15000))},
      {16000, Destroy("clutter3")},
      {17000, Reuse("clutter3", "tagged", PeerTag(17000))},
      {18500, Destroy("peer")},
      {19000, Kill(2)},
      {21000, ShowOn(1, 1)},
      {23000, Destroy("tagged")}},
     26000},
    {"threads of one process, an old window taking the tag",
     3,
     {{0, ShowOn(0, 0)},
      {450, ShowOn(1, 0)},
      {1000, ShowOn(2, 0, 1500)},
      {13030, Rename("clutter12", PeerTag(700))},
      {14000, ShowOn(1, 2)}},
     26000,
     true,
     {{13030, 10000}}},
};

INSTANTIATE_TEST_SUITE_P(LongWorlds, LookAgainstWalk, ::testing::ValuesIn(kLongWorlds),
                         WorldName);

// The schedule of one handle's reads, as a table: at every look while young,
// then on the recent and the old schedule, and never a gap longer than the
// bound. Looks every 100 ms at an offset of 37 ms.
TEST(Look, EveryHandleIsReadWithinItsBound) {
    for (WindowHandle h : {0x10020, 0x10022, 0x40000, 0x4A3F6, 0x7FFFFFFE}) {
        SCOPED_TRACE(h);
        const uint64_t first = 37;
        uint64_t lastRead = first, previous = first;
        int reads = 0, youngReads = 0, oldReads = 0;
        for (uint64_t now = first + 100; now < 60037; now += 100) {
            if (ScheduledRead(h, first, previous, now)) {
                const uint64_t bound = previous - first < kRecentWindowMs ? 1000 : 10000;
                EXPECT_LT(now - lastRead, bound) << "a gap at " << now << " ms";
                lastRead = now;
                ++reads;
                if (now - first < kYoungWindowMs) ++youngReads;
                if (now - first >= 20000) ++oldReads;
            }
            previous = now;
        }
        EXPECT_LT(60037 - lastRead, 10000u);
        EXPECT_EQ(youngReads, 9) << "every look while young";
        EXPECT_GE(oldReads, 4);
        EXPECT_LE(oldReads, 5) << "about once per 10 s once old";
        EXPECT_LE(reads, 9 + 11 + 6) << "about once a second while recent";
    }
    EXPECT_TRUE(ScheduledRead(0x10020, 0, 20000, 19000)) << "a clock that went back reads";
}

// A look over the same list as the one before keeps each window's next read
// from look to look instead of working it out again: it must still read
// exactly the titles that ScheduledRead names (and the column's), at looks of
// any spacing, after a clock that went back, after another process's listing
// stood for some looks, and while windows come and go.
// Counted at every look against the rule, worked out beforehand.
TEST(Look, ReadsTheTitlesTheScheduleNamesAtLooksOfAnySpacing) {
    sim::World world;
    sim::Thread& clutter = world.AddThread();
    sim::Thread& looker = world.AddThread();
    std::vector<WindowHandle> windows;
    const auto add = [&](const std::u16string& title) {
        windows.push_back(world.AddWindow(clutter, title, "Plain", {0, 0, 10, 10}, false));
    };
    for (int k = 0; k < 200; ++k) add(Wide("Window " + std::to_string(k)));
    add(PeerTag(0));  // the column: read at every look

    ColumnLists lists;
    Desktop& desktop = looker.Desktop();
    uint64_t now = 1000;
    EXPECT_EQ(CountColumnPopups(lists, desktop, now), 1) << "the first listing walks";
    const uint64_t classReads = looker.Counters().classReads;
    const uint64_t gaps[] = {100, 100, 37, 250, 100, 1500, 100, 100, 9999, 100, 20000, 100, 900, 100};
    int looks = 0;
    uint64_t scheduled = 0;
    for (int k = 0; k < 600; ++k) {
        // First 25 s of looks about 100 ms apart, through which the windows
        // grow recent and then old; then looks of every spacing.
        if (k == 400) now -= 500;  // the clock went back
        else now += k < 250 ? (k % 10 == 7 ? 37 : 100) : gaps[k % std::size(gaps)];
        if (k % 97 == 50) world.DestroyWindow(windows[static_cast<size_t>(k) % 150]);
        if (k % 89 == 40) add(Wide("Later " + std::to_string(k)));
        if (k % 53 == 20) {
            // Another process's listing stood for this look.
            lists.CoverSeen(now);
            continue;
        }

        std::vector<WindowHandle> listed;
        ASSERT_TRUE(desktop.ListTopLevelWindows(listed));
        uint64_t expected = 0;
        for (WindowHandle h : listed) {
            const SeenWindow* known = lists.FirstSeen(h);
            const bool inColumn = std::any_of(lists.Listed().begin(), lists.Listed().end(),
                                              [&](const WindowInfo& r) { return ParseHandleText(r.HandleText) == h; });
            const bool byRule = known && ScheduledRead(h, known->firstSeenMs, lists.SeenAtMs(), now);
            if (!known || byRule || inColumn) ++expected;
            if (byRule && !inColumn) ++scheduled;
        }
        const uint64_t before = looker.Counters().titleLengthReads;
        ASSERT_TRUE(LookAtDesktop(lists, desktop, now));
        ++looks;
        EXPECT_EQ(looker.Counters().titleLengthReads - before, expected) << "look " << k << " at " << now << " ms";
        EXPECT_EQ(lists.LastListedIndex(), 0) << "the peer stays listed";
        EXPECT_EQ(lists.Listed()[0].ClassName, u"Plain") << "with the class name its first listing read";
    }
    EXPECT_EQ(looker.Counters().classReads, classReads) << "a window's class is read once while it stays listed";
    EXPECT_EQ(looks, 600 - 11) << "all but the covered periods looked";
    EXPECT_GT(scheduled, 1000u) << "the looks went through many scheduled reads";
}

// A steady desktop of 300 other windows: once they have grown old, no period
// reads more than a slice of their titles, and no re-stack walks.
TEST(Look, SteadyDesktopReadsASliceOfItsTitlesPerPeriod) {
    Scene scene;
    scene.hosts.push_back(&scene.world.AddThread());
    scene.hosts.push_back(&scene.world.AddThread());
    Clutter(300)(scene);
    ShowOn(0, 0)(scene);
    scene.world.Advance(700);
    ShowOn(1, 0)(scene);
    scene.world.Advance(11000);
    const sim::CallCounts before = scene.hosts[0]->Counters();
    uint64_t most = 0, last = before.titleLengthReads;
    for (int k = 0; k < 198; ++k) {
        scene.world.Advance(100);
        const uint64_t now = scene.hosts[0]->Counters().titleLengthReads;
        most = std::max(most, now - last);
        last = now;
    }
    const sim::CallCounts& after = scene.hosts[0]->Counters();
    EXPECT_EQ(after.walks, before.walks) << "no walk in the steady state";
    EXPECT_LE(most, 15u) << "the column's two titles and a slice of the others per period";
    const uint64_t reads = after.titleLengthReads - before.titleLengthReads;
    EXPECT_GE(reads, 2 * 198 + 550u) << "each of the 300 read about twice in 19.8 s";
    EXPECT_LE(reads, 2 * 198 + 700u);
    EXPECT_EQ(scene.world.Errors().size(), 0u);
}

// 3,000 windows come and go at 100 a second while a column stands. A few of
// them take the tag as a loading popup does, or seconds after they appeared,
// and one old window takes it too. No window is moved that never carried the
// tag, and the look lists each tagged window within its bound of the walk.
TEST(Look, ChurningDesktopStaysWithinTheBounds) {
    ScriptedWorld churn{"churn", 2, {{0, ShowOn(0, 0)}, {700, ShowOn(1, 0)}}, 34000};
    for (int k = 0; k < 3000; ++k) {
        const uint64_t born = 2000 + uint64_t(k) * 10;
        const std::string name = "churn" + std::to_string(k);
        if (k % 600 == 7 || k % 600 == 307) {
            const uint64_t tagAt = born + (k % 600 == 7 ? 150 : 2500);
            churn.script.push_back({born, Window(name, Wide("Loading " + std::to_string(k)))});
            churn.script.push_back({tagAt, Rename(name, PeerTag(int(tagAt % 60000)))});
            churn.script.push_back({tagAt + 1400, Destroy(name)});
            if (k % 600 == 307) churn.late.push_back({tagAt, 1000});
        } else {
            churn.script.push_back({born, Window(name, Wide("Churn " + std::to_string(k)))});
            churn.script.push_back({born + 200 + uint64_t(k * 37 % 50) * 100, Destroy(name)});
        }
    }
    churn.script.push_back({15000, Rename("clutter12", PeerTag(100))});
    churn.late.push_back({15000, 10000});
    std::stable_sort(churn.script.begin(), churn.script.end(),
                     [](const Timed& a, const Timed& b) { return a.at < b.at; });

    const Outcome walked = RunWorld(churn, false);
    const Outcome looked = RunWorld(churn, true);
    ASSERT_EQ(walked.periods.size(), looked.periods.size());
    int parted = 0;
    for (size_t k = 0; k < walked.periods.size(); ++k) {
        if (MayPart(churn, k * 100)) {
            parted += looked.periods[k] != walked.periods[k];
            continue;
        }
        ASSERT_EQ(looked.periods[k], walked.periods[k]) << "the desktops part at " << k * 100 << " ms";
    }
    EXPECT_GT(parted, 0) << "the old window's tag is read on its schedule, not at once";
    EXPECT_EQ(looked.wrongMoves + walked.wrongMoves, 0) << "only tagged windows move";
    EXPECT_LT(looked.walks * 10, walked.walks);
    EXPECT_EQ(walked.errors + looked.errors, 0u);
}

}  // namespace
}  // namespace nubelo
