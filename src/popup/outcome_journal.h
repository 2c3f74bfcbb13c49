// A notification's outcome as the journal keeps it: what it said, when it
// showed and closed, how it closed, and whether the user was there to see
// it. Written once, when it closes, before its window goes; a journal that
// cannot be written costs the entry and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/desktop.h"

namespace nubelo {

// What a notification notes when its window shows, for its entry later.
struct ShownMoment {
    int64_t atMs = 0;                   // UTC, as the journal keeps it
    std::optional<uint32_t> inputTick;  // the user's last input then
};
ShownMoment NoteShown(Desktop& desktop);

// What the notification says of itself as it closes; it outlives the call.
struct ClosedNotification {
    std::u16string_view tag;
    std::u16string_view header;
    std::u16string_view body;
    std::u16string_view result;
    const std::optional<ShownMoment>& shown;  // none: it never showed
};

// The entry, made when it closes. Seen: the user clicked it (its result
// says so) or gave any keyboard or pointer input while it stood.
JournalEntry OutcomeEntry(Desktop& desktop, const ClosedNotification& closed);

// How long a closing notification waits for the journal's lock while its
// window still stands, and how long in all: a notification whose entry
// could not be written at once tries again once its window has gone, so a
// writer that hangs on the lock never holds a popup on the screen.
inline constexpr uint64_t kJournalWaitWhileShownMs = 50;

// Appends the entry to the user's journal, waiting for its lock at most
// lockWaitMs; never throws. A journal that cannot be written is Failed.
JournalWrite RecordOutcome(Desktop& desktop, const JournalEntry& entry, uint64_t lockWaitMs) noexcept;

}  // namespace nubelo
