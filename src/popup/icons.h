// The popup's icon: the stock picture that Icon picks, and for Icon 6 the
// custom icon from the installation folder.
#pragma once

#include "core/thread_state.h"
#include "platform/desktop.h"

namespace nubelo {

// Step 15 of the load: both halves, in order. Never fails outward.
void ApplyIcon(PopupWindow& window, Desktop& desktop, ThreadState& state);

}  // namespace nubelo
