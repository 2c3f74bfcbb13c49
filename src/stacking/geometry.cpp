#include "stacking/geometry.h"

#include <cmath>
#include <stdexcept>

#include "core/nearest.h"

namespace nubelo {
namespace {

// Differences of 32-bit edges, wrapped as 32-bit integers rather than left
// undefined.
int32_t Difference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

int32_t Nearest32(double v) {
    const double r = nearest(v);
    // Through the runtime's own helper, which throws std::range_error; the
    // DLL supplies a lean one of its own (component/runtime_throws.cpp).
    if (!(r >= INT32_MIN && r <= INT32_MAX)) std::__throw_range_error("not a 32-bit integer");
    return static_cast<int32_t>(r);
}

float TwipsPerPixel(Desktop& desktop) { return static_cast<float>(desktop.TwipsPerPixelX()); }

float TwipsToPixels(double twips, float twipsPerPixel) {
    return static_cast<float>(twips / static_cast<double>(twipsPerPixel));
}

float PixelsToTwips(double pixels, float twipsPerPixel) {
    return static_cast<float>(pixels * static_cast<double>(twipsPerPixel));
}

TwipsArea WorkAreaInTwips(const PixelRect& area, float twipsPerPixel) {
    const float left = PixelsToTwips(area.left, twipsPerPixel);
    const float top = PixelsToTwips(area.top, twipsPerPixel);
    const float right = PixelsToTwips(area.right, twipsPerPixel);
    const float bottom = PixelsToTwips(area.bottom, twipsPerPixel);
    TwipsArea twips;
    twips.left = Nearest32(left);
    twips.top = Nearest32(top);
    twips.width = Nearest32(static_cast<float>(right - left));
    twips.height = Nearest32(static_cast<float>(bottom - top));
    return twips;
}

int32_t PlacementHeight(const PixelRect& r) { return Difference(r.bottom, r.top); }
int32_t PlacementWidth(const PixelRect& r) { return Difference(r.right, r.left); }

}  // namespace nubelo
