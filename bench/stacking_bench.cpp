// What a settled column costs on the simulated desktop: walks of the
// top-level windows, cheap looks (one list of handles each), title reads and
// window moves per second, for n popups
// shown by one thread and by n processes, among 300 other top-level windows.
// Beside them, what the plain rule costs: every shown popup walks every
// 100 ms and moves every popup, 10 * s walks and 10 * s * s moves a second for
// s popups standing. A column holds at most four popups, so for n above four
// the older ones have been closed and s stays at four.
//
// The rows measure after the column has settled and the popups' threads have
// known the other windows for settle seconds: in their first 10 s a thread
// still reads each of them about once a second, after that about once every
// 10 s.
//
//   stacking_bench [seconds [settle]]   (virtual seconds measured per row,
//                                        default 10; settle default 12)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "thread_state_of.h"
#include "popup/show_popup.h"
#include "stacking/roster.h"

namespace {

using nubelo::sim::Thread;
using nubelo::sim::World;

constexpr int kOtherWindows = 300;

struct Figures {
    int standing = 0;
    double walks = 0, looks = 0, titleReads = 0, moves = 0;
};

uint64_t Sum(const std::vector<Thread*>& threads, uint64_t nubelo::sim::CallCounts::*field) {
    uint64_t total = 0;
    for (Thread* t : threads) total += t->Counters().*field;
    return total;
}

int Standing(const World& world) {
    int n = 0;
    for (auto* p : world.Popups()) {
        auto view = world.Window(p->HandleValue());
        if (view && nubelo::CarriesTag(view->title)) ++n;
    }
    return n;
}

Figures Measure(int n, bool oneThread, uint64_t seconds, uint64_t settleMs) {
    World world;
    Thread& others = world.AddThread();
    for (int k = 0; k < kOtherWindows; ++k) {
        world.AddWindow(others, u"Document " + std::u16string(1, char16_t(u'A' + k % 26)), "Other",
                        {10 + k, 10 + k, 600 + k, 400 + k}, k % 3 != 0);
    }
    std::vector<Thread*> hosts;
    if (oneThread) hosts.push_back(&world.AddThread());
    for (int k = 0; k < n; ++k) {
        if (!oneThread) hosts.push_back(&world.AddThread());
        Thread& host = *hosts.back();
        host.Post([&host] {
            nubelo::StateOf(host)->request.DisplayTimeSeconds = 0;  // untimed: they stay
            nubelo::ShowPopup(host.Desktop(), host.Toolkit(), nubelo::StateOf(host), nullptr);
        });
        world.Advance(600);  // each slides in before the next arrives
    }
    world.Advance(settleMs);

    const uint64_t walks = Sum(hosts, &nubelo::sim::CallCounts::walks);
    const uint64_t looks = Sum(hosts, &nubelo::sim::CallCounts::handleLists);
    const uint64_t titles = Sum(hosts, &nubelo::sim::CallCounts::titleReads);
    const uint64_t moves = Sum(hosts, &nubelo::sim::CallCounts::movesChanged) +
                           Sum(hosts, &nubelo::sim::CallCounts::movesUnchanged);
    world.Advance(seconds * 1000);
    Figures f;
    f.standing = Standing(world);
    const double s = double(seconds);
    f.walks = double(Sum(hosts, &nubelo::sim::CallCounts::walks) - walks) / s;
    f.looks = double(Sum(hosts, &nubelo::sim::CallCounts::handleLists) - looks) / s;
    f.titleReads = double(Sum(hosts, &nubelo::sim::CallCounts::titleReads) - titles) / s;
    f.moves = double(Sum(hosts, &nubelo::sim::CallCounts::movesChanged) +
                     Sum(hosts, &nubelo::sim::CallCounts::movesUnchanged) - moves) /
              s;
    return f;
}

void Table(bool oneThread, uint64_t seconds, uint64_t settleMs) {
    std::printf("\n%s, %d other top-level windows, settled column, %.1f s after the last arrival,"
                " per second of virtual time\n",
                oneThread ? "n popups on one thread" : "one popup in each of n processes", kOtherWindows,
                double(settleMs) / 1000);
    std::printf("%3s %9s | %9s %9s %12s %9s | %14s %14s %18s\n", "n", "standing", "walks", "looks",
                "title reads", "moves", "plain walks", "plain moves", "plain title reads");
    for (int n = 1; n <= 8; ++n) {
        const Figures f = Measure(n, oneThread, seconds, settleMs);
        // Each plain walk reads every window's title: the others and the popups.
        const int plainWalks = 10 * f.standing;
        std::printf("%3d %9d | %9.1f %9.1f %12.0f %9.1f | %14d %14d %18d\n", n, f.standing, f.walks, f.looks,
                    f.titleReads, f.moves, plainWalks, 10 * f.standing * f.standing,
                    plainWalks * (kOtherWindows + f.standing));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t seconds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10;
    const uint64_t settle = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 12;
    if (seconds == 0) {
        std::fprintf(stderr, "usage: stacking_bench [seconds > 0 [settle seconds]]\n");
        return 2;
    }
    std::printf("Stacking cost in a settled column (simulated desktop; counts, not time)\n");
    Table(true, seconds, settle * 1000);
    Table(false, seconds, settle * 1000);
    return 0;
}
