// Tags: the rules of a tag, the letters between processes as a table, and a
// tagged notification taking the place of another's in the simulated column,
// updated and closed from another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/tag_letter.h"
#include "platform/sim/popup_window.h"
#include "platform/sim/world.h"
#include "popup/notification.h"
#include "popup/show_popup.h"
#include "popup/tag_mail.h"
#include "stacking/roster.h"
#include "thread_state_of.h"

namespace nubelo {
namespace {

// Cuts each UTF-16 unit down to one char, so only ASCII survives unchanged. That suffices for
// failure messages and for the plain headers and results compared here.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// --- the tag's rules --------------------------------------------------------------------

TEST(TagRules, LengthAndControlCharacters) {
    // The limit is tested on both sides, 64 and 65 units. Control characters include DEL and the
    // range above it (U+0085), not just those below the blank, and an empty tag passes.
    struct Case {
        std::u16string tag;
        TagProblem problem;
    } cases[] = {
        {u"", TagProblem::None},
        {u"backup", TagProblem::None},
        {std::u16string(64, u'x'), TagProblem::None},
        {std::u16string(65, u'x'), TagProblem::TooLong},
        {u"line\nbreak", TagProblem::ControlCharacter},
        {u"tab\t", TagProblem::ControlCharacter},
        {u"del\x7F", TagProblem::ControlCharacter},
        {u"c1\x85", TagProblem::ControlCharacter},
        {u"\u00E9t\u00E9 \u65E5\u672C", TagProblem::None},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckTag(c.tag), c.problem) << Narrow(c.tag);
}

TEST(TagRules, CaseDoesNotCount) {
    // Both strings are written as escapes so that the result does not depend on the encoding in
    // which the source is read.
    struct Case {
        std::u16string a, b;
        bool same;
    } cases[] = {
        {u"Backup", u"bACKUP", true},
        {u"\u00C9T\u00C9", u"\u00E9t\u00E9", true},    // Latin-1
        {u"\u0141\u00D3D\u0179", u"\u0142\u00F3d\u017A", true},  // Extended-A, both parities
        {u"\u03A3\u039F\u03A6", u"\u03C3\u03BF\u03C6", true},  // Greek
        {u"\u0416\u0401", u"\u0436\u0451", true},      // Cyrillic
        {u"a", u"b", false},
        {u"\u00D7", u"\u00F7", false},                 // the signs are no letters
        {u"x", u"x ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameTag(c.a, c.b), c.same) << Narrow(c.a);
        // The keys are tested in one direction only: equal tags must meet at the same mailbox key.
        // For unlike tags the loop demands nothing, and the single pair after it shows that keys
        // do differ.
        if (c.same) EXPECT_EQ(MailboxKey(c.a), MailboxKey(c.b)) << "tags that compare alike share a key";
    }
    EXPECT_NE(MailboxKey(u"one"), MailboxKey(u"two"));
}

// --- the letters -----------------------------------------------------------------------

TagLetter Letter(LetterKind kind, std::u16string tag = u"backup") {
    // Whatever is not set here keeps the defaults of TagLetter, and callers fill in the fields
    // that their kind of letter needs.
    TagLetter l;
    l.kind = kind;
    l.tag = std::move(tag);
    return l;
}

TEST(TagLetters, EveryKindReadsBackAsWritten) {
    TagLetter update = Letter(LetterKind::Update);
    // The body gets text although kUpdateBody is not in the set, and the icon is negative, so the
    // encoding has to cope with a sign as well as with units outside ASCII.
    update.fields = kUpdateHeader | kUpdateProgress | kUpdateIcon;
    update.header = u"Step 3 of 5";
    update.body = u"\u00E9t\u00E9";
    update.icon = -2;
    update.progress = 60;
    TagLetter watch = Letter(LetterKind::Watch);
    watch.watcher = -123456;
    // An outcome is written with an empty tag, so the empty tag has to be encodable too.
    TagLetter outcome = Letter(LetterKind::Outcome, u"");
    outcome.result = u"BUTTON2";
    const TagLetter letters[] = {Letter(LetterKind::Query), Letter(LetterKind::Window), Letter(LetterKind::Yield),
                                 update, Letter(LetterKind::Close), watch, outcome};
    for (const TagLetter& l : letters) {
        const std::vector<uint8_t> bytes = EncodeLetter(l);
        // EncodeLetter reports a letter it refuses as an empty vector, so this must hold before
        // the bytes are decoded.
        ASSERT_FALSE(bytes.empty());
        const std::optional<TagLetter> back = DecodeLetter(bytes.data(), bytes.size());
        ASSERT_TRUE(back) << "kind " << int(l.kind);
        EXPECT_EQ(*back, l);
        // Every shorter piece is refused, and so is one byte more.
        for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeLetter(bytes.data(), n)) << n;
        std::vector<uint8_t> longer = bytes;
        // A single zero byte at the end is enough for a refusal: the decoder must use up the exact
        // length and not just find a valid letter at the front.
        longer.push_back(0);
        EXPECT_FALSE(DecodeLetter(longer.data(), longer.size()));
    }
}

TEST(TagLetters, MalformedLettersAreRefused) {
    TagLetter update = Letter(LetterKind::Update);
    update.fields = kUpdateBody;
    update.body = u"body";
    const std::vector<uint8_t> good = EncodeLetter(update);
    // Copies the good letter and changes one byte, so each refusal below can be put down to that
    // byte alone.
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // Where the fields lie: version 0, kind 4, size 8, the tag's count 12,
    // its six units from 16, the field set at 28, the icon at 32.
    struct Case {
        // Multi-byte fields are little-endian. Writing 0x40 at 13, the second byte of the tag's
        // count, turns 6 into 0x4006 = 16390 units, far more than the letter holds. Writing 1 at
        // 34, the third byte of the icon, adds 65536 and so leaves the 16-bit range.
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another version", patched(0, 2)},
        {"version 0", patched(0, 0)},
        {"unknown kind", patched(4, 8)},
        {"kind 0", patched(4, 0)},
        {"size says more", patched(8, uint8_t(good.size() + 2))},
        {"size says less", patched(8, uint8_t(good.size() - 2))},
        {"tag longer than the letter", patched(13, 0x40)},
        {"tag with a control character", patched(16, '\n')},
        {"unknown field", patched(28, 0x20)},
        {"icon beyond 16 bits", patched(34, 0x01)},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodeLetter(c.bytes.data(), c.bytes.size())) << c.name;

    // The sender's side of the same limits: a letter that breaks a rule is never produced, so the
    // caller has to check for an empty result before sending.
    TagLetter tooLong = Letter(LetterKind::Query, std::u16string(65, u'x'));
    EXPECT_TRUE(EncodeLetter(tooLong).empty()) << "a tag of 65 characters is no letter";
    TagLetter bigBody = update;
    // One unit more than the longest text allowed, which tests the limit itself.
    bigBody.body.assign(kMaxLetterText + 1, u'b');
    EXPECT_TRUE(EncodeLetter(bigBody).empty());
    std::vector<uint8_t> huge(kMaxLetterBytes + 1, 0);
    EXPECT_FALSE(DecodeLetter(huge.data(), huge.size()));
    EXPECT_FALSE(DecodeLetter(nullptr, 0));
}

// --- replacing in the simulated column ----------------------------------------------

class Heard final : public NotificationListener {
public:
    void OnShown() override { events.push_back("Shown"); }
    void OnButtonClicked(int32_t) override { events.push_back("Button"); }
    void OnClosed(const std::u16string& result) override { events.push_back("Closed(" + Narrow(result) + ")"); }
    // The callbacks in the order they came, as text, so that a test can compare the whole history
    // at once and notice an extra or missing event.
    std::vector<std::string> events;
};

class TagTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Thread& a = world.AddThread();
    sim::Thread& b = world.AddThread();  // another process
    sim::Thread& c = world.AddThread();  // a third
    // Filled by Make and keyed by the notification's address. Events looks up with at(), which
    // throws for a notification that Make did not create.
    std::map<const Notification*, std::shared_ptr<Heard>> heard;

