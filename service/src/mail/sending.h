#pragma once

#include "db/database.h"
#include "mail/messages.h"

#include <cstdint>
#include <vector>

namespace tarnwick::service {

struct SentMessage {
    std::int64_t id;         // the copy in the sending mailbox's Sent folder
    int deliveredInternally; // copies that reached mailboxes of this service
};

// Sends a stored draft now: files it in the Sent folder of its mailbox, delivers a copy
// to every recipient address that is a mailbox of this service (this service has no relay
// to the outside, so other recipients are only recorded), and removes the draft.
// Throws ApiError when the draft cannot be sent (no mailbox, no recipient).
SentMessage sendDraftNow(Transaction& tx, std::int64_t userId, std::int64_t draftRow,
                         const std::vector<NewAttachment>& attachments);

// Checks what sendDraftNow needs, so a scheduled send is refused at once, not when due.
void checkSendable(Transaction& tx, std::int64_t userId, std::int64_t draftRow);

} // namespace tarnwick::service
