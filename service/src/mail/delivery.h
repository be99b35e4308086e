#pragma once

#include "db/database.h"
#include "mail/messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::service {

// A message arriving from outside (another sender, the service's own mail between
// mailboxes, the demo generator, the test controls).
struct IncomingMail {
    std::string sender;
    std::string recipients;
    std::string cc;
    std::string subject;
    std::string body;
    std::string html;
    std::string thread; // empty: the message starts a conversation of its own
    std::int64_t receivedAt = 0;
    std::vector<NewAttachment> attachments;
};

struct DeliveredMessage {
    std::int64_t userId;
    std::int64_t mailboxId;
    std::int64_t id;
};

// Files the mail into the given folder (a kind such as "inbox", or a folder id of the
// mailbox) and runs the user's rules on inbox arrivals. Throws ApiError for an unknown folder.
DeliveredMessage deliverToMailbox(Transaction& tx, std::int64_t mailboxId, std::string_view folder,
                                  const IncomingMail& mail);

// Delivers to the inbox of every mailbox of the service whose address is one of `addresses`.
std::vector<DeliveredMessage> deliverToAddresses(Transaction& tx,
                                                 const std::vector<std::string>& addresses,
                                                 const IncomingMail& mail);

// A new conversation key.
std::string newThreadKey();

} // namespace tarnwick::service
