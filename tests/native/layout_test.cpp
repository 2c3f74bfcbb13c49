// The popup's layout: the rectangles for a window size, with and without the
// icon column, and the resize handler writing them to the window.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "popup/layout.h"

namespace nubelo {
namespace {

// Checks how the popup's rectangles follow from a window size, first through ComputeLayout, which
// works on plain values, then through LayoutPopup, which reads a window and writes the results
// back to it. A table of cases feeds the first test, and the later ones start from the design
// geometry. For LayoutPopup a fake window stores the rectangles it is given, counts the writes,
// and can shrink the panel or refuse the border. The expected numbers form a chain: the panel
// comes from the window size, the header, body and close image from the panel, and the OK image
// from the window again.
struct LayoutCase {
    const char* name;
    double width, height;
    // When true, the texts start at left 30 instead of 840 and widen: beside a 5100 wide panel the
    // header grows from 3855 to 4785 and the body from 3970 to 5025.
    bool noIcon;
    TwipsRect border, panel, header, body;
    // The panel's width less 330: a 5160 wide window has a 5100 wide panel, which gives 4770. The
    // image's top and size are the same in every case, so the test spells them out.
    double exitLeft;
    // Half the window's width less the image's 675, and the window's height less 465 and 50: 5160
    // by 1230 gives 2580 - 675 = 1905 and 1230 - 515 = 715.
    double okLeft, okTop;
};

// Expected rectangles as left, top, width, height.
const LayoutCase kLayoutCases[] = {
    {"design size with icon", 5160, 1230, false,
     {20, 20, 5145, 1215}, {30, 30, 5100, 1170}, {840, 30, 3855, 360}, {840, 480, 3970, 555},
     4770, 1905, 715},
    {"design size without icon column", 5160, 1230, true,
     {20, 20, 5145, 1215}, {30, 30, 5100, 1170}, {30, 30, 4785, 360}, {30, 480, 5025, 555},
     4770, 1905, 715},
    {"6000 x 2000 with icon", 6000, 2000, false,
     {20, 20, 5985, 1985}, {30, 30, 5940, 1940}, {840, 30, 4695, 360}, {840, 480, 4810, 1325},
     5610, 2325, 1485},
    {"6000 x 2000 without icon column", 6000, 2000, true,
     {20, 20, 5985, 1985}, {30, 30, 5940, 1940}, {30, 30, 5625, 360}, {30, 480, 5865, 1325},
     5610, 2325, 1485},
};

TEST(Layout, ComputeLayout_GivesTheDesignedRectanglesAtEachSize) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        const PopupGeometry g = ComputeLayout(c.width, c.height, DesignGeometry(), c.noIcon);
        EXPECT_EQ(g.border, c.border) << "the frame";
        EXPECT_EQ(g.panel, c.panel) << "the panel";
        EXPECT_EQ(g.header, c.header) << "the header";
        EXPECT_EQ(g.body, c.body) << "the body";
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(g.exit, (TwipsRect{c.exitLeft, 30, 240, 240})) << "the close image";
        EXPECT_EQ(g.ok, (TwipsRect{c.okLeft, c.okTop, 675, 465})) << "the OK image";
    }
}

TEST(Layout, ComputeLayout_OkImageHangsTenTwipsBelowThePanelAtEverySize) {
    // Half of 5175 is 2587.5, which a double holds exactly, so the exact comparisons below work
    // for odd widths too.
    const double sizes[][2] = {{5160, 1230}, {6000, 2000}, {5175, 1245}, {9000, 4000}, {20000, 1230}};
    for (const auto& size : sizes) {
        for (const bool noIcon : {false, true}) {
            const PopupGeometry g = ComputeLayout(size[0], size[1], DesignGeometry(), noIcon);
            // Both sides come to the window's height less 50: at height 1230 they are 715 + 465
            // and 1170 + 10, both 1180.
            EXPECT_EQ(g.ok.top + g.ok.height, g.panel.height + 10)
                << "at " << size[0] << " x " << size[1] << " the OK image ends 10 twips under the panel";
            EXPECT_EQ(g.ok.left + g.ok.width, size[0] / 2)
                << "its right edge lies at half the window's width";
        }
    }
}

