#pragma once

#include "db/database.h"
#include "demo/demo_random.h"
#include "mail/delivery.h"

#include <cstdint>
#include <string>

namespace tarnwick::service::demo {

struct DemoSettings {
    std::int64_t messages = 2000;
    std::uint64_t seed = 1;
};

// Fills an account with a realistic mail history once: six mailboxes across providers,
// about eighteen months of conversations, newsletters, receipts with attachments, junk,
// archive and user folders, drafts. The account keeps its mail on later starts: returns
// false when it was filled before. All of it is written in one transaction.
bool fillDemoAccount(Database& db, std::int64_t userId, const DemoSettings& settings,
                     std::int64_t nowMs);

// One fresh message for the periodic delivery that shows new mail arriving.
struct LiveMail {
    std::int64_t mailboxId;
    IncomingMail mail;
};
std::optional<LiveMail> nextLiveMail(Transaction& tx, std::int64_t userId, DemoRandom& random,
                                     std::int64_t nowMs);

} // namespace tarnwick::service::demo
