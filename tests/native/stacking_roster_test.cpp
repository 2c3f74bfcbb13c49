// The roster: which windows carry the tag, the order of the entries (oldest
// first, equal titles by handle text), the two counts and the sort itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "stacking/column_lists.h"
#include "stacking/quick_sort.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

using Strings = std::vector<std::u16string>;

// One call and the array it must leave behind. The sort works in place, so expected lists the
// whole array, including elements beyond the bound that must keep their positions.
struct SortCase {
    const char* name;
    Strings values;
    // The last index to sort, inclusive: with 2.0 the values e, d, c, b, a become c, d, e, b, a,
    // since only indexes 0 to 2 take part. It is a double so that a case can pass 1e12, which no
    // 32-bit index can hold.
    std::optional<double> upperBound;
    bool descending;
    Strings expected;
};

// A bound past the last index is not cut back to it: b, a with bound 5.0 stays b, a, whereas
// sorting up to the real end would give a, b.
const SortCase kSortCases[] = {
    {"ascending, whole array", {u"d", u"a", u"c", u"b", u"e"}, std::nullopt, false,
     {u"a", u"b", u"c", u"d", u"e"}},
    {"descending, whole array", {u"d", u"a", u"c", u"b", u"e"}, std::nullopt, true,
     {u"e", u"d", u"c", u"b", u"a"}},
    {"duplicates", {u"b", u"a", u"b", u"a", u"b"}, std::nullopt, false, {u"a", u"a", u"b", u"b", u"b"}},
    {"an upper bound below the array's sorts only up to it", {u"e", u"d", u"c", u"b", u"a"}, 2.0, false,
     {u"c", u"d", u"e", u"b", u"a"}},
    {"descending up to a bound", {u"a", u"b", u"c", u"z", u"y"}, 2.0, true, {u"c", u"b", u"a", u"z", u"y"}},
    {"an upper bound beyond the array changes nothing", {u"b", u"a"}, 5.0, false, {u"b", u"a"}},
    {"an upper bound that is no 32-bit integer changes nothing", {u"b", u"a"}, 1e12, false, {u"b", u"a"}},
    {"one element", {u"x"}, std::nullopt, false, {u"x"}},
    {"empty", {}, std::nullopt, false, {}},
    {"empty with a bound", {}, 3.0, false, {}},
    {"16-bit code units, case counts, a prefix sorts first",
     {u"\u00e9", u"b", u"B", u"ab", u"a", u"\uff21"}, std::nullopt, false,
     {u"B", u"a", u"ab", u"b", u"\u00e9", u"\uff21"}},
};

