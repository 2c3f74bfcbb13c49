// The listing that the processes of a desktop share through one section: who
// lists, who reads, who takes over, and what a reader refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "column_support.h"
#include "platform/sim/memory_section.h"
#include "stacking/desktop_listing.h"

namespace nubelo {
namespace {

using Bytes = std::vector<unsigned char>;
// Each section carries this number in its header at offset 8, and a process refuses a section
// whose number differs, so changing the size cuts it off from processes built with the old one.
constexpr size_t kSize = DesktopListing::kSize;

// One section and the processes that map it, each with its own view.
struct Desk {
    // Held by shared_ptr because every view made by Process maps the same buffer, and a Desk can
    // also be laid over the section of a running world, as the forging tests do.
    std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>(kSize);
    bool made = false;  // the first process to map the section made it
    // The exchange hands back the old flag and sets it, so just the first call on a fresh Desk
    // passes created as true. Which process is constructed first therefore matters: the maker
    // alone may put a header on an all-zero section. A Desk that starts with made set to true
    // yields finders only.
    DesktopListing Process(uint32_t id, size_t mapped = kSize) {
        const bool created = !std::exchange(made, true);
        return DesktopListing(std::make_unique<sim::MemorySection>(bytes, mapped, created), id);
    }
    // Looks through a view of its own rather than as one of the processes, so a test can inspect
    // the section without owning a lease or being counted as a reader.
    DesktopListingState State() {
        sim::MemorySection view(bytes, kSize);
        return DesktopListing::Inspect(view);
    }
    // Reads one 32-bit field at a byte offset. The copy through memcpy avoids an unaligned or
    // wrongly typed access into the byte buffer.
    uint32_t Word(size_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes->data() + at, sizeof v);
        return v;
    }
    // Writes straight into the shared bytes, past the lease, the sequence and the check value.
    // That is how the tests stage a crash, a forgery or damage that Publish itself would not
    // produce.
    void SetWord(size_t at, uint32_t v) { std::memcpy(bytes->data() + at, &v, sizeof v); }
};

// Starts the list with -1 so that two mistakes show up: a refusal that leaves old contents behind
// fails the check here, and an acceptance that fills nothing in returns -1, which no expected
// column holds.
std::vector<WindowHandle> Taken(DesktopListing& reader, uint64_t nowMs) {
    std::vector<WindowHandle> handles{-1};
    if (!reader.Take(nowMs, handles)) {
        EXPECT_TRUE(handles.empty()) << "a refused listing hands out nothing";
    }
    return handles;
}

// Three distinct, non-zero handles, as a reader demands. The negative one makes each round trip
// also cover sign extension to 64 bits.
const std::vector<WindowHandle> kColumn{0x10010, 0x10020, -6};

// Freshness is a half-open range: a listing made at 1000 is taken up to 1000 + kFreshMs - 1 and
// refused at 1000 + kFreshMs.
TEST(DesktopListing, OthersReadTheListersListingWhileItIsFresh) {
    Desk desk;
    DesktopListing a = desk.Process(11), b = desk.Process(22);
    ASSERT_TRUE(a.Publish(1000, kColumn)) << "the first to list takes the lease";
    EXPECT_EQ(Taken(b, 1000), kColumn);
    EXPECT_EQ(Taken(b, 1000 + DesktopListing::kFreshMs - 1), kColumn);
    EXPECT_TRUE(Taken(b, 1000 + DesktopListing::kFreshMs).empty()) << "too old to stand for a period";
    EXPECT_TRUE(Taken(a, 1050).empty()) << "the lister lists; it never reads its own listing";
    const DesktopListingState state = desk.State();
    EXPECT_EQ(state.publisher, 11u);
    EXPECT_EQ(state.leaseOwner, 11u);
    EXPECT_EQ(state.count, 3u);
    // Two successful takes have happened by now, yet the counter is still 0. Take does not count;
    // the caller reports with NoteTaken once the listing has been of use.
    EXPECT_EQ(state.taken, 0u) << "counted only once it has served";
    b.NoteTaken();
    EXPECT_EQ(desk.State().taken, 1u);
    // The sequence is odd only while a listing is being written, so at rest it must be even.
    EXPECT_EQ(state.sequence % 2, 0u);
}

// Each publish by the holder renews the lease from that moment. a renews at 100 and the lease runs
// 400 ms, so b is refused at 499 and admitted at 500. b then holds it to 900, which is why a fails
// at 550.
TEST(DesktopListing, OneListerAtATimeAndAnotherTakesOverWhenItsLeaseRunsOut) {
    Desk desk;
    DesktopListing a = desk.Process(11), b = desk.Process(22);
    const struct {
        uint64_t at;
        char who;
        bool publishes;
    } steps[] = {
        {0, 'a', true},   {100, 'b', false}, {100, 'a', true},  {499, 'b', false},
        {500, 'b', true}, {550, 'a', false}, {600, 'b', true},
    };
    for (const auto& s : steps) {
        DesktopListing& p = s.who == 'a' ? a : b;
        // Every step lists a different handle, its time plus 2, so the final read shows whose
        // listing survived: 602 can only come from b's publish at 600.
        EXPECT_EQ(p.Publish(s.at, {static_cast<WindowHandle>(s.at + 2)}), s.publishes)
            << s.who << " at " << s.at << " ms";
    }
    EXPECT_EQ(Taken(a, 620), std::vector<WindowHandle>{602}) << "the old lister reads the new one's listing";
}

TEST(DesktopListing, AListerThatLetsGoHandsTheWorkOnAtOnce) {
    Desk desk;
    DesktopListing b = desk.Process(22);
    // This call does more than check for emptiness. b made the section, and a, who merely found
    // it, may publish only after b has put the header there. Constructing b writes nothing, so
    // without this take a's first publish would be refused.
    EXPECT_TRUE(Taken(b, 0).empty()) << "b made the section: nothing is listed yet";
    {
        DesktopListing a = desk.Process(11);
        ASSERT_TRUE(a.Publish(0, kColumn));
        a.Release();
        // Owner 0 means that nobody holds the lease, so b can publish at 10 although a's lease
        // would have run to 400.
        EXPECT_EQ(desk.State().leaseOwner, 0u);
        EXPECT_TRUE(b.Publish(10, kColumn));
        EXPECT_FALSE(a.Publish(20, kColumn)) << "b holds it now";
        a.Release();
        EXPECT_EQ(desk.State().leaseOwner, 22u) << "a lets go of nothing it does not hold";
    }
    // a has just been destroyed at the end of the block, after b took the lease over, and its
    // destruction must leave b's lease standing.
    EXPECT_EQ(desk.State().leaseOwner, 22u) << "an unloading module gives up only its own lease";
    DesktopListing c = desk.Process(33);
    {
        // d comes and goes without ever publishing. Were its destruction to clear the lease, c's
        // publish at 30 would succeed; it must fail because b's lease from 10 still runs.
        DesktopListing d = desk.Process(44);
        (void)d;
    }
    EXPECT_FALSE(c.Publish(30, kColumn));
}

TEST(DesktopListing, AListerThatDiesWritingCostsReadersOnlyTheirOwnListings) {
    Desk desk;
    DesktopListing a = desk.Process(11), b = desk.Process(22), c = desk.Process(33);
    ASSERT_TRUE(a.Publish(0, kColumn));
    // a dies halfway through its next listing: the sequence stays odd, its
    // lease held until it runs out.
    desk.SetWord(32, desk.Word(32) + 1);
    // Overwrites the low half of the first handle, so the section now mixes old and new data under
    // an odd sequence.
    desk.SetWord(64, 0x55);
    EXPECT_TRUE(Taken(b, 50).empty()) << "half a listing is never read";
    EXPECT_FALSE(b.Publish(100, kColumn)) << "the lease still runs";
    // The lease taken at 0 ends exactly at kLeaseMs, so this is the first moment at which b may
    // write. Its publish must also bring the odd sequence left by a back to even, or readers would
    // go on refusing every later listing.
    ASSERT_TRUE(b.Publish(DesktopListing::kLeaseMs, {0x30030}));
    EXPECT_EQ(desk.State().sequence % 2, 0u);
    EXPECT_EQ(Taken(c, DesktopListing::kLeaseMs + 40), std::vector<WindowHandle>{0x30030});
}

TEST(DesktopListing, TheLayoutIsTheSameForEveryBitness) {
    // Fixed-width little-endian fields at fixed offsets and handles as 64-bit
    // sign-extended values: what a 32-bit and a 64-bit process both read.
    Desk desk;
    DesktopListing a = desk.Process(0x1234);
    // The time needs more than 32 bits, so that both halves are checked: 0x02030405 at offset 40
    // and 0x01 at offset 44. The handles are a negative one and the largest positive 32-bit one,
    // whose upper halves must come out as all ones and as zero.
    ASSERT_TRUE(a.Publish(0x0102030405ull, {-6, 0x7FFFFFFF}));
    const Bytes& s = *desk.bytes;
    EXPECT_EQ(std::memcmp(s.data(), "NbLs", 4), 0);
    EXPECT_EQ(desk.Word(4), 1u) << "version";
    EXPECT_EQ(desk.Word(8), kSize);
    EXPECT_EQ(desk.Word(12), 64u) << "capacity";
    EXPECT_EQ(desk.Word(20), 0x1234u) << "the lease's owner";
    // Only the low 32 bits of the lease's end are stored, since the owner follows at offset 20.
    // The expected value is therefore 0x02030405 + kLeaseMs, without the leading 0x01.
    EXPECT_EQ(desk.Word(16), 0x0102030405u % 0x100000000u + DesktopListing::kLeaseMs) << "the lease's end";
    EXPECT_EQ(desk.Word(40), 0x02030405u);
    EXPECT_EQ(desk.Word(44), 0x01u) << "made, high half";
    EXPECT_EQ(desk.Word(48), 2u) << "count";
    EXPECT_EQ(desk.Word(52), 0x1234u) << "publisher";
    EXPECT_EQ(desk.Word(64), 0xFFFFFFFAu);
    EXPECT_EQ(desk.Word(68), 0xFFFFFFFFu) << "a negative handle is sign-extended";
    EXPECT_EQ(desk.Word(72), 0x7FFFFFFFu);
    EXPECT_EQ(desk.Word(76), 0u);
}

TEST(DesktopListing, MoreWindowsThanFitLeaveEveryReaderToListForItself) {
    Desk desk;
    DesktopListing a = desk.Process(11), b = desk.Process(22);
    std::vector<WindowHandle> many;
    // The loop runs to kCapacity inclusive, one more than fits: with a capacity of 64 it makes 65
    // distinct handles, 0x100 to 0x180.
    for (uint32_t k = 0; k <= DesktopListing::kCapacity; ++k) many.push_back(static_cast<WindowHandle>(0x100 + 2 * k));
    ASSERT_TRUE(a.Publish(0, many)) << "the lease is renewed all the same";
    // The count field holds a marker instead of a number. Readers refuse it rather than take a
    // shortened list, which would leave windows out of the column.
    EXPECT_EQ(desk.State().count, DesktopListing::kTooMany);
    EXPECT_TRUE(Taken(b, 10).empty());
    // Dropping one handle leaves exactly kCapacity, the largest listing that must still come
    // through whole.
    many.pop_back();
    ASSERT_TRUE(a.Publish(100, many));
    EXPECT_EQ(Taken(b, 110), many) << "as many as fit are shared";
}

// A section that another program made or wrote under the same name.
struct Hostile {
    const char* what;
    std::function<void(Desk&)> make;
    // Decides what the test demands of Publish and Release: with a foreign header neither may
    // change a byte, while a damaged listing under a good header may be overwritten.
    bool foreign;  // its header is not ours: it is never written
};

void Random(Desk& d) {
    // The fixed seed gives the same bytes on every run and platform, because the standard defines
    // this generator's output exactly.
    std::mt19937 random(19);
    for (unsigned char& b : *d.bytes) b = static_cast<unsigned char>(random());
}

TEST(DesktopListing, AHostileSectionIsNeverTrustedNorWrittenWhenItIsNotOurs) {
    // The foreign cases spoil a header word. The others keep the header right and spoil the
    // listing, each in a way that a different check must catch. The changed time, for instance,
    // turns 100 into 99, which is still in the past and plausible, so only the check value can
    // give it away.
    const Hostile cases[] = {
        {"random bytes", Random, true},
        {"another magic", [](Desk& d) { d.SetWord(0, 0x41414141); }, true},
        {"a later version", [](Desk& d) { d.SetWord(4, 2); }, true},
        {"another size", [](Desk& d) { d.SetWord(8, kSize + 8); }, true},
        {"another capacity", [](Desk& d) { d.SetWord(12, 1000); }, true},
        {"no magic, yet written", [](Desk& d) { d.SetWord(0, 0); }, true},
        {"a count beyond the capacity", [](Desk& d) { d.SetWord(48, 65); }, false},
        {"a handle that the check value does not cover", [](Desk& d) { d.SetWord(64, 0x10012); }, false},
        {"a changed time", [](Desk& d) { d.SetWord(40, d.Word(40) - 1); }, false},
        {"another publisher", [](Desk& d) { d.SetWord(52, 99); }, false},
        {"odd sequence", [](Desk& d) { d.SetWord(32, d.Word(32) | 1); }, false},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        DesktopListing a = desk.Process(11), b = desk.Process(22);
        ASSERT_TRUE(a.Publish(100, kColumn));
        ASSERT_EQ(Taken(b, 110), kColumn) << "before it is spoilt";
        c.make(desk);
        // Copied after the damage and before b touches the section, so the comparison below shows
        // only what b's take, publish and release wrote.
        const Bytes before = *desk.bytes;
        EXPECT_TRUE(Taken(b, 120).empty());
        // The call is made in every case, but only a foreign section must make it fail. By 1000
        // the lease that a took at 100 has run out, so a lease still held cannot be the reason for
        // the refusal.
        EXPECT_FALSE(b.Publish(1000, kColumn) && c.foreign);
        b.Release();
        if (c.foreign) {
            EXPECT_EQ(*desk.bytes, before) << "a section that is not ours is left alone";
        }
    }
}

// These listings go through Publish, so header, sequence and check value are all in order and the
// reader must judge the contents themselves. Publish does not test what it is given, which makes
// the reader's checks necessary.
TEST(DesktopListing, ListingsThatNoWalkCouldMakeAreRefused) {
    Desk desk;
    DesktopListing a = desk.Process(11), b = desk.Process(22);
    ASSERT_TRUE(a.Publish(500, kColumn));
    EXPECT_TRUE(Taken(b, 400).empty()) << "made after now";
    ASSERT_TRUE(a.Publish(600, {0x10010, 0x10020, 0x10010}));
    EXPECT_TRUE(Taken(b, 610).empty()) << "a walk meets each window once";
    ASSERT_TRUE(a.Publish(700, {0x10010, 0}));
    EXPECT_TRUE(Taken(b, 710).empty()) << "no window has handle 0";
}

// A true lease never ends more than kLeaseMs after now. At 100 this one claims to run until
// 1000000, so b may treat it as absent; otherwise one bad write could stop all sharing for a long
// time.
TEST(DesktopListing, ALeaseThatMakesNoSenseIsNoLease) {
    Desk desk;
    DesktopListing b = desk.Process(22);
    ASSERT_TRUE(b.Publish(0, kColumn));
    // Another program sets a lease that lasts for ever.
    desk.SetWord(20, 99);
    desk.SetWord(16, 1000000);
    EXPECT_TRUE(b.Publish(100, kColumn));
    EXPECT_EQ(desk.State().leaseOwner, 22u);
}

TEST(DesktopListing, OnlyTheProcessThatMadeTheSectionGivesItItsHeader) {
    Desk desk;
    DesktopListing maker = desk.Process(11), finder = desk.Process(22);
    // A finder cannot tell a fresh section from an all-zero one of another program, so it writes
    // nothing and lists for itself until the maker has published.
    EXPECT_FALSE(finder.Publish(0, kColumn)) << "found all zeros: it may be another program's";
    EXPECT_EQ(*desk.bytes, Bytes(kSize));
    ASSERT_TRUE(maker.Publish(10, kColumn));
    EXPECT_EQ(Taken(finder, 20), kColumn) << "shared once its maker has written it";
}

TEST(DesktopListing, ASectionTooShortOrMissingSharesNothing) {
    Desk desk;
    // This process is the maker and would normally write the header, but its view is 8 bytes
    // short, and the length is to be settled before the first write.
    DesktopListing shortView = desk.Process(11, kSize - 8);
    EXPECT_FALSE(shortView.Publish(0, kColumn));
    EXPECT_EQ(*desk.bytes, Bytes(kSize)) << "nothing written";
    DesktopListing none(nullptr, 11);
    EXPECT_FALSE(none.Publish(0, kColumn));
    EXPECT_TRUE(Taken(none, 0).empty());
    DesktopListing noProcess = desk.Process(0);
    EXPECT_FALSE(noProcess.Publish(0, kColumn));
}


// --- Popups of several processes on the simulated desktop -------------------

DesktopListingState SectionOf(const sim::World& world) {
    const std::shared_ptr<Bytes> bytes = world.ListingSection();
    // No section exists until a process has made one. The default state then stands in, so callers
    // can compare its fields without a null check.
    if (!bytes) return {};
    sim::MemorySection view(bytes, kSize);
    return DesktopListing::Inspect(view);
}

// One untimed popup for each of n processes, settled in the column.
std::vector<sim::Thread*> ShowOneEach(sim::World& world, int n) {
    std::vector<sim::Thread*> hosts;
    for (int k = 0; k < n; ++k) {
        hosts.push_back(&world.AddThread());
        Show(*hosts.back(), 0);
        world.Advance(600);
    }
    world.Advance(1000);
    return hosts;
}

// The listings (walks and looks) each host made over the next ms.
std::vector<uint64_t> ListingsOver(sim::World& world, const std::vector<sim::Thread*>& hosts, uint64_t ms) {
    std::vector<uint64_t> made;
    // The counters run from each thread's start, so the vector first holds their old values and
    // then, in the same slots, the differences. Entry k belongs to hosts[k].
    for (sim::Thread* h : hosts) made.push_back(h->Counters().Listings());
    world.Advance(ms);
    for (size_t k = 0; k < hosts.size(); ++k) made[k] = hosts[k]->Counters().Listings() - made[k];
    return made;
}

// Counts moves that changed nothing as well, so comparing two totals also reveals needless
// repositioning of popups already in their slots.
uint64_t Moves(const std::vector<sim::Thread*>& hosts) {
    uint64_t moves = 0;
    for (sim::Thread* h : hosts) moves += h->Counters().movesChanged + h->Counters().movesUnchanged;
    return moves;
}

// Exactly one host lists about once a period (20 in 2 s); the others read.
::testing::AssertionResult OneListsTheOthersRead(const std::vector<uint64_t>& listings) {
    std::ostringstream seen;
    for (uint64_t l : listings) seen << l << " ";
    // The busiest host is taken as the lister and skipped by position, not by value, so two hosts
    // listing equally often fail the check. The vector must not be empty, and the bounds hold only
    // for counts taken over 2000 ms.
    const auto lister = std::max_element(listings.begin(), listings.end());
    bool ok = *lister >= 19 && *lister <= 21;
    for (auto it = listings.begin(); it != listings.end(); ++it)
        if (it != lister) ok = ok && *it <= 1;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "listings in 2 s, host by host: " << seen.str();
}

TEST(DesktopColumn, OneProcessListsEachPeriodAndTheOthersReadIt) {
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 3);
    ASSERT_TRUE(IsSettledColumn(world));
    const uint64_t taken = SectionOf(world).taken, moves = Moves(hosts);
    EXPECT_TRUE(OneListsTheOthersRead(ListingsOver(world, hosts, 2000)));
    // Two readers over twenty periods make 40 takes; 38 allows each reader one period lost at the
    // edges of the interval. The counter lives in the section, so it adds up the readers of all
    // processes.
    EXPECT_GE(SectionOf(world).taken - taken, 38u) << "two readers, twenty periods, each served by the section";
    EXPECT_EQ(Moves(hosts), moves) << "nothing in a settled column is moved";
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

TEST(DesktopColumn, ANewPopupOfAReaderJoinsTheColumn) {
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
    const uint32_t lister = SectionOf(world).leaseOwner;
    // Picks the host that does not hold the lease; the expression works for exactly two hosts.
    // That process will then own two popups, and a new popup must not make it start listing.
    sim::Thread& reader = *hosts[hosts[0]->process().Id() == static_cast<int>(lister) ? 1 : 0];
    Show(reader, 0, 1500);
    world.Advance(1500);
    EXPECT_EQ(LivePopups(world).size(), 3u);
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(OneListsTheOthersRead(ListingsOver(world, hosts, 2000)));
}

TEST(DesktopColumn, AListerWhosePopupCloses_HandsTheWorkOnBeforeItsLeaseRunsOut) {
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
    const uint32_t lister = SectionOf(world).leaseOwner;
    sim::Thread& leaving = *hosts[hosts[0]->process().Id() == static_cast<int>(lister) ? 0 : 1];
    sim::Thread& staying = *hosts[&leaving == hosts[0] ? 1 : 0];
    const uint32_t next = static_cast<uint32_t>(staying.process().Id());
    world.PostClose(leaving.Popups().at(0)->HandleValue());
    const uint64_t closedAt = world.Now();
    // The limit is what gives this test its meaning. The lister renews about every 100 ms, so at
    // the close roughly 300 ms or more of its 400 ms lease remained. A takeover within 300 ms
    // therefore comes from the lease being given up, not from it running out.
    ASSERT_TRUE(world.RunUntil(
        [&] {
            // Both fields are needed: the owner shows that the lease has passed on, the publisher
            // that the new owner has also written a listing.
            const DesktopListingState s = SectionOf(world);
            return s.leaseOwner == next && s.publisher == next;
        },
        DesktopListing::kLeaseMs - 100))
        << "the leaving process gave up the lease when its popup closed";
    EXPECT_LE(world.Now() - closedAt, 300u);
    world.Advance(300);
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_EQ(LivePopups(world).size(), 1u);
}

struct Stop {
    const char* what;
    bool kill;  // else the lister's thread hangs for a while
};

// GoogleTest finds this overload by its name and prints the parameter with it. Without it a
// failure would show the raw bytes of the struct, a pointer included.
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.what; }

