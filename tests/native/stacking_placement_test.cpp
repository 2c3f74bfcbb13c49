// Where a new popup starts and stops, and what it does to the popups that are
// already shown: raise them, or ask the oldest to close and make room.
#include <gtest/gtest.h>

#include <vector>

#include "stacking_support.h"

namespace nubelo {
namespace {

using testing::Column;
using testing::OwnPopup;

constexpr int32_t kWorkWidth = 28800;   // 1920 pixels at 15 twips per pixel
constexpr int32_t kWorkHeight = 15600;  // 1040 pixels

struct PlacementCase {
    const char* name;
    std::vector<int> others;  // heights in pixels, oldest first
    double height;            // the new popup's Height, twips
    int32_t targetTop;
    int closed;               // how many of the oldest are asked to close
};

const PlacementCase kPlacementCases[] = {
    {"no other popup", {}, 1230, kWorkHeight - 1230, 0},
    {"one 82-pixel popup", {82}, 1230, kWorkHeight - 2 * 1230, 0},
    {"three of mixed heights", {82, 100, 60}, 1230, kWorkHeight - (1230 + 1500 + 900) - 1230, 0},
    {"four: the oldest closes", {82, 82, 82, 82}, 1230, kWorkHeight - 4 * 1230, 1},
    {"six: the three oldest close", {82, 82, 82, 82, 82, 82}, 1230, kWorkHeight - 6 * 1230, 3},
    {"four of mixed heights, slots of the new popup's own height", {60, 100, 82, 120}, 2400,
     kWorkHeight - 4 * 2400, 1},
};

TEST(Placement, PlaceNewPopup_StartsOneOwnHeightBelowItsSlotOnTheRightEdge) {
    for (const PlacementCase& pc : kPlacementCases) {
        SCOPED_TRACE(pc.name);
        Column c;
        const std::vector<WindowHandle> others = c.AddPeerPopups(pc.others);
        OwnPopup p = c.NewPopup(pc.height);
        p.stacking->ListOtherPopups();
        p.stacking->PlaceNewPopup();

        EXPECT_EQ(p.stacking->TargetTop(), pc.targetTop);
        EXPECT_EQ(p.stacking->StartTop(), pc.targetTop + pc.height);
        EXPECT_EQ(p.window->Top(), pc.targetTop + pc.height) << "the popup starts below its slot";
        EXPECT_EQ(p.window->Left(), kWorkWidth - 5160) << "its right edge lies on the work area's width";
        EXPECT_EQ(p.stacking->WorkWidth(), kWorkWidth);
        EXPECT_EQ(p.stacking->WorkHeight(), kWorkHeight);

        const bool makesRoom = others.size() >= 4;
        EXPECT_EQ(p.window->TimerOf(TimerId::MoveDown).enabled, makesRoom);
        if (makesRoom) {
            EXPECT_EQ(p.window->TimerOf(TimerId::MoveDown).periodMs, 25u);
        }
        EXPECT_EQ(c.own.Counters().raises, makesRoom ? 0u : others.size())
            << "one to three others are raised, more are not";

        c.world.Advance(0);  // the peer handles what was posted to it
        for (size_t k = 0; k < others.size(); ++k) {
            EXPECT_EQ(c.Alive(others[k]), int(k) >= pc.closed) << "other popup " << k << ", oldest first";
            if (!makesRoom) {
                EXPECT_TRUE(c.world.Window(others[k])->topmost) << "raised";
            }
        }
        EXPECT_EQ(c.own.Counters().movesChanged + c.own.Counters().movesUnchanged, 0u) << "nobody is moved";
    }
}

TEST(Placement, PositionsCountFromTheWorkAreaSizeAlone) {
    // A task bar on the left and one at the top: the column stands left of and
    // above the work area's corner by its origin, as in every other process.
    Column c;
    c.world.SetWorkArea({62, 40, 1920, 1080});
    OwnPopup p = c.NewPopup();
    p.stacking->ListOtherPopups();
    p.stacking->PlaceNewPopup();
    int32_t left = 0, top = 0, width = 0, height = 0;
    p.stacking->GetWorkArea(left, top, width, height);
    EXPECT_EQ(left, 930);
    EXPECT_EQ(top, 600);
    EXPECT_EQ(width, 27870);
    EXPECT_EQ(height, 15600);
    EXPECT_EQ(p.window->Left(), 27870 - 5160);
    EXPECT_EQ(p.stacking->TargetTop(), 15600 - 1230);
}

TEST(Placement, VerticalLengthsUseTheHorizontalFactor) {
    Column c;
    c.world.SetTwipsPerPixel(12, 20);  // 120 pixels per inch across, 72 down
    c.AddPeerPopups({82});
    OwnPopup p = c.NewPopup(1440);
    p.stacking->ListOtherPopups();
    p.stacking->PlaceNewPopup();
    EXPECT_EQ(p.stacking->WorkHeight(), 1040 * 12);
    EXPECT_EQ(p.stacking->TargetTop(), 1040 * 12 - 82 * 12 - 1440);
}

TEST(Placement, OtherPopupThatVanishedAfterTheListingTakesNoRoom) {
    Column c;
    const std::vector<WindowHandle> others = c.AddPeerPopups({82, 100});
    OwnPopup p = c.NewPopup();
    p.stacking->ListOtherPopups();
    c.world.DestroyWindow(others[0]);
    p.stacking->PlaceNewPopup();
    EXPECT_EQ(p.stacking->TargetTop(), kWorkHeight - 1500 - 1230);
}

// --- the make-room step ---------------------------------------------------

struct MakeRoomCase {
    const char* name;
    std::vector<int> tops;  // of the four others, oldest first (82 pixels high)
    bool closeSecond;       // roster entry 1 has gone before the tick
    bool moves;
};

const MakeRoomCase kMakeRoomCases[] = {
    {"stacked from the bottom: entries 1 to 3 step down", {958, 876, 794, 712}, false, true},
    {"entry 1 already in the bottom slot", {958, 958, 876, 794}, false, false},
    {"entry 1 below the bottom slot", {958, 970, 876, 794}, false, false},
    {"entry 1 has closed", {958, 876, 794, 712}, true, false},
};

TEST(MakeRoom, TickStepsTheKeptPopupsDownOnceThenHandsOver) {
    for (const MakeRoomCase& mc : kMakeRoomCases) {
        SCOPED_TRACE(mc.name);
        Column c;
        std::vector<WindowHandle> others;
        for (size_t k = 0; k < mc.tops.size(); ++k) {
            others.push_back(c.AddPeerPopup(int(k) + 1, {1576, mc.tops[k], 1920, mc.tops[k] + 82}));
        }
        OwnPopup p = c.NewPopup();
        p.stacking->ListOtherPopups();
        p.stacking->PlaceNewPopup();
        if (mc.closeSecond) c.world.DestroyWindow(others[1]);
        c.world.Advance(0);  // the oldest closes; the listing still holds it

        p.stacking->MoveDownTick();
        for (size_t k = 0; k < others.size(); ++k) {
            if (!c.Alive(others[k])) continue;
            const int expectedTop = mc.tops[k] + (mc.moves && k >= 1 ? 10 : 0);
            EXPECT_EQ(c.RectOf(others[k]), (PixelRect{1576, expectedTop, 1920, expectedTop + 82}))
                << "other popup " << k;
            EXPECT_EQ(c.world.Window(others[k])->topmost, mc.moves) << "moved popups are raised";
        }
        EXPECT_FALSE(p.window->TimerOf(TimerId::MoveDown).enabled) << "the step acts once";
        EXPECT_TRUE(p.window->TimerOf(TimerId::Move).enabled);
        EXPECT_EQ(p.window->TimerOf(TimerId::Move).periodMs, 100u);
        EXPECT_TRUE(p.window->TimerOf(TimerId::Display).enabled);
        EXPECT_EQ(p.window->TimerOf(TimerId::Display).periodMs, 25u);
    }
}

TEST(MakeRoom, TickWithFewerThanTwoListedFinishesWithoutMoving) {
    Column c;
    c.AddPeerPopups({82});
    OwnPopup p = c.NewPopup();
    p.stacking->ListOtherPopups();
    p.stacking->MoveDownTick();
    EXPECT_EQ(c.own.Counters().movesChanged + c.own.Counters().movesUnchanged, 0u);
    EXPECT_TRUE(p.window->TimerOf(TimerId::Move).enabled);
    EXPECT_TRUE(p.window->TimerOf(TimerId::Display).enabled);
}

}  // namespace
}  // namespace nubelo
