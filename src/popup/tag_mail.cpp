/*
 * Sends letters about a tag, and finds the tag's holders by sending a Query to each mailbox under
 * its key and keeping those that answer queued or standing.
 */
#include "popup/tag_mail.h"

#include "core/best_effort.h"

namespace nubelo {

LetterSent SendTagLetter(Desktop& desktop, WindowHandle mailbox, const TagLetter& letter, int32_t& reply) {
    reply = kReplyNotMine;
    const std::vector<uint8_t> bytes = EncodeLetter(letter);
    // A letter that encodes to nothing is reported as Gone without being sent.
    if (bytes.empty()) return LetterSent::Gone;
    int32_t answer = kReplyNotMine;
    const LetterSent sent = desktop.SendLetter(mailbox, bytes, kLetterWaitMs, answer);
    if (sent == LetterSent::Answered) reply = answer;
    return sent;
}

std::vector<TagOwner> FindTagOwners(Desktop& desktop, std::u16string_view tag, WindowHandle except) {
    std::vector<TagOwner> owners;
    BestEffort([&] {
        TagLetter query;
        query.kind = LetterKind::Query;
        query.tag = std::u16string(tag);
        // The mailboxes are asked in turn, each for up to kLetterWaitMs, so three silent ones can
        // hold the caller for about 6 seconds.
        for (WindowHandle mailbox : desktop.FindMailboxes(MailboxKey(tag))) {
            if (mailbox == except) continue;
            int32_t state = kReplyNotMine;
            SendTagLetter(desktop, mailbox, query, state);
            if (state == kReplyQueued || state == kReplyStanding) owners.push_back({mailbox, state});
        }
    });
    return owners;
}

}  // namespace nubelo
