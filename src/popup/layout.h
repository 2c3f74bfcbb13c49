// The popup's controls fitted to its size: the resize handler.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace nubelo {

// Lays the controls out for the window's current size; icon is the thread's
// request Icon as it stands now (99: no icon column). Never fails outward.
void LayoutPopup(PopupWindow& window, int16_t icon);

}  // namespace nubelo
