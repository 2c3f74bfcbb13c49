// Twips and pixels, the work area and a window's normal rectangle.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>

#include "stacking/geometry.h"

namespace nubelo {
namespace {

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2, while 2.4999 and 2.5001 on either
// side of a tie go to the nearer integer.
TEST(Geometry, Nearest32_SendsHalvesToEven) {
    const struct {
        double v;
        int32_t expected;
    } cases[] = {{1.5, 2}, {2.5, 2}, {-1.5, -2}, {-2.5, -2}, {0.5, 0}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0}};
    for (const auto& c : cases) EXPECT_EQ(Nearest32(c.v), c.expected) << "nearest(" << c.v << ")";
    // 3e9 exceeds the largest int32_t, 2147483647, so the call must throw instead of returning a
    // wrapped value.
    EXPECT_THROW(Nearest32(3e9), std::range_error);
    // The range applies to the rounded value: this input lies below INT32_MIN but rounds to it, so
    // it is accepted.
    EXPECT_EQ(Nearest32(-2147483648.4), INT32_MIN);
    // NaN compares false with every bound, so a check that only asks "too small or too large"
    // would let it through.
    EXPECT_THROW(Nearest32(std::nan("")), std::range_error);
}

TEST(Geometry, Nearest32_DoesNotDependOnTheRoundingModeAHostMayHaveSet) {
    const int saved = std::fegetround();
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        // In these modes a conversion that followed the host's setting would go wrong somewhere
        // here: upward turns 2.4 into 3, downward turns -2.5 into -3, toward zero turns -2.6 into
        // -2.
        const int32_t results[] = {Nearest32(2.5), Nearest32(3.5), Nearest32(-2.5), Nearest32(2.4), Nearest32(-2.6)};
        // Restored before the checks, so that neither they nor later tests run in the changed
        // mode.
        std::fesetround(saved);
        EXPECT_EQ(results[0], 2);
        EXPECT_EQ(results[1], 4);
        EXPECT_EQ(results[2], -2);
        EXPECT_EQ(results[3], 2);
        EXPECT_EQ(results[4], -3);
    }
}

// The expected values are left, top, width and height, not four edges: with the task bar at the
// left, 62 * 15 = 930 and the width is 28800 - 930 = 27870.
TEST(Geometry, WorkAreaInTwips_ConvertsEachEdgeOnItsOwn) {
    const struct {
        const char* name;
        PixelRect area;
        float factor;
        TwipsArea expected;
    } cases[] = {
        {"whole screen less a bottom task bar", {0, 0, 1920, 1040}, 15, {0, 0, 28800, 15600}},
        {"task bar at the top", {0, 40, 1920, 1080}, 15, {0, 600, 28800, 15600}},
        {"task bar at the left", {62, 0, 1920, 1080}, 15, {930, 0, 27870, 16200}},
        {"120 pixels per inch", {0, 0, 1920, 1040}, 12, {0, 0, 23040, 12480}},
        // 1440 / 110 in single precision; each edge rounds on its own.
        {"a factor that is no integer", {1, 3, 1001, 503}, 1440.0f / 110, {13, 39, 13091, 6545}},
        {"a failed query", {0, 0, 0, 0}, 15, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkAreaInTwips(c.area, c.factor), c.expected);
    }
}

TEST(Geometry, ConversionsUseSinglePrecision) {
    const float factor = 1440.0f / 110;  // not exact in binary
    // The double product of 82 and a float is exact, so the cast rounds once and gives the nearest
    // float.
    EXPECT_EQ(PixelsToTwips(82, factor), static_cast<float>(82.0 * static_cast<double>(factor)));
    EXPECT_EQ(TwipsToPixels(28800, 15), 1920.0f);
    EXPECT_EQ(PixelsToTwips(82, 15), 1230.0f);
    // A double quotient would fail here, since 1/3 differs between the two precisions.
    EXPECT_EQ(TwipsToPixels(1, 3), 1.0f / 3.0f) << "the quotient is a float, not a double";
}

TEST(Geometry, PlacementQueriesReadTheNormalRectangle) {
    const PixelRect popup{1576, 958, 1920, 1040};
    EXPECT_EQ(PlacementTop(popup), 958);
    EXPECT_EQ(PlacementHeight(popup), 82);
    EXPECT_EQ(PlacementWidth(popup), 344);
    const PixelRect gone{};
    EXPECT_EQ(PlacementTop(gone), 0);
    EXPECT_EQ(PlacementHeight(gone), 0);
    EXPECT_EQ(PlacementWidth(gone), 0) << "a window that has gone takes no room";
}

}  // namespace
}  // namespace nubelo
