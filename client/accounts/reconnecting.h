#pragma once

#include "client/base/record.h"

#include <QCoroTask>

namespace tarnwick {

class MailStore;

namespace texts {
inline const QString addAgainToRefresh = QString::fromUtf8(
    QT_TRANSLATE_NOOP("texts", "Remove and add this account again to refresh its access."));
} // namespace texts

// True for the providers whose access is renewed by signing in to them again.
bool signsInWithOAuth(const QString& provider);

namespace MailboxApi {

// Starts signing in to the mailbox's provider once more (the mailbox's address as the hint)
// and opens the sign-in page in the browser. Only Microsoft and Google mailboxes can renew
// their access: any other fails at once with AccountError and nothing is sent.
QCoro::Task<> reconnect(MailStore& store, Record mailbox);

} // namespace MailboxApi

} // namespace tarnwick
