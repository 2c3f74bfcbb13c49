// The journal of outcomes: its format and what a reader makes of damaged
// files, writers that interleave in the simulated world, the lock's bounded
// wait, the generations' bound, and the entry a notification leaves.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/journal.h"
#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "popup/notification.h"
#include "thread_state_of.h"

namespace nubelo {
namespace {

// Checks the journal in three layers. The format tests encode entries, damage the bytes and look
// at what DecodeJournal still finds. JournalWorld appends and reads through simulated threads that
// share one journal and its lock, and sets the journal's fault switches to play crashes, busy
// locks and unusable files. NotificationJournal builds on it and shows real notifications, then
// reads back the entry that each close leaves. Time is the simulated clock, which moves when a
// test advances it or runs until a condition holds, so waits can be compared with exact bounds.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }
// Turns each byte into one character without decoding, so it is meant for the ASCII texts of these
// tests.
std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The closing time lies five seconds after the showing time, and the header is repeated in the
// body, so one short name identifies an entry.
JournalEntry Entry(std::string_view header, std::string_view tag = "", std::string_view result = "AUTOCLOSE") {
    JournalEntry e;
    e.shownAtMs = 1790000000000;
    e.closedAtMs = 1790000005000;
    e.tag = Widen(tag);
    e.header = Widen(header);
    e.body = u"body of " + Widen(header);
    e.result = Widen(result);
    return e;
}

// The headers of every entry that the bytes give, in file order.
std::vector<std::string> HeadersIn(std::string_view bytes) {
    std::vector<DecodedEntry> decoded;
    DecodeJournal(bytes, decoded);
    std::vector<std::string> headers;
    for (const DecodedEntry& d : decoded) headers.push_back(Narrow(d.entry.header));
    return headers;
}

// --- the format ----------------------------------------------------------------------

TEST(JournalFormat, EveryTextComesBackAsWrittenOrCutToItsLimit) {
    const std::u16string emoji = u"\U0001F600";
    const std::u16string longBody(1500, u'b');
    // 999 units, then a pair that would end past the limit.
    const std::u16string pairAtLimit = std::u16string(999, u'x') + emoji;
    // textBack and tagBack are what a reader must get. They differ from the input where a limit
    // cuts it or a lone surrogate is replaced by U+FFFD.
    struct Case {
        const char* name;
        std::u16string text, tag;
        std::u16string textBack, tagBack;
    } cases[] = {
        {"plain", u"Backup finished", u"backup", u"Backup finished", u"backup"},
        {"escapes", u"a\tb\nc\\d\re\x01\x7F", u"t\\g", u"a\tb\nc\\d\re\x01\x7F", u"t\\g"},
        {"an escape's look-alike stays text", u"\\n is not a line break", u"", u"\\n is not a line break", u""},
        {"other scripts", u"Grüße, 日本語, עברית " + emoji, u"Δοκιμή", u"Grüße, 日本語, עברית " + emoji, u"Δοκιμή"},
        {"a lone surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", u"", u"a\uFFFDb", u""},
        {"cut at 1,000 and 64", longBody, std::u16string(70, u't'), longBody.substr(0, 1000),
         std::u16string(64, u't')},
        {"never inside a pair", pairAtLimit, u"", pairAtLimit.substr(0, 999), u""},
        {"the marker inside a text", u"NBJ1 00000000 0\t\t0\t0\t\t\t\t", u"NBJ1 ", u"NBJ1 00000000 0\t\t0\t0\t\t\t\t",
         u"NBJ1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalEntry e = Entry("h", "", "BUTTON2");
        // The same text goes into header and body, so both are held to the limit of 1,000 units.
        // The pair at the limit would end at unit 1,001, so it is dropped whole and 999 units
        // remain.
        e.header = c.text;
        e.body = c.text;
        e.tag = c.tag;
        e.seen = true;
        const std::string line = EncodeJournalEntry(e, 7);
        // The first line break found must be the last character. That fails if a line break inside
        // a text is written as it is, and also if the closing one is absent.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "an entry is one line";
        std::vector<DecodedEntry> back;
        DecodeJournal(line, back);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].ordinal, 7);
        EXPECT_EQ(back[0].entry.header, c.textBack);
        EXPECT_EQ(back[0].entry.body, c.textBack);
        EXPECT_EQ(back[0].entry.tag, c.tagBack);
        EXPECT_EQ(back[0].entry.result, u"BUTTON2");
        EXPECT_TRUE(back[0].entry.seen);
        EXPECT_EQ(back[0].entry.shownAtMs, e.shownAtMs);
        EXPECT_EQ(back[0].entry.closedAtMs, e.closedAtMs);
    }
}

TEST(JournalFormat, AnEntryThatNeverShowedHasNoShownAt) {
    JournalEntry e = Entry("queued", "", "CLOSED");
    // With no shown time the field has to come back empty rather than as zero, which the
    // comparison of the whole entry checks.
    e.shownAtMs.reset();
    std::vector<DecodedEntry> back;
    DecodeJournal(EncodeJournalEntry(e, 0), back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].entry, e);
}