class ListerStops : public ::testing::TestWithParam<Stop> {};

// Unlike a closing popup, a killed or hung lister cannot give up its lease, so the others must
// wait until it runs out. One second covers the 400 ms lease and the periods in which a reader
// notices.
TEST_P(ListerStops, AnotherProcessListsWithinASecond) {
    sim::World world;
    std::vector<sim::Thread*> hosts = ShowOneEach(world, 3);
    ASSERT_TRUE(IsSettledColumn(world));
    const uint32_t lister = SectionOf(world).leaseOwner;
    const auto at = std::find_if(hosts.begin(), hosts.end(),
                                 [&](sim::Thread* h) { return h->process().Id() == static_cast<int>(lister); });
    ASSERT_NE(at, hosts.end()) << "a process holds the lease";
    sim::Thread& stopped = **at;
    if (GetParam().kill) {
        world.KillProcess(stopped.process());
        // A dead process makes no more listings and must not be counted below. Erasing it
        // invalidates the iterator, but the reference stopped names the thread itself and not the
        // vector's element.
        hosts.erase(at);
    } else {
        stopped.SetHung(true);
    }
    const uint64_t stoppedAt = world.Now();
    ASSERT_TRUE(world.RunUntil(
        [&] {
            const DesktopListingState s = SectionOf(world);
            // The time rules out a listing written before the stop, and owner and publisher must
            // agree so that a half-finished handover does not pass.
            return s.publisher != lister && s.leaseOwner == s.publisher && s.madeMs > stoppedAt;
        },
        1000))
        << "no other process took the listing over within a second";
    world.Advance(300);
    EXPECT_TRUE(IsSettledColumn(world));
    if (!GetParam().kill) {
        // The old lister wakes up believing it may still list. The 300 ms give it several periods
        // to find the lease in other hands before the listings are counted.
        stopped.SetHung(false);
        world.Advance(300);
    }
    EXPECT_TRUE(OneListsTheOthersRead(ListingsOver(world, hosts, 2000)))
        << "the old lister, awake again, reads like the others";
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

// The lambda names the two cases after their text, so these strings must stay unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(KilledOrHung, ListerStops,
                         ::testing::Values(Stop{"killed", true}, Stop{"hung", false}),
                         [](const auto& info) { return std::string(info.param.what); });