    std::shared_ptr<Notification> Make(sim::Thread& t, const std::u16string& tag, const std::u16string& header,
                                       int32_t seconds = 30) {
        // Built directly, outside Thread::Run, with the state of the same thread t that supplies
        // the desktop and toolkit. The default of 30 seconds is longer than the few seconds the
        // tests advance the world, so the display time does not run out in the middle of one.
        auto n = Notification::Create(t.Desktop(), t.Toolkit(), StateOf(t));
        n->SetHeader(header);
        n->SetDisplayTimeSeconds(seconds);
        n->SetTag(tag);
        heard[n.get()] = std::make_shared<Heard>();
        n->SetListener(heard[n.get()]);
        return n;
    }
    void Show(sim::Thread& t, const std::shared_ptr<Notification>& n) {
        // Starts as an error, so a Show that never ran cannot pass for success. The ASSERTs leave
        // only this helper, and a test that calls it carries on afterwards.
        Notification::ShowError error = Notification::ShowError::OutOfMemory;
        ASSERT_TRUE(t.Run([&] { error = n->Show(); }));
        ASSERT_EQ(error, Notification::ShowError::None);
    }
    std::vector<std::string>& Events(const std::shared_ptr<Notification>& n) { return heard.at(n.get())->events; }
    sim::SimPopupWindow* Newest(sim::Thread& t) {
        auto popups = t.Popups();
        // The last entry is taken as the newest. Call this right after the Show in question, and
        // check for null, which stands for a thread without popups.
        return popups.empty() ? nullptr : popups.back();
    }
    int WindowsTitled(const std::u16string& title) {
        int n = 0;
        // Goes through the whole z-order, hidden windows included, so a second holder of a title
        // is noticed even before it is shown.
        for (WindowHandle h : world.ZOrder())
            if (world.Window(h)->title == title) ++n;
        return n;
    }
    // The popups of the column, oldest first, by their headers.
    std::vector<std::string> Column() {
        std::vector<std::pair<std::u16string, std::string>> tagged;
        for (auto* p : world.Popups()) {
            auto w = world.Window(p->HandleValue());
            // Popups still without an identity tag are left out, because they have no place in the
            // column yet.
            if (w && CarriesTag(w->title)) tagged.push_back({w->title, Narrow(p->ControlOf(Control::Header).text)});
        }
        // The title comes first in the pair and its time stamp sorts as text, so this order is
        // oldest first.
        std::sort(tagged.begin(), tagged.end());
        std::vector<std::string> headers;
        for (auto& t : tagged) headers.push_back(t.second);
        return headers;
    }
};

TEST_F(TagTest, AnotherProcessTakesTheSlotAndAgeWithoutSlidingIn) {
    ASSERT_TRUE(a.Run([&] { StateOf(a)->request.DisplayTimeSeconds = 0; }));
    ASSERT_TRUE(a.Run([&] { ShowPopup(a.Desktop(), a.Toolkit(), StateOf(a), nullptr); }));  // lowest
    auto first = Make(a, u"Backup", u"Step 1");
    Show(a, first);
    world.Advance(1000);
    auto* old = Newest(a);
    ASSERT_TRUE(c.Run([&] { ShowPopup(c.Desktop(), c.Toolkit(), StateOf(c), nullptr); }));  // above it
    world.Advance(1500);
    // Title and rectangle are copied now because the takeover destroys this window, after which
    // the world can no longer be asked for them.
    const std::u16string oldTitle = world.Window(old->HandleValue())->title;
    const PixelRect oldRect = world.Window(old->HandleValue())->rect;
    ASSERT_TRUE(IsIdentityTag(oldTitle));

    // The tag differs from the first one only in case. The longer header makes for a face of
    // another height, which is why the checks compare the bottom and right edges and not the whole
    // rectangle.
    auto second = Make(b, u"bACKUP", u"Step 2 with a longer header that takes two lines of the face");
    Show(b, second);
    auto* taker = Newest(b);
    ASSERT_NE(taker, nullptr);
    // From its first show on, every event of the world: one window with the
    // title at most, and the new popup only ever in its slot.
    std::vector<int32_t> bottoms;
    int mostWithTitle = 0;
    // The predicate always returns false, so it never ends the run. It serves as an observer on
    // the way through the 1500 ms and catches states that would be gone at the end.
    world.RunUntil(
        [&] {
            mostWithTitle = std::max(mostWithTitle, WindowsTitled(oldTitle));
            if (auto w = world.Window(taker->HandleValue()); w && w->visible) bottoms.push_back(w->rect.bottom);
            return false;
        },
        1500);
    EXPECT_EQ(mostWithTitle, 1) << "never two windows with the identity tag, visible or hidden";
    EXPECT_EQ(world.Window(taker->HandleValue())->title, oldTitle) << "it takes the replaced one's age";
    // Without this the loop below would pass with nothing to compare if the new popup had never
    // been visible.
    ASSERT_FALSE(bottoms.empty());
    for (int32_t bottom : bottoms) EXPECT_EQ(bottom, oldRect.bottom) << "no slide-in: it stands in the slot";
    EXPECT_EQ(world.Window(taker->HandleValue())->rect.right, oldRect.right);
    EXPECT_TRUE(old->Destroyed());
    EXPECT_EQ(first->Result(), u"REPLACED");
    EXPECT_EQ(Events(first), (std::vector<std::string>{"Shown", "Closed(REPLACED)"}));
    EXPECT_EQ(Events(second), (std::vector<std::string>{"Shown"}));
    // The two popups shown through ShowPopup have no header and read as empty strings, so the list
    // shows the taker between them.
    EXPECT_EQ(Column(), (std::vector<std::string>{"", "Step 2 with a longer header that takes two lines of the face", ""}))
        << "it stands where the replaced one stood, between the two others";
    EXPECT_TRUE(world.Errors().empty());
}

TEST_F(TagTest, AQueuedOneEndsReplacedWithoutShowing) {
    std::vector<std::shared_ptr<Notification>> full;
    for (int i = 0; i < 4; ++i) {
        // The fillers have an empty tag, which must not make them replace one another: all four
        // have to stand to fill the column. The vector keeps them alive.
        full.push_back(Make(c, u"", u"filler"));
        Show(c, full.back());
    }
    world.Advance(1500);
    auto queued = Make(a, u"job", u"waits");
    // This makes a full column lead to Queued instead of a shown popup. The taker below does not
    // set it.
    queued->SetWaitForRoom(true);
    Show(a, queued);
    ASSERT_EQ(queued->State(), NotificationState::Queued);
    auto taker = Make(b, u"JOB", u"takes over");
    Show(b, taker);
    world.Advance(500);
    EXPECT_EQ(queued->Result(), u"REPLACED");
    // The history has no Shown entry: a queued notification is closed straight away and still
    // reports its end to the listener.
    EXPECT_EQ(Events(queued), (std::vector<std::string>{"Closed(REPLACED)"}));
    EXPECT_TRUE(a.Popups().empty()) << "the queued one never showed";
    EXPECT_EQ(taker->State(), NotificationState::Shown);
}

TEST_F(TagTest, TwoProcessesShowingOneTagAtOnceLeaveOneStanding) {
    auto one = Make(a, u"same", u"one");
    auto two = Make(b, u"same", u"two");
    Notification::ShowError e1 = Notification::ShowError::OutOfMemory, e2 = e1;
    // Posted, not run, so neither call has finished when the other is issued. The lambdas write to
    // e1 and e2 by reference, and those mean nothing until the world has advanced.
    a.Post([&] { e1 = one->Show(); });
    b.Post([&] { e2 = two->Show(); });
    world.Advance(3000);
    EXPECT_EQ(e1, Notification::ShowError::None);
    EXPECT_EQ(e2, Notification::ShowError::None);
    const int standing = (one->State() == NotificationState::Shown) + (two->State() == NotificationState::Shown);
    EXPECT_EQ(standing, 1);
    // Which of the two wins is left open. The winner has no result yet, so the joined text is
    // "REPLACED" in either case, and two losers would give it twice.
    EXPECT_EQ(one->Result() + two->Result(), u"REPLACED");
    EXPECT_EQ(Column().size(), 1u);
}

TEST_F(TagTest, OnOneThreadTheNewerTakesThePlaceToo) {
    auto first = Make(a, u"mail", u"One new message");
    Show(a, first);
    world.Advance(1000);
    const std::u16string title = world.Window(Newest(a)->HandleValue())->title;
    auto second = Make(a, u"Mail", u"Two new messages");
    Show(a, second);
    world.Advance(500);
    EXPECT_EQ(first->Result(), u"REPLACED");
    EXPECT_EQ(second->State(), NotificationState::Shown);
    // Stops here if there is not exactly one popup, since the next line indexes the first.
    ASSERT_EQ(a.Popups().size(), 1u);
    EXPECT_EQ(world.Window(a.Popups()[0]->HandleValue())->title, title);
}

// A host that has stopped pumping cannot hand over its place: after the
// letter's bounded wait the new one shows on its own, and nothing hangs.
TEST_F(TagTest, AHungHolderCostsTheBoundedWaitOnly) {
    auto stuck = Make(a, u"job", u"Stuck");
    Show(a, stuck);
    world.Advance(1000);
    // From here on the first host answers no letter, while its popup and mailbox still exist for
    // others to find.
    a.SetHung(true);
    auto next = Make(b, u"job", u"Next");
    const uint64_t before = world.Now();
    Show(b, next);
    // Simulated time, not real time. The 500 ms on top leave room for the showing itself.
    EXPECT_LE(world.Now() - before, uint64_t(kLetterWaitMs) + 500) << "one bounded wait, no more";
    EXPECT_EQ(next->State(), NotificationState::Shown);
    EXPECT_EQ(stuck->State(), NotificationState::Shown) << "the hung host keeps its popup";
    // The first host pumps again before the errors are read, so trouble caused by its late
    // handling would still be seen.
    a.SetHung(false);
    world.Advance(500);
    EXPECT_TRUE(world.Errors().empty());
}

TEST_F(TagTest, AnotherProcessUpdatesAndClosesByTag) {
    auto n = Make(a, u"progress", u"Copying");
    n->SetProgress(0);
    Show(a, n);
    world.Advance(1000);
    auto* popup = Newest(a);

    auto send = [&](const TagLetter& letter) {
        // Stays -1 if no owner is found, which tells "nobody holds this tag" apart from any
        // answer. With several owners the last reply would be returned.
        int32_t reply = -1;
        for (const TagOwner& owner : FindTagOwners(b.Desktop(), letter.tag))
            EXPECT_TRUE(b.Run([&] { SendTagLetter(b.Desktop(), owner.mailbox, letter, reply); }));
        return reply;
    };
    // Upper case on purpose: both the search for owners and the receiving host have to match the
    // tag without regard to case.
    TagLetter update = Letter(LetterKind::Update, u"PROGRESS");
    update.fields = kUpdateHeader | kUpdateBody | kUpdateProgress;
    update.header = u"Copying 3 of 5";
    update.body = u"report.txt";
    update.progress = 60;
    const size_t changesBefore = popup->AccessibleChanges().size();
    EXPECT_EQ(send(update), kReplyDone);
    EXPECT_EQ(n->Settings().Header, u"Copying 3 of 5") << "the host's object reads the new value back";
    EXPECT_EQ(n->Settings().Progress, 60);
    EXPECT_EQ(popup->ControlOf(Control::Header).text, u"Copying 3 of 5");
    EXPECT_EQ(popup->ControlOf(Control::Progress).value, 60);
    EXPECT_GT(popup->AccessibleChanges().size(), changesBefore) << "screen readers hear of it as of a local put";

    // Malformed letters, straight to the mailbox, change nothing.
    std::vector<uint8_t> bytes = EncodeLetter(update);
    const WindowHandle mailbox = FindTagOwners(b.Desktop(), u"progress").at(0).mailbox;
    for (size_t cut : {size_t(0), size_t(7), bytes.size() - 1}) {
        // The header says "never" so that a letter applied even in part would show in the header
        // check after the loop. A cut at 7 ends inside the kind field, before the size can be
        // read.
        update.header = u"never";
        std::vector<uint8_t> wrong = EncodeLetter(update);
        wrong.resize(cut);
        int32_t reply = -1;
        ASSERT_TRUE(b.Run([&] { b.Desktop().SendLetter(mailbox, wrong, 2000, reply); }));
        EXPECT_EQ(reply, kReplyNotMine);
    }
    EXPECT_EQ(n->Settings().Header, u"Copying 3 of 5");

    EXPECT_EQ(send(Letter(LetterKind::Close, u"other")), -1) << "no notification holds another tag";
    // The reply comes only after the close has been carried out, so the window, the result, the
    // last event and the vanished owner can be checked without advancing the world.
    EXPECT_EQ(send(Letter(LetterKind::Close, u"progress")), kReplyDone);
    EXPECT_TRUE(popup->Destroyed()) << "the window is gone once the close is answered";
    EXPECT_EQ(n->Result(), u"CLOSED");
    EXPECT_EQ(Events(n).back(), "Closed(CLOSED)");
    EXPECT_TRUE(FindTagOwners(b.Desktop(), u"progress").empty());
}

TEST_F(TagTest, AWatcherHearsTheOutcome) {
    // Two seconds of display time, which the 4000 ms below exceed, so the notification closes by
    // itself and has an outcome to report.
    auto n = Make(a, u"ask", u"Question", 2);
    Show(a, n);
    std::vector<std::u16string> outcomes;
    // Declared outside the lambda because the mailbox must stay open until the outcome arrives,
    // long after the Run call that opened it has ended.
    std::unique_ptr<Mailbox> own;
    ASSERT_TRUE(b.Run([&] {
        own = b.Toolkit().OpenMailbox(u"watcher", [&](const uint8_t* data, size_t size) {
            // Letters that do not decode or are of another kind are ignored, so the list holds
            // outcomes only.
            if (auto l = DecodeLetter(data, size); l && l->kind == LetterKind::Outcome) outcomes.push_back(l->result);
            return kReplyDone;
        });
    }));
    TagLetter watch = Letter(LetterKind::Watch, u"ASK");
    watch.watcher = own->Handle();
    int32_t reply = 0;
    ASSERT_TRUE(b.Run([&] { SendTagLetter(b.Desktop(), FindTagOwners(b.Desktop(), u"ask").at(0).mailbox, watch, reply); }));
    EXPECT_EQ(reply, kReplyDone);
    world.Advance(4000);
    EXPECT_EQ(outcomes, (std::vector<std::u16string>{u"AUTOCLOSE"}));
    // The one mailbox left is the watcher's own, still held by the variable above.
    EXPECT_EQ(world.MailboxCount(), 1u) << "the closed notification's mailbox is gone";
}

}  // namespace
}  // namespace nubelo
