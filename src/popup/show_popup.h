// Entry point of the Display class into the popup: one call, one new window.
#pragma once

#include <string>

#include "popup/thread_state.h"
#include "platform/desktop.h"

namespace nubelo {

// Creates a new popup window for the thread's request and shows it, modal
// exactly when request.ModalForm is -1 (then returns once it has closed).
// Returns false, with a description in *error, when the window cannot be
// created or shown.
bool ShowPopup(Desktop& desktop, Toolkit& toolkit, const ThreadStatePtr& state,
               std::u16string* error);

}  // namespace nubelo