// What a host asked of the window system about windows over the next ms:
// title reads and rectangle reads.
struct Asked {
    uint64_t titles = 0, rects = 0;
};

std::vector<Asked> AskedOver(sim::World& world, const std::vector<sim::Thread*>& hosts, uint64_t ms) {
    // Copies the sums out of the running counters, so that the snapshot taken before the advance
    // does not change with it.
    auto now = [&] {
        std::vector<Asked> asked;
        for (sim::Thread* h : hosts) {
            const sim::CallCounts& c = h->Counters();
            asked.push_back({c.titleLengthReads + c.titleReads, c.normalRectReads + c.windowRectReads});
        }
        return asked;
    };
    std::vector<Asked> asked = now();
    world.Advance(ms);
    const std::vector<Asked> after = now();
    for (size_t k = 0; k < hosts.size(); ++k)
        asked[k] = {after[k].titles - asked[k].titles, after[k].rects - asked[k].rects};
    return asked;
}

sim::Thread& ListerOf(sim::World& world, const std::vector<sim::Thread*>& hosts) {
    const uint32_t lister = SectionOf(world).leaseOwner;
    for (sim::Thread* h : hosts)
        if (h->process().Id() == static_cast<int>(lister)) return *h;
    // This failure does not end the test, so the function still has to return a thread; the first
    // host serves, and hosts must not be empty.
    ADD_FAILURE() << "no host holds the lease";
    return *hosts[0];
}