// Three entries, then what happened to the file: what a reader still finds.
TEST(JournalFormat, ReadersSkipWhatIsBrokenAndReadEverythingElse) {
    const std::string one = EncodeJournalEntry(Entry("one"), 0);
    const std::string two = EncodeJournalEntry(Entry("two"), 1);
    const std::string three = EncodeJournalEntry(Entry("three"), 2);
    std::string randomBytes;
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(18);
    for (int i = 0; i < 65536; ++i) randomBytes += char(random());
    std::string edited = two;
    // One letter changes and the length stays the same, yet the reader must drop the entry.
    edited[edited.find("two")] = 'T';
    std::string crlf = one + two + three;
    // After the insertion the line break sits at at + 1, so the search goes on from at + 2.
    // Starting one earlier would find the same break again and never end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");

    // The cases with a cut end mark the border: without its line break the last entry still
    // counts, but with one more byte gone it does not. Entries are also found in the middle of a
    // line, after a torn entry or junk that has no line break of its own.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> headers;
    } cases[] = {
        {"whole", one + two + three, {"one", "two", "three"}},
        {"the last entry torn", one + two + three.substr(0, three.size() / 2), {"one", "two"}},
        {"only its line break missing", one + two + three.substr(0, three.size() - 1), {"one", "two", "three"}},
        {"torn just before its line break", one + two + three.substr(0, three.size() - 2), {"one", "two"}},
        {"a torn entry, then one written straight after it", one + two.substr(0, 30) + three, {"one", "three"}},
        {"junk appended", one + two + three + "garbage\x01\xFF with no end", {"one", "two", "three"}},
        {"junk between entries", one + "junk line\n" + two + "\xC3\x28\n" + three, {"one", "two", "three"}},
        {"junk glued before an entry", one + "xxNBJ1 12345678 junk" + two + three, {"one", "two", "three"}},
        {"an entry edited by hand", one + edited + three, {"one", "three"}},
        {"random bytes", randomBytes, {}},
        {"random bytes, then entries", randomBytes + "\n" + one + two, {"one", "two"}},
        {"random bytes around an entry", randomBytes + "\n" + two + randomBytes, {"two"}},
        {"an editor's line ends", crlf, {"one", "two", "three"}},
        {"a read that starts inside an entry", two.substr(10) + three, {"three"}},
        {"empty", "", {}},
        {"only line breaks", "\n\n\n", {}},
        {"a marker with nothing after it", one + "NBJ1 ", {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeadersIn(c.bytes), c.headers);
    }
}

TEST(JournalFormat, TagsMatchWithoutRegardToCaseAndTheNewestWins) {
    // The order matters: two entries carry the tag build in different case, and the search has to
    // return the first of them.
    const std::vector<JournalEntry> newestFirst = {Entry("newest", "Build"), Entry("other", "deploy"),
                                                   Entry("older", "build"), Entry("untagged")};
    // An empty tag finds nothing although an untagged entry is in the list, and the start of a tag
    // is not a match either.
    struct Case {
        std::u16string tag;
        const char* header;  // nullptr: none
    } cases[] = {{u"build", "newest"}, {u"BUILD", "newest"}, {u"Deploy", "other"},
                 {u"missing", nullptr}, {u"", nullptr}, {u"buil", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.tag));
        const JournalEntry* found = LatestWithTag(newestFirst, c.tag);
        if (!c.header) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(Narrow(found->header), c.header);
        }
    }
    // Case is ignored beyond ASCII as well, here for a German umlaut and for Cyrillic letters.
    EXPECT_TRUE(JournalTagsEqual(u"Grüße дом", u"GRÜßE ДОМ"));
    EXPECT_FALSE(JournalTagsEqual(u"a", u"b"));
}

