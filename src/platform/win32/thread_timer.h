// The thread's own timer: a message-only window, which no walk of the
// top-level windows lists, carries a WM_TIMER for work that belongs to the
// thread rather than to one popup (the notifications waiting for room).
#pragma once

#include <functional>
#include <memory>

#include "platform/desktop.h"

namespace nubelo::win32 {

// Starts a timer on the calling thread; nullptr when its window cannot be
// made. Destroy the object on the same thread.
std::unique_ptr<ThreadTimer> StartMessageOnlyTimer(uint64_t periodMs, std::function<void()> tick);

}  // namespace nubelo::win32