TEST(DesktopColumn, AReaderWatchesAListingItHasReadThroughAndTheListerKeepsTheColumn) {
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 3);
    ASSERT_TRUE(IsSettledColumn(world));
    sim::Thread& lister = ListerOf(world, hosts);
    const uint64_t taken = SectionOf(world).taken;
    const std::vector<Asked> asked = AskedOver(world, hosts, 2000);
    for (size_t k = 0; k < hosts.size(); ++k) {
        if (hosts[k] == &lister) {
            // Twenty periods with three popups each make at least 60 rectangle reads. A reader
            // that re-stacked as often would reach the same number, far above the 12 allowed to it
            // below.
            EXPECT_GE(asked[k].rects, 20u * 3) << "the lister re-stacks the column every period";
            continue;
        }
        // Each read-through reads the three popups' titles: once a second,
        // not once a period.
        EXPECT_LE(asked[k].titles, 3u * 3 * 2) << "reader " << k;
        EXPECT_LE(asked[k].rects, 3u * 2 * 2) << "reader " << k << " re-stacks only when it reads through";
    }
    EXPECT_GE(SectionOf(world).taken - taken, 38u) << "the readers still take the listing every period";

    // Whatever moves a popup out of its slot, the lister's next re-stack
    // puts it back, a reader's popup as any other.
    for (sim::Thread* h : hosts) {
        const WindowHandle popup = h->Popups().at(0)->HandleValue();
        PixelRect rect = world.Window(popup)->rect;
        // Both edges move by the same amount because IsSettledColumn takes each popup's height
        // from its rectangle. Moving one edge alone would change the height and with it the slots
        // the check expects.
        rect.top -= 37;
        rect.bottom -= 37;
        world.SetWindowRect(popup, rect);
        world.Advance(150);
        EXPECT_TRUE(IsSettledColumn(world)) << "within a period and a half";
    }
    EXPECT_TRUE(world.Errors().empty());
}