TEST(QuickSortVariants, SortsByTheTableOfCases) {
    for (const SortCase& c : kSortCases) {
        SCOPED_TRACE(c.name);
        Strings values = c.values;
        QuickSortVariants(values, c.upperBound, c.descending);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(QuickSortVariants, SortsLargeAndAdversarialArraysWithoutOverflowingItsStacks) {
    // Sorted, reversed and all-equal inputs are the classic worst cases for a
    // last-element pivot; the larger part waiting keeps the stack shallow.
    const int n = 600;
    std::vector<Strings> inputs(4);
    for (int i = 0; i < n; ++i) {
        // Starting at 100000 gives every number six digits, so text order equals numeric order;
        // counting from 0 would put "10" before "9", and inputs[0] would not be sorted.
        const std::string s = std::to_string(100000 + i);
        const std::u16string u(s.begin(), s.end());
        inputs[0].push_back(u);
        inputs[1].insert(inputs[1].begin(), u);
        inputs[2].push_back(u"same");
        // 7919 leaves 15 modulo 26, so the leading letter jumps a, p, e, t and so on, which
        // scrambles the input; the number after it keeps the strings distinct.
        inputs[3].push_back(std::u16string(1, static_cast<char16_t>(u'a' + (i * 7919) % 26)) + u);
    }
    for (Strings& values : inputs) {
        // std::sort orders these strings by code unit, ascending, which is what the call with
        // default arguments must match.
        Strings expected = values;
        std::sort(expected.begin(), expected.end());
        QuickSortVariants(values);
        EXPECT_EQ(values, expected);
    }
}

// The trailing space is the sixteenth character: "Quorvanta Popup" has fifteen and fails, while
// the bare prefix with its space passes, so a tagged title need not hold a time stamp.
TEST(Roster, CarriesTag_MatchesTheExactSixteenCharacterPrefix) {
    const struct {
        std::u16string title;
        bool tagged;
    } cases[] = {
        {u"Quorvanta Popup 2031-11-05 13:05:09.25000", true},
        {u"Quorvanta Popup ", true},
        {u"Quorvanta Popup", false},
        {u"quorvanta Popup 2031-11-05 13:05:09.25000", false},
        {u"QUORVANTA POPUP 2031", false},
        {u" Quorvanta Popup 2031", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CarriesTag(c.title), c.tagged) << "title \"" << std::string(c.title.begin(), c.title.end())
                                                 << "\"";
    }
}

// Sixteen characters of prefix and twenty-five of stamp make forty-one. Only the shape counts: a
// month and day of 00 pass, while U+0663, a digit outside ASCII, fails in a digit's place.
TEST(Roster, IsIdentityTag_TakesOnlyTheWholeFortyOneCharacterFormat) {
    const struct {
        std::u16string title;
        bool whole;
    } cases[] = {
        {u"Quorvanta Popup 2031-11-05 13:05:09.25000", true},
        {u"Quorvanta Popup 0000-00-00 00:00:00.00000", true},
        {u"Quorvanta Popup notes", false},
        {u"Quorvanta Popup ", false},
        {u"Quorvanta Popup 2031-11-05 13:05:09.250001", false},
        {u"Quorvanta Popup 2031-11-05 13:05:09.2500", false},
        {u"Quorvanta Popup 2031/11/05 13:05:09.25000", false},
        {u"Quorvanta Popup 2031-11-05T13:05:09.25000", false},
        {u"Quorvanta Popup 2031-11-05 13:05:09,25000", false},
        {u"Quorvanta Popup 2031-11-05 13:05:09.2500x", false},
        {u"Quorvanta Popup 2031-11-05 13:05:09.2500\u0663", false},
        {u"quorvanta Popup 2031-11-05 13:05:09.25000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIdentityTag(c.title), c.whole)
            << "title \"" << std::string(c.title.begin(), c.title.end()) << "\"";
    }
}

// Runs one complete listing, adding the windows in the given order, which stands for the order of
// the walk. It stops short of BuildRoster, so a test can look at the state before a roster exists.
ColumnLists Listing(const std::vector<std::pair<std::u16string, WindowHandle>>& windows) {
    ColumnLists lists;
    lists.BeginListing();
    for (const auto& [title, handle] : windows) lists.Add({title, u"cls", HandleText(handle), u"1"});
    lists.EndListing();
    return lists;
}

// LastRosterIndex is an inclusive bound, hence <=; for an empty roster it is -1 and the loop
// yields no rows.
std::vector<std::u16string> Rows(const ColumnLists& lists) {
    std::vector<std::u16string> rows;
    for (int64_t i = 0; i <= lists.LastRosterIndex(); ++i) rows.emplace_back(lists.RosterRow(i));
    return rows;
}

TEST(Roster, BuildRoster_OrdersOldestFirstAndEqualTitlesByHandleText) {
    const std::u16string older = u"Quorvanta Popup 2031-11-05 13:05:09.25000";
    const std::u16string newer = u"Quorvanta Popup 2031-11-05 13:05:10.00000";
    // Met by the walk newest first, with two popups sharing a title.
    ColumnLists lists = Listing({{newer, 7}, {older, 99}, {older, 100}, {u"Quorvanta Popup ", -5}});
    EXPECT_EQ(lists.LastRosterIndex(), -1) << "no roster before it is built";
    lists.BuildRoster();
    ASSERT_EQ(lists.LastRosterIndex(), 3);

    std::vector<std::optional<WindowHandle>> handles;
    for (const auto& entry : Rows(lists)) handles.push_back(RosterHandle(entry));
    // Equal titles leave the decision to the handle text, where '1' sorts before '9'. The bare
    // prefix comes first because the NUL that ends its title is lower than the digit with which
    // the others go on.
    EXPECT_EQ(handles, (std::vector<std::optional<WindowHandle>>{-5, 100, 99, 7}))
        << "a bare prefix sorts first, then by time stamp; handle text 100 comes before 99";
    EXPECT_EQ(lists.RosterRow(1), older + u'\0' + u"100") << "an entry is title, NUL, handle text";
}

TEST(ColumnLists, NeverReportsAnIndexPastWhatIsListed) {
    ColumnLists lists = Listing({{u"Quorvanta Popup a", 1}, {u"Quorvanta Popup b", 2}, {u"Quorvanta Popup c", 3}});
    lists.BuildRoster();
    ASSERT_EQ(lists.LastListedIndex(), 2);
    ASSERT_EQ(lists.LastRosterIndex(), 2);

    // A new listing, not yet ended: the bounds of the old one must not reach
    // past what the new one holds so far.
    lists.BeginListing();
    EXPECT_EQ(lists.LastListedIndex(), -1) << "nothing listed yet";
    EXPECT_EQ(lists.LastRosterIndex(), -1) << "the old roster went with the old listing";
    lists.Add({u"Quorvanta Popup d", u"cls", u"4", u"1"});
    EXPECT_EQ(lists.LastListedIndex(), 0) << "one record so far";
    lists.BuildRoster();
    EXPECT_EQ(Rows(lists), std::vector<std::u16string>{u"Quorvanta Popup d" + std::u16string(1, u'\0') + u"4"})
        << "a roster built mid-listing holds only what is listed";
    lists.EndListing();
    EXPECT_EQ(lists.LastListedIndex(), 0);

    lists.BeginListing();
    lists.EndListing();
    EXPECT_EQ(lists.LastListedIndex(), -1) << "an empty listing counts -1";
    lists.BuildRoster();
    EXPECT_EQ(lists.LastRosterIndex(), -1);
}

TEST(ColumnLists, AdoptedListingCountsAsListedAndLeavesNoRoster) {
    ColumnLists source = Listing({{u"Quorvanta Popup a", 1}, {u"Quorvanta Popup b", 2}});
    ColumnLists lists = Listing({{u"Quorvanta Popup x", 9}});
    lists.BuildRoster();
    lists.Adopt(source.Copy(5));
    // The adopted records replace x rather than follow it: two records end at index 1, where
    // appending would have given 2.
    EXPECT_EQ(lists.LastListedIndex(), 1);
    EXPECT_EQ(lists.LastRosterIndex(), -1) << "the roster of the thread's own listing is gone";
    lists.Add({u"Quorvanta Popup c", u"cls", u"3", u"1"});
    lists.EndListing();
    EXPECT_EQ(lists.LastListedIndex(), 2) << "a record after the adopted ones follows them";
}

// The handles run from 40000 down to 1 under one title, so the handle text alone sets the order.
// Index 39999 lies past 32767, the largest signed 16-bit value.
TEST(Roster, CountsBeyondSixteenBits) {
    std::vector<std::pair<std::u16string, WindowHandle>> many;
    for (int i = 0; i < 40000; ++i) many.push_back({u"Quorvanta Popup x", 40000 - i});
    ColumnLists lists = Listing(many);
    lists.BuildRoster();
    EXPECT_EQ(lists.LastListedIndex(), 39999);
    ASSERT_EQ(lists.LastRosterIndex(), 39999);
    const std::vector<std::u16string> rows = Rows(lists);
    // This is text order, in which handle 10000 comes before handle 2.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

TEST(Roster, HandleTextRoundTripsEverySign) {
    for (const WindowHandle h : {0, 1, 65552, -1, INT32_MAX, INT32_MIN}) {
        const std::u16string entry = u"Quorvanta Popup x" + std::u16string(1, u'\0') + HandleText(h);
        // RosterHandle gives an optional, so handle 0 comes back as a value, distinct from the
        // empty result for an entry without a NUL.
        EXPECT_EQ(RosterHandle(entry), h);
    }
    EXPECT_EQ(HandleText(-42), u"-42");
    EXPECT_EQ(RosterHandle(u"no separator"), std::nullopt);
}

}  // namespace
}  // namespace nubelo