TEST(Layout, ComputeLayout_KeepsTheFieldsItDoesNotOwn) {
    PopupGeometry current = DesignGeometry();
    current.header.top = 77;
    current.body.top = 88;
    current.exit = {1, 99, 300, 310};
    // A size other than the design's 675 by 465 shows that the position is worked out from the
    // size passed in.
    current.ok = {5, 6, 700, 500};
    const PopupGeometry g = ComputeLayout(6000, 2000, current, false);
    EXPECT_EQ(g.header.top, 77);
    EXPECT_EQ(g.body.top, 88);
    // The offset from the panel's width stays 330 although this image is 300 wide: 5940 - 330 =
    // 5610.
    EXPECT_EQ(g.exit, (TwipsRect{5610, 99, 300, 310})) << "only the close image's left moves";
    EXPECT_EQ(g.ok, (TwipsRect{3000 - 700, 2000 - 500 - 50, 700, 500}))
        << "the OK image keeps its size and moves by it";
}

TEST(Layout, ComputeLayout_TinyWindowSkipsOnlyTheStepsThatCannotApply) {
    // 40 x 40: the panel and body sizes would be negative and keep their
    // current values; every other step still runs.
    const PopupGeometry g = ComputeLayout(40, 40, DesignGeometry(), false);
    EXPECT_EQ(g.border, (TwipsRect{20, 20, 25, 25}));
    // 40 - 60 would give -20, so the size passed in stays, and the header, body and close image
    // are measured from it.
    EXPECT_EQ(g.panel, (TwipsRect{30, 30, 5085, 1155})) << "the panel keeps its size";
    EXPECT_EQ(g.header, (TwipsRect{840, 30, 5085 - 1245, 360})) << "the header follows the kept panel";
    // The body is worked out from the kept panel as well, which gives 3955 by 540.
    EXPECT_EQ(g.body, (TwipsRect{840, 480, 5085 - 1130, 1155 - 615}));
    EXPECT_EQ(g.exit.left, 5085 - 330);
    // Negative positions are let through, here -655 and -475.
    EXPECT_EQ(g.ok, (TwipsRect{20 - 675, 40 - 465 - 50, 675, 465}));
}

// A window that keeps its control rectangles and can round the panel like a
// toolkit that works in whole pixels.
class LayoutWindow : public PopupWindow {
public:
    double width = 5160, height = 1230;
    double panelGrid = 0;  // when set, the panel's size snaps down to this grid
    std::map<Control, TwipsRect> rects;
    std::map<Control, bool> visible;
    // Counts stored rectangles; changes of visibility are not included.
    int writes = 0;
    bool failBorderWrite = false;

    LayoutWindow() {
        for (Control c : {Control::Border, Control::Panel, Control::Ok, Control::Icon, Control::Header,
                          Control::Exit, Control::Body}) {
            rects[c] = DesignRect(c);
        }
    }
    WindowHandle Handle() override { return 1; }
    void SetTitle(const std::u16string&) override {}
    void SetBackColor(uint32_t) override {}
    double Left() override { return 0; }
    double Top() override { return 0; }
    double Width() override { return width; }
    double Height() override { return height; }
    // The setters do nothing, so the window's size stays what the test put in width and height.
    void SetLeft(double) override {}
    void SetTop(double) override {}
    void SetWidth(double) override {}
    void SetHeight(double) override {}
    void Show() override {}
    void BringToTop() override {}
    void MakeTopmost() override {}
    void MakeLayered(uint8_t) override {}
    void SetTimer(TimerId, uint64_t, bool) override {}
    void Close() override {}
    // Throws for a control the constructor did not seed, such as Control::Form.
    TwipsRect ControlRect(Control c) override { return rects.at(c); }
    void SetControlRect(Control c, const TwipsRect& r) override {
        // Throws before the count and the store, so the border keeps its earlier rectangle.
        if (c == Control::Border && failBorderWrite) throw std::runtime_error("frame is gone");
        ++writes;
        TwipsRect kept = r;
        if (c == Control::Panel && panelGrid > 0) {
            // The cast drops the fraction: 5940 / 7 is about 848.57, so the width kept is 848 * 7
            // = 5936.
            kept.width = panelGrid * static_cast<long>(r.width / panelGrid);
            kept.height = panelGrid * static_cast<long>(r.height / panelGrid);
        }
        rects[c] = kept;
    }
    void SetControlVisible(Control c, bool v) override { visible[c] = v; }
    void SetLabelText(Control, const std::u16string&) override {}
    void SetLabelColor(Control, uint32_t) override {}
    void SetFillColor(Control, uint32_t) override {}
    void SetPicture(Control, PictureRef) override {}
    PictureRef StockPicture(const std::string&) override { return nullptr; }
    void SetAccessibleContent(const AccessibleContent&) override {}
    void Announce(const std::u16string&) override {}
    void NotifyAccessibleChange(AccessibleChange) override {}
    void SetProgressValue(int32_t) override {}
    PictureRef ControlPicture(Control) override { return nullptr; }
    bool PointerOver() override { return false; }
};