TEST(DesktopColumn, AListingWhosePublisherHasNoWindowInItIsNeverWatched) {
    // Another program takes the lease and publishes the very popups, and
    // nothing of its own: every process reads it through and re-stacks the
    // column itself, so nobody's popup is left out of its slot.
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
    std::vector<WindowHandle> popups;
    for (const Live& p : LivePopups(world)) popups.push_back(p.handle);
    // Shares the live section's bytes, with made set to true so that the forger is a finder. It
    // can publish because the popups' own process has already written the header.
    Desk hostile{world.ListingSection(), true};
    DesktopListing forger = hostile.Process(999);
    // Each step is half a period, so a forged listing is always recent when the processes look.
    // The assertion inside returns from this lambda only, so a refused publish is reported while
    // the test goes on.
    auto forge = [&](int steps) {
        for (int step = 0; step < steps; ++step) {
            // Clearing the lease's end and owner frees it whoever holds it; otherwise Publish
            // would be refused while one of the popups' processes has the lease.
            hostile.SetWord(16, 0);
            hostile.SetWord(20, 0);
            ASSERT_TRUE(forger.Publish(world.Now(), popups));
            world.Advance(50);
        }
    };
    forge(30);
    const WindowHandle moved = popups.back();
    PixelRect rect = world.Window(moved)->rect;
    rect.top -= 50;
    rect.bottom -= 50;
    world.SetWindowRect(moved, rect);
    forge(3);
    EXPECT_TRUE(IsSettledColumn(world)) << "the popups' own re-stacks put it back";
    uint64_t rects = 0;
    // The total starts at zero and the old counts are subtracted first, so it wraps around as an
    // unsigned number. Adding the new counts wraps it back: with 5 and 7 before and 25 and 27
    // after, the result is 40.
    for (sim::Thread* h : hosts) rects -= h->Counters().normalRectReads;
    forge(20);
    for (sim::Thread* h : hosts) rects += h->Counters().normalRectReads;
    // Twenty steps of 50 ms are ten periods. Two processes reading two popups in nine of them make
    // 36, with one period allowed for the edges.
    EXPECT_GE(rects, 2u * 2 * 9) << "both processes re-stack every period";
    EXPECT_TRUE(world.Errors().empty());
}

