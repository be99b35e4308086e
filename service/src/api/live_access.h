#pragma once

#include "db/database.h"
#include "http/service_context.h"
#include "mail/mailboxes.h"
#include "mail/messages.h"
#include "mail/search.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::service {

// What reading a mailbox's server folders live needs: a mailbox that can be reached now, a
// folder of it, and a message inside that folder by its "ref".

// Throws the 404 for a mailbox that is not the user's, and the mailbox's failure when its
// provider cannot be reached (its last error, or a fault the test controls set).
MailboxInfo requireReachable(ServiceContext& context, Transaction& tx, std::int64_t userId,
                             std::int64_t mailboxId);

// The user's mailboxes that cannot be read now, with the sentence that says why.
std::vector<SkippedMailbox> unreachableMailboxes(ServiceContext& context, Transaction& tx,
                                                 std::int64_t userId);

struct FolderRef {
    std::int64_t row;
    std::string key;
};

// The folder a request names: a folder id of the mailbox, or "__JUNK__", "__TRASH__" and
// "__ARCHIVE__" for that kind of folder, whatever the provider calls it. Throws 404.
FolderRef requireFolder(Transaction& tx, std::int64_t mailboxId, const std::string& name);

// The message a "ref" names inside that folder. Throws 404 when it is elsewhere or unknown.
MessageLocation requireRef(Transaction& tx, std::int64_t userId, const FolderRef& folder,
                           const std::string& ref);

} // namespace tarnwick::service
