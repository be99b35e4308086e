#pragma once

#include "db/database.h"

#include <cstdint>

namespace tarnwick::service::demo {

// Gives a mailbox that just joined through the stand-in provider sign-in a few months of
// mail of its own: conversations with replies in Sent, newsletters, older mail archived and
// a little junk. The mail depends only on the mailbox id and `nowMs`, and it enters the
// synchronised set, so clients waiting for mail are woken.
void fillJoinedMailbox(Transaction& tx, std::int64_t userId, std::int64_t mailboxId,
                       std::int64_t nowMs);

} // namespace tarnwick::service::demo