// --- writers and readers in the simulated world -------------------------------------

class JournalWorld : public ::testing::Test {
protected:
    sim::World world;

    // Appends from t, as a notification's close does.
    JournalWrite Append(sim::Thread& t, const JournalEntry& e) {
        JournalWrite written = JournalWrite::Failed;
        EXPECT_TRUE(t.Run([&] {
            // OpenJournal may give nothing, which counts as a failed write. The files are opened
            // and used inside Run, on the thread that does the writing.
            auto files = t.Desktop().OpenJournal();
            written = files ? AppendToJournal(*files, e) : JournalWrite::Failed;
        }));
        return written;
    }
    std::vector<JournalEntry> Read(JournalRead expected = JournalRead::Read) {
        // Each call reads from a new thread, so the result depends on the journal itself and not
        // on anything a writing thread still holds.
        sim::Thread& reader = world.AddThread();
        std::vector<JournalEntry> entries;
        // Starts as Unreadable so that a reader that never ran is not taken for a successful one.
        JournalRead read = JournalRead::Unreadable;
        EXPECT_TRUE(reader.Run([&] { read = ReadJournal(*reader.Desktop().OpenJournal(), entries); }));
        EXPECT_EQ(read, expected);
        return entries;
    }
};

TEST_F(JournalWorld, NoJournalReadsAsNone) {
    EXPECT_TRUE(Read(JournalRead::None).empty());
}

// Writers of several processes append at the same moments; between their
// calls on the files the others run. Every entry arrives whole, once, and
// a generation's ordinals count on without a gap.
TEST_F(JournalWorld, WritersThatInterleaveLoseNothingAndStartOneNewGeneration) {
    // 8 writers with 150 entries each make 1,200, enough to fill one generation of 1,000 and leave
    // 200 in the next.
    constexpr int kWriters = 8, kEach = 150;
    std::vector<sim::Thread*> writers;
    for (int w = 0; w < kWriters; ++w) writers.push_back(&world.AddThread());
    int written = 0;
    for (int w = 0; w < kWriters; ++w) {
        // Post only queues the work, so all the writers are waiting before the clock moves and
        // their appends can interleave. w is captured by value because the loop changes it; the
        // other captures outlive the run, which ends within Advance.
        writers[w]->Post([&, w] {
            for (int i = 0; i < kEach; ++i) {
                auto files = writers[w]->Desktop().OpenJournal();
                const std::string header = "w" + std::to_string(w) + "-" + std::to_string(i);
                if (AppendToJournal(*files, Entry(header)) == JournalWrite::Written) ++written;
            }
        });
    }
    world.Advance(60000);
    EXPECT_EQ(written, kWriters * kEach);
    EXPECT_EQ(world.Journal().rotations, 1u) << "1,200 entries fill one generation and start the next";

    std::vector<DecodedEntry> current, older;
    DecodeJournal(world.Journal().generation[0], current);
    DecodeJournal(world.Journal().generation[1], older);
    EXPECT_EQ(older.size(), size_t(kJournalGenerationEntries));
    EXPECT_EQ(current.size() + older.size(), size_t(kWriters * kEach));
    // Ordinals start again at 0 in each generation, so both lists must count up from there without
    // a gap or a repeat.
    for (size_t i = 0; i < older.size(); ++i) ASSERT_EQ(older[i].ordinal, int64_t(i));
    for (size_t i = 0; i < current.size(); ++i) ASSERT_EQ(current[i].ordinal, int64_t(i));

    const std::vector<JournalEntry> all = Read();
    std::set<std::string> headers;
    std::map<int, int> lastOf;  // each writer's entries in the order it wrote them
    // Read returns the newest entry first; going backwards meets each writer's entries in the
    // order they were written.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const std::string h = Narrow(it->header);
        EXPECT_TRUE(headers.insert(h).second) << h << " is there once";
        // A header such as w3-17 gives writer 3 and entry 17; stoi stops at the hyphen.
        const int w = std::stoi(h.substr(1)), i = std::stoi(h.substr(h.find('-') + 1));
        // A writer's first entry must be number 0 and each later one must follow its predecessor,
        // so a lost or swapped entry fails here.
        EXPECT_EQ(lastOf.count(w) ? lastOf[w] + 1 : 0, i) << "writer " << w << "'s entries in order";
        lastOf[w] = i;
    }
    EXPECT_EQ(headers.size(), size_t(kWriters * kEach));
}

