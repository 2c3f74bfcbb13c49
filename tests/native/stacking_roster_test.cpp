// The roster: which windows carry the tag, the order of the entries (oldest
// first, equal titles by handle text), the two counts and the sort itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "stacking/quick_sort.h"
#include "stacking/roster.h"

namespace nubelo {
namespace {

using Strings = std::vector<std::u16string>;

struct SortCase {
    const char* name;
    Strings values;
    std::optional<double> upperBound;
    bool descending;
    Strings expected;
};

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
        const std::string s = std::to_string(100000 + i);
        const std::u16string u(s.begin(), s.end());
        inputs[0].push_back(u);
        inputs[1].insert(inputs[1].begin(), u);
        inputs[2].push_back(u"same");
        inputs[3].push_back(std::u16string(1, static_cast<char16_t>(u'a' + (i * 7919) % 26)) + u);
    }
    for (Strings& values : inputs) {
        Strings expected = values;
        std::sort(expected.begin(), expected.end());
        QuickSortVariants(values);
        EXPECT_EQ(values, expected);
    }
}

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

ThreadState StateWithListing(const std::vector<std::pair<std::u16string, WindowHandle>>& windows) {
    ThreadState state;
    for (const auto& [title, handle] : windows) {
        state.strWindow.push_back({title, u"cls", HandleText(handle), u"1"});
    }
    RefreshUpperBound(state, "strWindow");
    return state;
}

TEST(Roster, BuildSortedRoster_OrdersOldestFirstAndEqualTitlesByHandleText) {
    const std::u16string older = u"Quorvanta Popup 2031-11-05 13:05:09.25000";
    const std::u16string newer = u"Quorvanta Popup 2031-11-05 13:05:10.00000";
    // Met by the walk newest first, with two popups sharing a title.
    ThreadState state = StateWithListing({{newer, 7}, {older, 99}, {older, 100}, {u"Quorvanta Popup ", -5}});
    BuildSortedRoster(state);
    EXPECT_EQ(state.RosterCount, -1) << "building leaves RosterCount alone";
    RefreshUpperBound(state, "strArray");
    ASSERT_EQ(state.RosterCount, 3);

    std::vector<std::optional<WindowHandle>> handles;
    for (const auto& entry : state.strArray) handles.push_back(RosterHandle(entry));
    EXPECT_EQ(handles, (std::vector<std::optional<WindowHandle>>{-5, 100, 99, 7}))
        << "a bare prefix sorts first, then by time stamp; handle text 100 comes before 99";
    EXPECT_EQ(state.strArray[1], older + u'\0' + u"100") << "an entry is title, NUL, handle text";
}

TEST(Roster, RefreshUpperBound_FollowsOnlyTheNamedList) {
    ThreadState state = StateWithListing({{u"Quorvanta Popup a", 1}, {u"Quorvanta Popup b", 2}});
    EXPECT_EQ(state.WindowCount, 1);
    BuildSortedRoster(state);
    for (const char* other : {"strwindow", "STRARRAY", "", "strArray "}) {
        RefreshUpperBound(state, other);
        EXPECT_EQ(state.RosterCount, -1) << "\"" << other << "\" names neither list";
        EXPECT_EQ(state.WindowCount, 1) << "\"" << other << "\" names neither list";
    }
    RefreshUpperBound(state, "strArray");
    EXPECT_EQ(state.RosterCount, 1);

    state.strWindow.clear();
    RefreshUpperBound(state, "strWindow");
    EXPECT_EQ(state.WindowCount, -1) << "an empty list counts -1";
    BuildSortedRoster(state);
    RefreshUpperBound(state, "strArray");
    EXPECT_TRUE(state.strArray.empty());
    EXPECT_EQ(state.RosterCount, -1);
}

TEST(Roster, CountsBeyondSixteenBits) {
    std::vector<std::pair<std::u16string, WindowHandle>> many;
    for (int i = 0; i < 40000; ++i) many.push_back({u"Quorvanta Popup x", 40000 - i});
    ThreadState state = StateWithListing(many);
    BuildSortedRoster(state);
    RefreshUpperBound(state, "strArray");
    EXPECT_EQ(state.WindowCount, 39999);
    ASSERT_EQ(state.RosterCount, 39999);
    EXPECT_TRUE(std::is_sorted(state.strArray.begin(), state.strArray.end()));
}

TEST(Roster, HandleTextRoundTripsEverySign) {
    for (const WindowHandle h : {0, 1, 65552, -1, INT32_MAX, INT32_MIN}) {
        const std::u16string entry = u"Quorvanta Popup x" + std::u16string(1, u'\0') + HandleText(h);
        EXPECT_EQ(RosterHandle(entry), h);
    }
    EXPECT_EQ(HandleText(-42), u"-42");
    EXPECT_EQ(RosterHandle(u"no separator"), std::nullopt);
}

}  // namespace
}  // namespace nubelo
