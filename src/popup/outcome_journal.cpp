/*
 * Turns a closing notification into a journal entry and appends it. NoteShown takes the time and
 * the last input tick as the window shows; OutcomeEntry reads the tick again at the close and
 * compares the two; RecordOutcome writes the entry.
 */
#include "popup/outcome_journal.h"

#include "core/best_effort.h"
#include "popup/close_reason.h"

namespace nubelo {
namespace {

// The results that only a click or a key press on the popup gives.
bool ChosenByUser(std::u16string_view result) {
    if (result == kOkClick || result == kExit || result == kClick) return true;
    for (int i = 1; i <= int(kButtonCount); ++i)
        if (result == ButtonResult(i)) return true;
    return false;
}

}  // namespace

ShownMoment NoteShown(Desktop& desktop) { return {desktop.UtcNowMs(), desktop.LastInputTick()}; }

JournalEntry OutcomeEntry(Desktop& desktop, const ClosedNotification& closed) {
    JournalEntry entry;
    entry.closedAtMs = desktop.UtcNowMs();
    entry.tag.assign(closed.tag);
    entry.header.assign(closed.header);
    entry.body.assign(closed.body);
    entry.result.assign(closed.result);
    if (closed.shown) {
        entry.shownAtMs = closed.shown->atMs;
        const std::optional<uint32_t> input = desktop.LastInputTick();
        const std::optional<uint32_t>& before = closed.shown->inputTick;
        // Without a click both ticks must be known, or nothing shows that there was input. They
        // are compared for difference, not order, so a 32-bit tick that wrapped round to a smaller
        // value still counts.
        entry.seen = ChosenByUser(closed.result) || (input && before && *input != *before);
    }
    return entry;
}

JournalWrite RecordOutcome(Desktop& desktop, const JournalEntry& entry, uint64_t lockWaitMs) noexcept {
    // Stays Failed when OpenJournal gives no files or the work throws before a result is assigned.
    JournalWrite written = JournalWrite::Failed;
    BestEffort([&] {
        if (std::unique_ptr<JournalFiles> files = desktop.OpenJournal())
            written = AppendToJournal(*files, entry, lockWaitMs);
    });
    return written;
}

}  // namespace nubelo