TEST(DesktopColumn, AReaderThatListsAgainReadsOnlyWhatFellDueAfterItsLastReading) {
    // Among 300 windows of another process: after half a minute of reading
    // the lister's listing, the reader's own looks go on from where the
    // listing left its schedule, not with every title at once.
    sim::World world;
    sim::Thread& other = world.AddThread();
    // These windows carry no tag, so they never join the column, but a process that lists for
    // itself has to read their titles to find that out.
    for (int k = 0; k < 300; ++k) world.AddWindow(other, u"Window", "Plain", {10, 10, 200, 90});
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
    world.Advance(30000);
    ASSERT_TRUE(IsSettledColumn(world));
    sim::Thread& lister = ListerOf(world, hosts);
    sim::Thread& reader = *hosts[&lister == hosts[0] ? 1 : 0];
    world.PostClose(lister.Popups().at(0)->HandleValue());
    const std::vector<Asked> asked = AskedOver(world, {&reader}, 1000);
    // The sum counts length reads and text reads, so one pass over all 300 windows at two calls
    // each would come to 600. The whole second must stay below 300, which a reader starting its
    // schedule afresh would exceed at once.
    EXPECT_LT(asked[0].titles, 2u * 300 / 2) << "no period reads every title";
    EXPECT_GT(asked[0].titles, 0u) << "it lists for itself";
    EXPECT_EQ(SectionOf(world).publisher, static_cast<uint32_t>(reader.process().Id()));
    EXPECT_TRUE(IsSettledColumn(world));
    EXPECT_TRUE(world.Errors().empty());
}

