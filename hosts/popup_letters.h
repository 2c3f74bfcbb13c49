// nubelo-popup's reach into tagged notifications of other processes: an
// update, a close, and the wait for an outcome, each a letter to the mailbox
// of the notification that holds the tag (its host answers from its own
// thread), with a bounded wait for every answer.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/tag_letter.h"

namespace popup_letters {

enum class Reach {
    Done,       // the notification took it (a close: its window is gone)
    NoSuchTag,  // no notification holds the tag
    NoAnswer,   // one holds it, but its host did not answer in time
};

// Sends update (kind Update, tag and fields set) to every notification that
// holds its tag.
Reach Update(const nubelo::TagLetter& update);
// Closes every notification that holds the tag, and returns once their
// windows are gone.
Reach Close(const std::wstring& tag);

struct Outcome {
    enum Kind { Result, TimedOut, NoAnswer } kind = TimedOut;
    std::wstring result;
};
// The outcome of the newest notification with the tag: while one stands or
// is queued (or until one appears) it waits for it to close, following it
// when another with the tag takes its place; when none holds the tag at
// first, journal() gives the journal's outcome for it, if any, at once.
// timeoutMs: nullopt waits without limit.
Outcome WaitForResult(const std::wstring& tag, std::optional<DWORD> timeoutMs,
                      const std::function<std::optional<std::wstring>()>& journal);

}  // namespace popup_letters
