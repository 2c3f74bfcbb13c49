// The popup's transparency: TransparencyLevel is a percentage of opacity.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop.h"

namespace nubelo {

// The layer alpha for a level: nearest((level / 100) * 255), halves to even,
// so 50 gives 128 and 10 gives 26. nullopt for 0, which leaves the window
// unlayered. Levels outside 0 to 100 have no alpha of their own: above 100
// they act as 100 and below 0 as 0, so the popup is always shown.
std::optional<uint8_t> AlphaForLevel(int16_t intTransparency);

// Layers the window with the level's alpha, or leaves it alone for 0. Never
// fails outward.
void SetTransparency(PopupWindow& window, int16_t intTransparency);

// Adds the layered style and sets the constant alpha. An alpha outside 0 to
// 255 is no byte: the window is left as it is (a layered window without its
// alpha would not be drawn). Never fails outward.
void MakeWindowTransparent(PopupWindow& window, int16_t alpha);

}  // namespace nubelo