Bytes LaterVersion() {
    Desk desk;
    DesktopListing a = desk.Process(11);
    // Publishing an empty listing gives the section a complete, valid header, so the version
    // changed next is the only thing wrong with it.
    a.Publish(0, {});
    desk.SetWord(4, DesktopListing::kVersion + 1);
    return *desk.bytes;
}

Bytes RandomBytes() {
    Desk desk;
    Random(desk);
    return *desk.bytes;
}

TEST(DesktopColumn, ASectionOfAnotherProgramIsIgnoredAndEveryProcessLists) {
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"random bytes", RandomBytes()},
        {"too short", Bytes(kSize / 2)},
        {"a later version", LaterVersion()},
        {"all zeros, made by another program", Bytes(kSize)},
        {"a count but no header", [] {
             Bytes b(kSize);
             b[24] = 1;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::World world;
        // The section has to exist before the first popup is shown, so that every process finds it
        // and none counts as its maker. That is why even the all-zero case must stay unwritten.
        world.MakeListingSection(c.bytes);
        const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
        EXPECT_TRUE(IsSettledColumn(world));
        // The twenty periods of 2 s less one for the edges, demanded of each host: with no usable
        // section, nobody may rely on another's listing.
        for (const uint64_t l : ListingsOver(world, hosts, 2000)) EXPECT_GE(l, 19u) << "each lists for itself";
        EXPECT_EQ(*world.ListingSection(), c.bytes) << "and leaves the section as it found it";
        EXPECT_TRUE(IsSettledColumn(world));
        EXPECT_TRUE(world.Errors().empty());
    }
}