// However many entries come, the journal keeps the latest 1,000 and at
// most two generations' worth.
TEST_F(JournalWorld, TheJournalKeepsTheLatestThousandAndStaysBounded) {
    sim::Thread& t = world.AddThread();
    ASSERT_TRUE(t.Run([&] {
        // 2,500 entries are more than two generations hold together, so the oldest must have been
        // dropped by the time they are read.
        for (int i = 0; i < 2500; ++i) AppendToJournal(*t.Desktop().OpenJournal(), Entry(std::to_string(i)));
    }));
    const std::vector<JournalEntry> all = Read();
    ASSERT_GE(all.size(), size_t(kJournalGenerationEntries));
    EXPECT_LE(all.size(), size_t(2 * kJournalGenerationEntries));
    // Index 0 must hold entry 2499 and index 999 entry 1500. What lies beyond that may be there or
    // not, as long as the bound above holds.
    for (int i = 0; i < kJournalGenerationEntries; ++i)
        ASSERT_EQ(Narrow(all[size_t(i)].header), std::to_string(2499 - i)) << "newest first, none missing";
}

TEST_F(JournalWorld, ALockHeldForGoodDropsTheEntryAfterTwoSeconds) {
    sim::Thread& t = world.AddThread();
    // The 20 ms of slack in the upper bounds leave room for a writer that looks at the lock again
    // only at intervals.
    struct Case {
        const char* name;
        uint64_t releasedAfterMs;  // 0: never
        JournalWrite expected;
        uint64_t waitedAtLeast, waitedAtMost;
    } cases[] = {
        {"held for good", 0, JournalWrite::LockTimedOut, kJournalLockWaitMs, kJournalLockWaitMs + 20},
        {"let go after 500 ms", 500, JournalWrite::Written, 500, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock is held by something other than the simulated threads, so none of them can
        // release it by finishing.
        world.Journal().heldOutside = true;
        const uint64_t start = world.Now();
        uint64_t end = 0;
        JournalWrite written = JournalWrite::Failed;
        // Posted rather than run to its end, because the test itself has to move the clock and
        // release the lock while the writer is waiting.
        t.Post([&] {
            written = AppendToJournal(*t.Desktop().OpenJournal(), Entry(c.name));
            end = world.Now();
        });
        if (c.releasedAfterMs) {
            world.Advance(c.releasedAfterMs);
            world.Journal().heldOutside = false;
        }
        // Longer than the two-second wait, so the writer has finished in both cases before its
        // results are checked.
        world.Advance(3000);
        world.Journal().heldOutside = false;
        EXPECT_EQ(written, c.expected);
        EXPECT_GE(end - start, c.waitedAtLeast);
        EXPECT_LE(end - start, c.waitedAtMost);
    }
    // The entry that timed out must not turn up later, even though the lock was free again
    // afterwards.
    EXPECT_EQ(HeadersIn(world.Journal().generation[0]), std::vector<std::string>{"let go after 500 ms"});
}

TEST_F(JournalWorld, AWriterKilledWhileHoldingTheLockHoldsUpNobody) {
    sim::Thread& dying = world.AddThread();
    sim::Thread& next = world.AddThread();
    // Kept alive until the end of the test, so that destroying it cannot be what frees the lock.
    // The kill alone has to do that.
    auto held = std::shared_ptr<JournalFiles>(dying.Desktop().OpenJournal());
    ASSERT_TRUE(dying.Run([&] { EXPECT_EQ(held->TryLock(), JournalFiles::Lock::Taken); }));
    world.KillProcess(dying.process());
    const uint64_t start = world.Now();
    EXPECT_EQ(Append(next, Entry("after the crash")), JournalWrite::Written);
    // Well below the two-second limit: the next writer must get the lock almost at once and not
    // wait out a dead holder.
    EXPECT_LT(world.Now() - start, 100u);
}

TEST_F(JournalWorld, AnEntryTornByACrashCostsOnlyItself) {
    sim::Thread& t = world.AddThread();
    Append(t, Entry("before"));
    // Cuts the next append short, as a crash in the middle of a write would. That append reports
    // failure, and its fragment stays out of the headers read below.
    world.Journal().tearNextAppend = 25;
    EXPECT_EQ(Append(t, Entry("torn")), JournalWrite::Failed);
    // These bytes have no line break, so the next entry follows directly on foreign text and must
    // be found all the same.
    world.Journal().generation[0] += "bytes of another program";
    Append(t, Entry("after"));
    Append(t, Entry("later"));
    EXPECT_EQ(HeadersIn(world.Journal().generation[0]), (std::vector<std::string>{"before", "after", "later"}));
}

// Junk at the end longer than any entry: the writer counts the entries
// before it; junk longer than a generation starts the next one.
TEST_F(JournalWorld, AWriterCountsOnPastLongJunkAndStartsAfreshPastHugeJunk) {
    // After entries 0 and 1 the next ordinal is 2 if the writer can still find them behind the
    // junk. Behind 2 MB it starts a new generation at 0 instead.
    struct Case {
        const char* name;
        size_t junkBytes;
        int64_t ordinal;
        uint64_t rotations;
    } cases[] = {{"40 KB of junk", 40000, 2, 0}, {"2 MB of junk", 2000000, 0, 1}};
    sim::Thread& t = world.AddThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh journal also sets the count of rotations back to zero, which the check below
        // depends on.
        world.Journal() = sim::SimJournal{};
        Append(t, Entry("one"));
        Append(t, Entry("two"));
        world.Journal().generation[0] += std::string(c.junkBytes, 'x');
        EXPECT_EQ(Append(t, Entry("three")), JournalWrite::Written);
        std::vector<DecodedEntry> current;
        DecodeJournal(world.Journal().generation[0], current);
        ASSERT_FALSE(current.empty());
        EXPECT_EQ(Narrow(current.back().entry.header), "three");
        EXPECT_EQ(current.back().ordinal, c.ordinal);
        EXPECT_EQ(world.Journal().rotations, c.rotations);
        // Reading covers both generations, so the two earlier entries are still there after the
        // change to a new one.
        EXPECT_EQ(Read().size(), 3u) << "the older generation keeps what came before";
    }
}

