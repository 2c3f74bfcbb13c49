#include "popup/transparency.h"

#include <algorithm>
#include <cmath>

namespace nubelo {

std::optional<uint8_t> AlphaForLevel(int16_t intTransparency) {
    const int level = std::clamp<int>(intTransparency, 0, 100);
    if (level == 0) return std::nullopt;
    // The division first, then the multiplication, both in double precision;
    // nearbyint rounds halves to even in the default rounding mode.
    const double alpha = std::nearbyint((static_cast<double>(level) / 100.0) * 255.0);
    return static_cast<uint8_t>(alpha);
}

void SetTransparency(PopupWindow& window, int16_t intTransparency) {
    try {
        if (const auto alpha = AlphaForLevel(intTransparency)) MakeWindowTransparent(window, *alpha);
    } catch (...) {
    }
}

void MakeWindowTransparent(PopupWindow& window, int16_t alpha) {
    if (alpha < 0 || alpha > 255) return;
    try {
        window.MakeLayered(static_cast<uint8_t>(alpha));
    } catch (...) {
    }
}

}  // namespace nubelo