TEST(DesktopColumn, ASectionScribbledOnWhilePopupsStandCostsListingsNeverAMove) {
    const struct {
        const char* what;
        // Each range starts at a field's offset and ends within the section: 16 covers the lease's
        // end and owner, 32 the sequence, 40 the listing from its time onward and 64 the handles.
        size_t at, size;
    } cases[] = {
        {"the handles", 64, kSize - 64}, {"the whole listing", 40, kSize - 40}, {"the sequence", 32, 4},
        {"the lease", 16, 8},            {"everything", 0, kSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::World world;
        const std::vector<sim::Thread*> hosts = ShowOneEach(world, 3);
        ASSERT_TRUE(IsSettledColumn(world));
        const uint64_t moves = Moves(hosts);
        std::mt19937 random(7);
        for (int step = 0; step < 40; ++step) {
            // Writes into the live section between steps of half a period, so over the 2 s each of
            // about twenty periods meets fresh damage.
            for (size_t i = 0; i < c.size; ++i) (*world.ListingSection())[c.at + i] = static_cast<unsigned char>(random());
            world.Advance(50);
            // Checked at every step, because a popup misplaced in one period could be back in its
            // slot by the end. The move count after the loop catches a move and its return within
            // a single step.
            ASSERT_TRUE(IsSettledColumn(world)) << "step " << step;
        }
        EXPECT_EQ(Moves(hosts), moves) << "a settled column: any move would be a wrong one";
        EXPECT_TRUE(world.Errors().empty());
    }
}

TEST(DesktopColumn, AListingThatNamesAnotherWindowMovesNothing) {
    // Another program keeps taking the lease and publishing a listing that
    // holds a plain window beside the popups: readers read it, find the plain
    // window untagged and list for themselves.
    sim::World world;
    const std::vector<sim::Thread*> hosts = ShowOneEach(world, 2);
    const PixelRect plainRect{10, 10, 300, 200};
    const WindowHandle plain = world.AddWindow(*hosts[0], u"Notes", "Plain", plainRect);
    // The plain window comes first, so a reader that trusted the list would take it for the lowest
    // popup, move it into the corner and shift the real ones up.
    std::vector<WindowHandle> forged{plain};
    for (const Live& p : LivePopups(world)) forged.push_back(p.handle);
    Desk hostile{world.ListingSection(), true};
    DesktopListing forger = hostile.Process(999);
    for (int step = 0; step < 40; ++step) {
        hostile.SetWord(16, 0);
        hostile.SetWord(20, 0);
        ASSERT_TRUE(forger.Publish(world.Now(), forged));
        world.Advance(50);
        ASSERT_EQ(world.Window(plain)->rect, plainRect) << "step " << step;
        // Popups that have finished their slide-in are topmost, so this flag would show that a
        // re-stack had treated the plain window as one of them even if its rectangle had not
        // changed.
        ASSERT_FALSE(world.Window(plain)->topmost);
        ASSERT_TRUE(IsSettledColumn(world)) << "step " << step;
    }
    EXPECT_TRUE(world.Errors().empty());
}

}  // namespace
}  // namespace nubelo
