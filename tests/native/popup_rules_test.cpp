// The popup's rules as numbers and texts: the identity tag, the transparency
// alpha, the click rules and the slide-in step.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <string>
#include <vector>

#include "popup/close_reason.h"
#include "core/ascii_text.h"
#include "popup/identity_tag.h"
#include "popup/slide_in.h"
#include "popup/transparency.h"

namespace nubelo {
namespace {

// The clock fields and the seconds since midnight are passed separately and nothing here checks
// that they agree, so a new case must keep them consistent: 13:05:09 is 13*3600 + 5*60 + 9 =
// 47109. Brace initialisation refuses to narrow, so the double arrives in full and the rounding to
// single precision happens inside IdentityTag.
LocalTime At(int y, int mo, int d, int h, int mi, int s, double sinceMidnight) {
    return {y, mo, d, h, mi, s, sinceMidnight};
}

// Date and time come from the clock fields, the five decimals from the seconds since midnight.
// Near 47109 single precision moves in steps of 1/256, so .123 becomes 31/256 = .12109375 and is
// written as 12109.
TEST(IdentityTag, WritesDateTimeAndFiveDecimalsOfOneReading) {
    struct Case {
        LocalTime now;
        const char16_t* tag;
    } cases[] = {
        {At(2031, 11, 5, 13, 5, 9, 47109.25), u"Quorvanta Popup 2031-11-05 13:05:09.25000"},
        {At(2031, 1, 2, 0, 0, 5, 5.5), u"Quorvanta Popup 2031-01-02 00:00:05.50000"},
        // Single precision: 47109.123 is stored as 47109.12109375.
        {At(2031, 11, 5, 13, 5, 9, 47109.123), u"Quorvanta Popup 2031-11-05 13:05:09.12109"},
        {At(2031, 12, 31, 23, 59, 59, 86399.5), u"Quorvanta Popup 2031-12-31 23:59:59.50000"},
    };
    for (const auto& c : cases) {
        const std::u16string tag = IdentityTag(c.now);
        EXPECT_EQ(tag, c.tag);
        // The length is fixed because each field is zero-padded: 16 characters of prefix, 10 of
        // date, a space, 8 of time, a point and 5 decimals make 41. The offsets used further down
        // depend on this layout.
        EXPECT_EQ(tag.size(), kIdentityTagLength);
    }
}

// The digits the tag and the registry keys are written with, as "%0*lld" and
// "%lx" would write them.
TEST(IntegerText, WritesZeroPaddedDecimalsAndHexAsPrintfWould) {
    // Width is a minimum and counts the minus sign: -5 at width 4 gives "-005", while 123456 at
    // width 2 keeps all its digits. Zero still yields one digit.
    const struct {
        long long value;
        int width, base;
        const char* text;
    } cases[] = {
        {2031, 4, 10, "2031"}, {5, 2, 10, "05"},        {0, 5, 10, "00000"},     {99999, 5, 10, "99999"},
        {123456, 2, 10, "123456"}, {-5, 4, 10, "-005"}, {-12345, 3, 10, "-12345"}, {0, 1, 10, "0"},
        {0x409, 1, 16, "409"},   {0xffffffffLL, 1, 16, "ffffffff"}, {7, 1, 10, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntegerText(c.value, c.width, c.base), c.text) << c.value;
}

// A fraction that rounds up to the next second would put this popup's tag
// before those of popups made earlier in the same second.
TEST(IdentityTag, FractionNeverCarriesIntoTheNextSecond) {
    // The carry can arise in two places: 47109.999 already becomes 47110 in single precision,
    // whereas 59.999996 stays below 60 there and reaches 60.00000 only when rounded to five
    // decimals. Both must end as 99999.
    struct Case {
        LocalTime now;
        const char16_t* fraction;
    } cases[] = {
        {At(2031, 11, 5, 0, 0, 59, 59.999996), u"99999"},      // rounds to 60.00000
        {At(2031, 11, 5, 13, 5, 9, 47109.999), u"99999"},      // single precision gives 47110
        {At(2031, 11, 5, 13, 5, 9, 47109.99), u"98828"},       // 47109.98828125: no carry
        {At(2031, 11, 5, 13, 5, 10, 47110.0), u"00000"},
    };
    for (const auto& c : cases) {
        const std::u16string tag = IdentityTag(c.now);
        // Offset 36 is the first decimal, just after the point; the seconds occupy offsets 33 and
        // 34.
        EXPECT_EQ(tag.substr(36), c.fraction) << "at " << c.now.secondsSinceMidnight;
        const std::u16string second = {char16_t(u'0' + c.now.second / 10), char16_t(u'0' + c.now.second % 10)};
        EXPECT_EQ(tag.substr(33, 2), second) << "the second stays the reading's";
    }
    EXPECT_LT(IdentityTag(At(2031, 11, 5, 13, 5, 9, 47109.999)),
              IdentityTag(At(2031, 11, 5, 13, 5, 10, 47110.0)))
        << "text order stays creation order across the change of second";
}

// Levels 10, 30, 50, 70 and 90 fall exactly on a half, so they tell half-to-even from half-up: 10
// gives 25.5 and goes up to 26, 30 gives 76.5 and goes down to 76.
const std::pair<int16_t, int> kAlphaTable[] = {{1, 3},   {2, 5},   {10, 26},  {25, 64},  {30, 76},  {50, 128},
                                                {70, 178}, {75, 191}, {90, 230}, {99, 252}, {100, 255}};

TEST(Transparency, AlphaIsTheNearestIntegerOfTheOpacityWithHalvesToEven) {
    for (auto [level, alpha] : kAlphaTable) {
        auto got = AlphaForLevel(level);
        // Stops the test here if there is no value, since the next line dereferences the optional.
        ASSERT_TRUE(got) << "level " << level;
        EXPECT_EQ(*got, alpha) << "level " << level;
    }
    EXPECT_FALSE(AlphaForLevel(0)) << "0 leaves the window unlayered";
}

TEST(Transparency, AlphaTableHoldsInEveryRoundingModeAHostMaySet) {
    const int saved = std::fegetround();
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        std::vector<int> got;
        // A missing alpha is stored as -1, which matches no expected value, and keeps level n at
        // index n - 1.
        for (int level = 1; level <= 100; ++level) got.push_back(AlphaForLevel(int16_t(level)).value_or(-1));
        // The rounding mode is state of the whole thread, so it is put back before any expectation
        // runs; otherwise the checks and later tests would run under the altered mode.
        std::fesetround(saved);
        for (auto [level, alpha] : kAlphaTable) EXPECT_EQ(got[level - 1], alpha) << "level " << level << ", mode " << mode;
        // Every level, against the exact quotient rounded half to even.
        for (int level = 1; level <= 100; ++level) {
            // Integer arithmetic keeps the expected value independent of the rounding mode. Level
            // 10 gives 2550, so q = 25 and r = 50; q is odd and becomes 26. Level 30 gives q = 76
            // and r = 50; q is even and stays.
            const int q = level * 255 / 100, r = level * 255 % 100;
            const int exact = r > 50 || (r == 50 && q % 2 == 1) ? q + 1 : q;
            EXPECT_EQ(got[level - 1], exact) << "level " << level << ", mode " << mode;
        }
    }
}

// The extremes of int16_t are included so that clamping has to hold over the whole range of the
// type. The low end yields no alpha at all, not an alpha of 0.
TEST(Transparency, LevelsOutsideThePercentRangeActAsTheirNearestEnd) {
    for (int16_t level : {int16_t(101), int16_t(200), int16_t(SHRT_MAX)}) {
        auto got = AlphaForLevel(level);
        ASSERT_TRUE(got) << "level " << level;
        EXPECT_EQ(*got, 255) << "level " << level << " acts as 100";
    }
    for (int16_t level : {int16_t(-1), int16_t(-50), int16_t(SHRT_MIN)})
        EXPECT_FALSE(AlphaForLevel(level)) << "level " << level << " acts as 0";
}

// Ok and Exit close with or without timing and keep their own reasons; the other controls close
// only a timed popup, and share CLICK.
TEST(CloseReason, ClicksCloseByTheirRule) {
    struct Case {
        Control control;
        bool timed;
        bool closes;
        const char16_t* reason;
    } cases[] = {
        {Control::Ok, false, true, u"OKCLICK"},     {Control::Ok, true, true, u"OKCLICK"},
        {Control::Exit, false, true, u"EXIT"},      {Control::Exit, true, true, u"EXIT"},
        {Control::Header, true, true, u"CLICK"},    {Control::Body, true, true, u"CLICK"},
        {Control::Icon, true, true, u"CLICK"},      {Control::Panel, true, true, u"CLICK"},
        {Control::Form, true, true, u"CLICK"},      {Control::Header, false, false, u""},
        {Control::Body, false, false, u""},         {Control::Form, false, false, u""},
    };
    for (const auto& c : cases) {
        const ClickRule rule = RuleForClick(c.control, c.timed);
        EXPECT_EQ(rule.closes, c.closes) << "control " << int(c.control) << " timed " << c.timed;
        // The reason is compared only for a click that closes; for the others its content is left
        // open.
        if (c.closes) {
            EXPECT_EQ(rule.reason, c.reason) << "control " << int(c.control);
        }
    }
}

// Taken together, an empty preset ends as AUTOCLOSE unless something sets a reason first, while a
// preset of OKCLICK survives the close handler.
TEST(CloseReason, PresetsAndTheCloseHandlerFillOnlyAnEmptyReason) {
    EXPECT_EQ(CreationPreset(true), u"");
    EXPECT_EQ(CreationPreset(false), u"OKCLICK");
    for (const char16_t* before : {u"", u"OKCLICK", u"EXIT", u"CLICK", u"AUTOCLOSE"}) {
        std::u16string reason = before;
        FillReasonAtClose(reason);
        EXPECT_EQ(reason, std::u16string(before).empty() ? u"AUTOCLOSE" : before);
    }
}

// Top shrinks towards the target by 100 a step. From 14470 a step lands exactly on 14370 and is
// taken; from 14469 it would land on 14369, so it is refused although the window is still 99
// short. A refused step therefore doesn't mean arrival.
TEST(SlideIn, StepsOnlyWhenTheStepDoesNotOvershootAndArrivesAtOrPastTheTarget) {
    struct Case {
        double top;
        int32_t target;
        bool steps;
    } cases[] = {
        {15600, 14370, true}, {14470, 14370, true},  // exactly 100 below: steps and arrives
        {14469, 14370, false}, {14370, 14370, false}, {14000, 14370, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SlideTakesStep(c.top, c.target), c.steps) << "top " << c.top;
    EXPECT_TRUE(SlideArrived(14370, 14370));
    // Top is fractional while the target is whole, so arrival has to be "at or below" rather than
    // equality: 14369.5 counts, 14370.5 does not.
    EXPECT_TRUE(SlideArrived(14369.5, 14370));
    EXPECT_FALSE(SlideArrived(14370.5, 14370));
}

}  // namespace
}  // namespace nubelo
