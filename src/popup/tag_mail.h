// Letters between the processes that show tagged notifications: finding the
// notification that holds a tag, and sending it a letter, over the desktop's
// mailboxes (core/tag_letter.h has the letters themselves).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/tag_letter.h"
#include "platform/desktop.h"

namespace nubelo {

// How long a sender waits for the answer to a letter about a tag; a host
// that takes longer counts as not answering.
inline constexpr int kLetterWaitMs = 2000;
// How long a closing notification waits for a watcher to take its outcome.
inline constexpr int kOutcomeWaitMs = 1000;

// Sends the letter; reply is kReplyNotMine unless the mailbox answered.
LetterSent SendTagLetter(Desktop& desktop, WindowHandle mailbox, const TagLetter& letter, int32_t& reply);

// A mailbox whose notification answered a Query for the tag: queued or
// standing (kReplyQueued, kReplyStanding).
struct TagOwner {
    WindowHandle mailbox = 0;
    int32_t state = kReplyNotMine;
};
// Every notification of the desktop that holds the tag now, but the one
// whose mailbox is except.
std::vector<TagOwner> FindTagOwners(Desktop& desktop, std::u16string_view tag, WindowHandle except = 0);

}  // namespace nubelo
