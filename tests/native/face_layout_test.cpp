// A notification's face fitted to its content: the line breaking, and the
// bands as a pure function of the content, the fonts and the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text_lines.h"
#include "platform/sim/popup_window.h"
#include "popup/face_layout.h"
#include "popup/layout.h"

namespace nubelo {
namespace {

using sim::FixedTextMeasure;

std::u16string Shown(std::u16string_view text, const BrokenText& broken) {
    std::u16string all;
    for (const TextLine& l : broken.lines) all += LineText(text, l) + u'|';
    return all;
}

// One unit a character, ten units a line.
const FixedTextMeasure kUnit(1, 10, 1);

TEST(TextLines, BreakAtWordsThenBetweenCharactersAndMarkWhatIsLeft) {
    struct Case {
        const char* name;
        std::u16string text;
        double width;
        size_t maxLines;
        std::u16string shown;  // the lines, each ended by "|"
        bool cut;
    } cases[] = {
        {"fits", u"Tom & Jerry", 20, 3, u"Tom & Jerry|", false},
        {"at words", u"one two three four", 9, 5, u"one two|three|four|", false},
        {"a word longer than the line", u"abcdefghij xy", 4, 5, u"abcd|efgh|ij|xy|", false},
        {"line ends kept", u"a\r\nb\n\nc", 9, 5, u"a|b||c|", false},
        {"cut: the last line ends in an ellipsis", u"one two three four", 9, 2, u"one two|three\u2026|", true},
        {"cut inside a word", u"abcdefghijkl", 4, 2, u"abcd|efg\u2026|", true},
        {"only spaces left is no cut", u"one   ", 3, 1, u"one|", false},
        {"only ampersands", u"&&&&&&", 4, 2, u"&&&&|&&|", false},
        // A surrogate pair and a letter with its mark are one character each:
        // the break never falls inside them.
        {"surrogate pairs stay whole", u"\U0001F600\U0001F600\U0001F600", 2, 5,
         u"\U0001F600\U0001F600|\U0001F600|", false},
        {"marks stay with their letter", u"e\u0301e\u0301e\u0301", 2, 5, u"e\u0301e\u0301|e\u0301|", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrokenText broken = BreakLines(c.text, c.width, c.maxLines, kUnit);
        EXPECT_EQ(Shown(c.text, broken), c.shown);
        EXPECT_EQ(broken.cut, c.cut);
    }
}

TEST(TextLines, HugeAndMarkOnlyTextsTakeBoundedLines) {
    // 1 MiB of text: only the lines that can show are made.
    const std::u16string huge(1 << 20, u'x');
    const BrokenText lines = BreakLines(huge, 300, 10, kUnit);
    EXPECT_EQ(lines.lines.size(), 10u);
    EXPECT_TRUE(lines.cut);
    // Combining marks alone have no width: a line still holds a bounded run.
    const std::u16string marks(100000, u'\u0301');
    const BrokenText m = BreakLines(marks, 300, 10, kUnit);
    ASSERT_FALSE(m.lines.empty());
    for (const TextLine& l : m.lines) EXPECT_LE(l.end - l.begin, kMaxLineUnits);
    EXPECT_TRUE(m.cut);
}

TEST(TextLines, TheFirstStronglyDirectedCharacterGivesTheReadingOrder) {
    struct Case {
        std::u16string text;
        bool rightToLeft;
    } cases[] = {
        {u"", false},
        {u"Hello", false},
        {u"שלום", true},                 // Hebrew
        {u"مرحبا", true},           // Arabic
        {u"12: שלום", true},             // digits and punctuation take no side
        {u"Re: שלום", false},            // the first letter is Latin
        {u"你好 שלום", false},   // CJK reads left to right
        {u"!!! ...", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StartsRightToLeft(c.text), c.rightToLeft) << c.text.size() << " units";
}

// --- the face ---------------------------------------------------------------------------

struct Screen {
    int dpi;
    double unit;  // twips per pixel
    FixedTextMeasure header, body;
    double workWidth, workHeight;  // 1920 x 1040 pixels, in twips
};

Screen ScreenAt(int dpi) {
    const double unit = 1440.0 / dpi;
    const double scale = dpi / 96.0;
    return {dpi,
            unit,
            FixedTextMeasure(std::round(7 * scale), std::round(14 * scale), unit),
            FixedTextMeasure(std::round(6 * scale), std::round(14 * scale), unit),
            1920 * unit,
            1040 * unit};
}

std::u16string Repeated(std::u16string_view piece, int times) {
    std::u16string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

struct Content {
    const char* name;
    std::u16string header, body;
    std::vector<std::u16string> captions;
    bool progress;
    bool noIcon = false;
};

const std::vector<Content>& Contents() {
    static const std::vector<Content> contents = {
        {"short", u"Backup finished", u"All files were copied.", {}, false},
        {"OK", u"Restart now?", u"Updates are installed.", {u"OK"}, false},
        {"long", Repeated(u"A long header ", 12), Repeated(u"A long body that wraps. ", 20), {u"OK"}, false},
        {"very long", std::u16string(1 << 20, u'w'), Repeated(u"word ", 200000), {}, true},
        {"unbreakable word", u"H", std::u16string(400, u'x'), {}, false},
        {"bar", u"Copying files", u"12 of 60 files copied.", {u"OK"}, true},
        {"buttons", u"Updates", u"Ready",
         {u"Install the update now", u"Remind me tomorrow", u"Never ask again"}, true},
        {"huge captions", u"Updates", u"Ready",
         {std::u16string(10000, u'c'), std::u16string(10000, u'd'), std::u16string(10000, u'e')}, false},
        {"right-to-left", u"\u05E2\u05D3\u05DB\u05D5\u05DF \u05DE\u05D5\u05DB\u05DF",
         Repeated(u"\u05D4\u05E7\u05D1\u05E6\u05D9\u05DD \u05D4\u05D5\u05E2\u05EA\u05E7\u05D5 ", 8), {u"OK"}, true},
        {"no icon column", u"Header", Repeated(u"Body text ", 30), {u"Later"}, true, true},
    };
    return contents;
}

FaceLayout Layout(const Content& c, const Screen& s, double width = 5160, double height = 1230) {
    FaceRequest r;
    r.width = width;
    r.height = height;
    r.workWidth = s.workWidth;
    r.workHeight = s.workHeight;
    r.noIconColumn = c.noIcon;
    r.header = c.header;
    r.body = c.body;
    for (const std::u16string& caption : c.captions) r.captions.push_back(caption);
    r.progress = c.progress;
    return LayoutFace(r, {&s.header, &s.body});
}

bool Intersect(const TwipsRect& a, const TwipsRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}
bool Inside(const TwipsRect& r, double width, double height) {
    return r.left >= 0 && r.top >= 0 && r.left + r.width <= width && r.top + r.height <= height;
}

TEST(FaceLayout, NoBandOverlapsAnotherEachLiesInsideAndTheWindowInsideTheWorkArea) {
    for (int dpi : {96, 120, 144, 192}) {
        const Screen s = ScreenAt(dpi);
        for (const Content& c : Contents()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const FaceLayout f = Layout(c, s);
            const double pw = f.width - 60, ph = f.height - 60;
            struct Band {
                const char* name;
                TwipsRect rect;
            };
            std::vector<Band> bands = {{"header", f.header}, {"body", f.body},
                                       {"close image", {pw - 330, 30, 240, 240}}};
            if (!c.noIcon) bands.push_back({"icon", {30, 120, 240, 240}});
            if (c.progress) bands.push_back({"bar", f.progress});
            for (size_t i = 0; i < c.captions.size(); ++i) bands.push_back({"button", f.buttons[i]});
            for (size_t i = 0; i < bands.size(); ++i) {
                EXPECT_TRUE(Inside(bands[i].rect, pw, ph)) << bands[i].name << " lies inside the panel";
                EXPECT_GT(bands[i].rect.height, 0) << bands[i].name << " has a strip of its own";
                for (size_t j = i + 1; j < bands.size(); ++j)
                    EXPECT_FALSE(Intersect(bands[i].rect, bands[j].rect))
                        << bands[i].name << " and " << bands[j].name << " overlap";
            }
            EXPECT_LE(f.width, s.workWidth) << "the window lies within the work area";
            EXPECT_LE(f.height, std::max(1230.0, s.workHeight / 4)) << "it grows to a quarter of the work area";
            // Whole lines only: the lines it shows fit the band's height.
            EXPECT_LE(double(f.bodyLines) * s.body.LineHeight(), f.body.height);
            EXPECT_LE(double(f.headerLines) * s.header.LineHeight(), f.header.height);
            if (!c.body.empty()) EXPECT_GE(f.bodyLines, 1u) << "the body shows at least a line";
        }
    }
}

TEST(FaceLayout, ContentThatFitsKeepsTheSizeAndThePlainBands) {
    // Lines of 12 pixels, so that the minimum's bands hold one body line with
    // a bar and a row: the plain layout's and the extras' rectangles.
    const FixedTextMeasure header(7, 12, 15), body(6, 12, 15);
    FaceRequest r;
    r.width = 5160;
    r.height = 1230;
    r.workWidth = 28800;
    r.workHeight = 15600;
    r.header = u"Backup";
    r.body = u"Done.";
    const FaceLayout plain = LayoutFace(r, {&header, &body});
    const PopupGeometry g = ComputeLayout(5160, 1230, DesignGeometry(), false);
    EXPECT_EQ(plain.width, 5160);
    EXPECT_EQ(plain.height, 1230);
    EXPECT_EQ(plain.header, g.header);
    EXPECT_EQ(plain.body, g.body);

    r.captions = {u"Pause", u"Cancel"};
    r.progress = true;
    const FaceLayout extras = LayoutFace(r, {&header, &body});
    const ExtrasGeometry e = LayoutExtras(5100, 1170, 2, true, g.body);
    EXPECT_EQ(extras.height, 1230);
    EXPECT_EQ(extras.body, e.body);
    EXPECT_EQ(extras.buttons[0], e.buttons[0]);
    EXPECT_EQ(extras.buttons[1], e.buttons[1]);
    EXPECT_EQ(extras.progress.top, e.progress.top);
    EXPECT_EQ(extras.progress.left + extras.progress.width, extras.buttons[1].left + extras.buttons[1].width)
        << "the bar ends where the row does";
}

TEST(FaceLayout, TheWindowGrowsForItsContentWithinItsLimits) {
    const Screen s = ScreenAt(96);
    const Content& longOne = Contents()[2];
    const FaceLayout grown = Layout(longOne, s);
    EXPECT_EQ(grown.headerLines, 2u);
    EXPECT_EQ(grown.bodyLines, 10u) << "ten lines of the body at most";
    EXPECT_GT(grown.height, 1230);
    // A host's height beyond what the content needs is kept as it is.
    EXPECT_EQ(Layout(longOne, s, 5160, 9000).height, 9000);
    // Three long captions widen the window until they fit.
    const FaceLayout buttons = Layout(Contents()[6], s);
    EXPECT_GT(buttons.width, 5160);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GE(buttons.buttons[i].width,
                  s.body.Width(Contents()[6].captions[i]) + 2 * kCaptionPadding)
            << "caption " << i << " shows whole";
    // Captions of 10,000 characters: each button as wide as a button may be,
    // the window as wide as that row, within the work area.
    const FaceLayout huge = Layout(Contents()[7], s);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(huge.buttons[i].width, kButtonMaxWidth);
    EXPECT_EQ(huge.width, 3 * kButtonMaxWidth + 2 * kButtonGap + 60 + 2 * kButtonsFromRight);
    // On a narrow screen the row narrows to the work area's width.
    Screen narrow = ScreenAt(96);
    narrow.workWidth = 6000;
    const FaceLayout cut = Layout(Contents()[7], narrow);
    EXPECT_EQ(cut.width, 6000);
    EXPECT_LE(cut.buttons[0].left, cut.buttons[1].left);
    EXPECT_GE(cut.buttons[0].left, kButtonsFromRight) << "the row stays inside the popup";
}

}  // namespace
}  // namespace nubelo