TEST(Layout, LayoutPopup_WritesTheLayoutAndReadsTheIconValueEachRun) {
    LayoutWindow window;
    window.width = 6000;
    window.height = 2000;
    LayoutPopup(window, 3);
    EXPECT_EQ(window.rects[Control::Header], (TwipsRect{840, 30, 4695, 360}));
    EXPECT_EQ(window.rects[Control::Body], (TwipsRect{840, 480, 4810, 1325}));
    EXPECT_EQ(window.rects[Control::Ok], (TwipsRect{2325, 1485, 675, 465}));
    EXPECT_EQ(window.rects[Control::Exit].left, 5610);
    EXPECT_EQ(window.rects[Control::Icon], DesignRect(Control::Icon)) << "the icon is never moved";
    EXPECT_TRUE(window.visible[Control::Icon]);

    LayoutPopup(window, kNoIconColumn);
    EXPECT_EQ(window.rects[Control::Header], (TwipsRect{30, 30, 5625, 360}));
    EXPECT_EQ(window.rects[Control::Body], (TwipsRect{30, 480, 5865, 1325}));
    // The first run stored true here, so this passes only if the second run writes false; a
    // missing entry would read as false too.
    EXPECT_FALSE(window.visible[Control::Icon]) << "without an icon column the texts cover it";

    // Taken after the second run, when the window already holds the rectangles for these inputs,
    // so the third must find nothing to write.
    const int writesBefore = window.writes;
    LayoutPopup(window, kNoIconColumn);
    EXPECT_EQ(window.writes, writesBefore) << "a second run with the same inputs changes nothing";
}

TEST(Layout, LayoutPopup_InnerControlsFollowThePanelAsTheToolkitSizedIt) {
    LayoutWindow window;
    window.panelGrid = 7;  // a scale whose pixels do not divide the panel's size
    window.width = 6000;
    window.height = 2000;
    LayoutPopup(window, 1);
    // The rectangle as the window kept it, not as LayoutPopup asked for it.
    const TwipsRect panel = window.rects[Control::Panel];
    ASSERT_EQ(panel.width, 5936);
    ASSERT_EQ(panel.height, 1939);
    // 5936 - 1245 = 4691; working from the requested width of 5940 would give 4695 and fail here.
    EXPECT_EQ(window.rects[Control::Header].width, panel.width - 1245);
    EXPECT_EQ(window.rects[Control::Body].height, panel.height - 615);
    EXPECT_EQ(window.rects[Control::Exit].left, panel.width - 330);
    EXPECT_EQ(window.rects[Control::Ok].top, 2000 - 465 - 50) << "the OK image goes by the window";
}

TEST(Layout, LayoutPopup_AFailingWriteSkipsOnlyThatStep) {
    LayoutWindow window;
    window.failBorderWrite = true;
    window.width = 6000;
    window.height = 2000;
    EXPECT_NO_THROW(LayoutPopup(window, 1));
    // The exception must be caught inside LayoutPopup, and the border stays at 5145 by 1215 while
    // the panel and OK image still get their new places.
    EXPECT_EQ(window.rects[Control::Border], DesignRect(Control::Border));
    EXPECT_EQ(window.rects[Control::Panel], (TwipsRect{30, 30, 5940, 1940}));
    EXPECT_EQ(window.rects[Control::Ok], (TwipsRect{2325, 1485, 675, 465}));
}

// These starting rectangles differ from what ComputeLayout gives at the design size: the panel
// starts at 5085 by 1155, not 5100 by 1170, and the OK image at 2880, 600, not 1905, 715.
TEST(Layout, DesignRect_StartsEveryControlAtItsDesignPlace) {
    const std::pair<Control, TwipsRect> expected[] = {
        {Control::Form, {0, 0, 5160, 1230}},     {Control::Border, {20, 20, 5145, 1215}},
        {Control::Panel, {30, 30, 5085, 1155}},  {Control::Icon, {30, 120, 240, 240}},
        {Control::Header, {840, 30, 3855, 360}}, {Control::Exit, {4770, 30, 240, 240}},
        {Control::Body, {840, 480, 3945, 555}},  {Control::Ok, {2880, 600, 675, 465}},
    };
    for (const auto& [control, rect] : expected) {
        EXPECT_EQ(DesignRect(control), rect) << "control " << static_cast<int>(control);
    }
}

}  // namespace
}  // namespace nubelo