TEST_F(JournalWorld, AFileThatCannotBeReadIsReportedAndWritesFailAtOnce) {
    sim::Thread& t = world.AddThread();
    Append(t, Entry("kept"));
    world.Journal().unreadable = true;
    const uint64_t start = world.Now();
    EXPECT_EQ(Append(t, Entry("lost")), JournalWrite::Failed);
    // The failure has to come at once, not after the two seconds that a busy lock is given.
    EXPECT_LT(world.Now() - start, 100u);
    EXPECT_TRUE(Read(JournalRead::Unreadable).empty());
    world.Journal().unreadable = false;
    // The failed append has neither damaged the earlier entry nor added its own.
    EXPECT_EQ(Read().size(), 1u);
}

// --- the entry a notification leaves ----------------------------------------------

class NotificationJournal : public JournalWorld {
protected:
    sim::Thread& host = world.AddThread();

    // Builds a notification without showing it. The tests that pass 0 seconds end it themselves by
    // a click, the others let the time run out or close it directly.
    std::shared_ptr<Notification> Make(int32_t seconds) {
        auto n = Notification::Create(host.Desktop(), host.Toolkit(), StateOf(host));
        n->SetHeader(u"Disk almost full");
        n->SetBody(u"C: has 2 GB left.");
        n->SetDisplayTimeSeconds(seconds);
        return n;
    }
    bool Show(const std::shared_ptr<Notification>& n) {
        // Starts as an error so that a Show that never ran cannot pass for a success.
        Notification::ShowError error = Notification::ShowError::OutOfMemory;
        EXPECT_TRUE(host.Run([&] { error = n->Show(); }));
        return error == Notification::ShowError::None;
    }
    sim::SimPopupWindow* Newest() {
        // The last popup in the thread's list, or null when there is none; callers that click it
        // must have shown one first.
        auto popups = host.Popups();
        return popups.empty() ? nullptr : popups.back();
    }
};

