// The calling thread's message pump, the one loop of the module: a modal
// popup's, Wait's and the toolkit's RunUntil all run through it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace nubelo::win32 {

// No limit for PumpUntil.
inline constexpr int64_t kPumpForever = -1;

// Dispatches the calling thread's messages until done() holds, timeoutMs
// have passed (negative: no limit) or waiting for messages fails. done() is
// asked before each wait and after each message, so the pump ends as soon as
// a message handled (posted, or sent from another thread and handled inside
// PeekMessage) makes it true. The wait wakes for sent messages too, which
// GetMessage would handle without returning.
//
// A WM_QUIT ends the pump and is taken off the queue: its exit code comes
// back, for the caller to post again for the host's own loop once it has done
// what the quit means to it. nullopt when no quit was met.
std::optional<int> PumpUntil(const std::function<bool()>& done, int64_t timeoutMs);

}  // namespace nubelo::win32
