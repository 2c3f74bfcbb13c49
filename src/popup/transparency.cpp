#include "popup/transparency.h"

#include <algorithm>

#include "core/nearest.h"

namespace nubelo {

std::optional<uint8_t> AlphaForLevel(int16_t intTransparency) {
    const int level = std::clamp<int>(intTransparency, 0, 100);
    if (level == 0) return std::nullopt;
    // nearest((level / 100) * 255), formed so that no rounding mode of the
    // host's can change it: the product is exact, and so is the quotient
    // wherever it is a half; every other quotient lies at least 1/100 from
    // one. For every level this is what the division and the multiplication
    // in double precision give in the default rounding mode.
    const double alpha = nearest(static_cast<double>(level * 255) / 100.0);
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