TEST_F(NotificationJournal, EveryCloseLeavesOneEntryWithItsTimesAndWhetherItWasSeen) {
    // Input counts as seeing the notification only while it is on the screen: the same key press
    // gives true during the display and false before it.
    enum class Input { None, KeyWhileShown, KeyBeforeShow, PointerWhileShown };
    struct Case {
        const char* name;
        int32_t seconds;
        Control click;  // Form: no click
        Input input;
        const char* result;
        bool seen;
    } cases[] = {
        {"ran out, nobody there", 2, Control::Form, Input::None, "AUTOCLOSE", false},
        {"ran out, the user typed meanwhile", 2, Control::Form, Input::KeyWhileShown, "AUTOCLOSE", true},
        {"ran out, the user typed before it came", 2, Control::Form, Input::KeyBeforeShow, "AUTOCLOSE", false},
        {"ran out, the pointer moved meanwhile", 2, Control::Form, Input::PointerWhileShown, "AUTOCLOSE", true},
        {"its close image", 0, Control::Exit, Input::None, "EXIT", true},
        {"its OK button", 0, Control::Ok, Input::None, "OKCLICK", true},
    };
    world.SetLocalTimeBase(2026, 12, 25, 11 * 3600);
    const int64_t base = world.UtcNowMs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Journal() = sim::SimJournal{};
        // Has to happen before the notification is made and shown, otherwise it would count as
        // input during the display.
        if (c.input == Input::KeyBeforeShow) world.TypeKey();
        auto n = Make(c.seconds);
        // Taken just before Show and compared for equality below, so showing must not use up any
        // simulated time.
        const int64_t shownAt = world.UtcNowMs();
        ASSERT_TRUE(Show(n));
        // Puts the input or the click in the middle of the display, well before the two seconds of
        // the timed cases are over.
        world.Advance(500);
        if (c.input == Input::KeyWhileShown) world.TypeKey();
        if (c.input == Input::PointerWhileShown) world.MovePointer(5, 5);
        if (c.click != Control::Form) world.PostClick(Newest()->HandleValue(), c.click);
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 10000));
        // Noted before Read, which runs another thread, because the entry's closing time must
        // equal this moment exactly.
        const int64_t closedAt = world.UtcNowMs();
        const std::vector<JournalEntry> all = Read();
        ASSERT_EQ(all.size(), 1u);
        const JournalEntry& e = all[0];
        EXPECT_EQ(Narrow(e.result), c.result);
        // The host and the journal must be told the same result.
        EXPECT_EQ(Narrow(n->Result()), c.result);
        EXPECT_EQ(e.seen, c.seen);
        EXPECT_EQ(e.header, u"Disk almost full");
        EXPECT_EQ(e.body, u"C: has 2 GB left.");
        EXPECT_EQ(e.tag, u"");
        ASSERT_TRUE(e.shownAtMs.has_value());
        EXPECT_EQ(*e.shownAtMs, shownAt);
        EXPECT_EQ(e.closedAtMs, closedAt);
        EXPECT_GE(*e.shownAtMs, base);
    }
}

TEST_F(NotificationJournal, AQueuedNotificationThatEndsUnshownIsRecordedWithoutShownAt) {
    // This state holds the notification back, so Show succeeds but leaves it queued with no window
    // on the screen.
    world.SetUserNotificationState(UserNotificationState::PresentationMode);
    auto n = Make(3);
    ASSERT_TRUE(Show(n));
    ASSERT_EQ(n->State(), NotificationState::Queued);
    // Typed while the notification is waiting; the check of seen below is about this key.
    world.TypeKey();
    ASSERT_TRUE(host.Run([&] { n->Close(); }));
    const std::vector<JournalEntry> all = Read();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].shownAtMs.has_value());
    EXPECT_EQ(all[0].result, u"CLOSED");
    EXPECT_FALSE(all[0].seen) << "input while it waited unseen is not seeing it";
}

