// A notification's outcome as the journal keeps it: what it said, when it
// showed and closed, how it closed, and whether the user was there to see
// it. Written once, when it closes; a journal that cannot be written costs
// the entry and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace nubelo {

// What a notification notes when its window shows, for its entry later.
struct ShownMoment {
    int64_t atMs = 0;                   // UTC, as the journal keeps it
    std::optional<uint32_t> inputTick;  // the user's last input then
};
ShownMoment NoteShown(Desktop& desktop);

struct ClosedNotification {
    std::u16string tag;
    std::u16string header;
    std::u16string body;
    std::u16string result;
    std::optional<ShownMoment> shown;  // none: it never showed
};

// Seen: the user clicked it (its result says so) or gave any keyboard or
// pointer input while it stood.
JournalEntry OutcomeEntry(Desktop& desktop, const ClosedNotification& closed);

// Appends the entry to the user's journal; never throws, waits for the
// journal's lock at most 2 s.
void RecordOutcome(Desktop& desktop, const ClosedNotification& closed) noexcept;

}  // namespace nubelo