// A journal that cannot take the entry changes nothing else: the result,
// the moment it closes, the host's events.
TEST_F(NotificationJournal, AJournalThatCannotBeWrittenChangesNothingElse) {
    // spoil sets one fault switch in a fresh journal. The first case sets none and serves as the
    // measure for the others.
    struct Case {
        const char* name;
        void (*spoil)(sim::SimJournal&);
    } cases[] = {
        {"writable", [](sim::SimJournal&) {}},
        {"no folder", [](sim::SimJournal& j) { j.noFolder = true; }},
        {"no lock to take", [](sim::SimJournal& j) { j.noLock = true; }},
        {"read-only or full", [](sim::SimJournal& j) { j.unwritable = true; }},
        {"held open without sharing", [](sim::SimJournal& j) { j.unreadable = true; }},
    };
    std::vector<uint64_t> closedAfter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's fault and its count of appends, so it has to come before
        // spoil.
        world.Journal() = sim::SimJournal{};
        c.spoil(world.Journal());
        auto n = Make(2);
        const uint64_t start = world.Now();
        ASSERT_TRUE(Show(n));
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 10000));
        closedAfter.push_back(world.Now() - start);
        EXPECT_EQ(n->Result(), u"AUTOCLOSE");
        // Comparing the function pointers picks out the writable case, the only one that may have
        // appended anything.
        EXPECT_EQ(world.Journal().appends, c.spoil == cases[0].spoil ? 1u : 0u);
    }
    // Equal to the millisecond: a failing journal may not even shift the moment of closing.
    for (uint64_t after : closedAfter) EXPECT_EQ(after, closedAfter[0]) << "the journal never delays a close";
}

// A writer that hangs on the lock never keeps a popup on the screen: its
// window goes at once, and its host hears Closed when the entry is written
// or, at the latest, 2 s after the close, without it.
TEST_F(NotificationJournal, ALockThatIsBusyAtTheCloseHoldsUpNoWindow) {
    struct Case {
        const char* name;
        uint64_t releasedAfterCloseMs;  // 0: never
        size_t entries;
    } cases[] = {{"held for good", 0, 0}, {"let go 300 ms after the close", 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Journal() = sim::SimJournal{};
        auto n = Make(0);
        ASSERT_TRUE(Show(n));
        world.Advance(500);
        // Held only once the popup is up, so the writer meets the busy lock at the close and not
        // earlier.
        world.Journal().heldOutside = true;
        world.PostClick(Newest()->HandleValue(), Control::Ok);
        // The window has to disappear while the lock is still held, since it is released further
        // down at the earliest.
        ASSERT_TRUE(world.RunUntil([&] { return host.Popups().empty(); }, 1000));
        // Time is counted from the moment the window is gone, not from the click. The wait for the
        // lock may have begun slightly earlier, which is why the lower bound below allows 100 ms
        // less.
        const uint64_t gone = world.Now();
        if (c.releasedAfterCloseMs) {
            world.Advance(c.releasedAfterCloseMs);
            world.Journal().heldOutside = false;
        }
        ASSERT_TRUE(world.RunUntil([&] { return n->State() == NotificationState::Closed; }, 5000));
        const uint64_t closed = world.Now() - gone;
        world.Journal().heldOutside = false;
        // The result is the user's click in both cases, even when no entry could be written.
        EXPECT_EQ(n->Result(), u"OKCLICK");
        // With a release after 300 ms, Closed must come between 300 and 320 ms. With the lock
        // never released, the limit of the wait is the upper bound.
        EXPECT_LE(closed, c.releasedAfterCloseMs ? c.releasedAfterCloseMs + 20 : kJournalLockWaitMs);
        EXPECT_GE(closed, c.releasedAfterCloseMs ? c.releasedAfterCloseMs : kJournalLockWaitMs - 100);
        EXPECT_EQ(HeadersIn(world.Journal().generation[0]).size(), c.entries);
    }
}

}  // namespace
}  // namespace nubelo
