#pragma once

#include "client/base/record.h"

#include <QSet>
#include <QString>

#include <utility>

namespace tarnwick {

class MailStore;

// The starting values of the compose window for a reply, a reply to all or a forward of
// `message`: "title", "mailbox_id", "recipient", "cc", "reply_to_id" (kept only for a reply to
// synchronised mail, so the answer joins its conversation), "subject" and "body". `kind` is
// "reply", "reply_all" or "forward". Reads the store; changes nothing.
Record responsePreset(const MailStore& store, const Record& message, const QString& kind);

// The lower-cased addresses of the user's mailboxes and of the signed-in account.
QSet<QString> ownAddresses(const MailStore& store);

// Who a reply goes to: (To, Cc). The sender (or, for sent mail, its recipients), then with
// `replyAll` the other recipients and the cc; never one of `own`, and no address twice. A
// display name that would break the list (a comma, semicolon, quote or angle bracket) is
// written in double quotes.
std::pair<QString, QString> replyRecipients(const Record& message, const QSet<QString>& own,
                                            bool replyAll);

// `prefix` + ": " + the subject without its leading chain of Re:/Fw:/Fwd:/Aw:/Wg: markers.
QString replySubject(const QString& prefix, const QString& subject);

// The original under a line of underscores with its From, Sent, To and Subject lines, as
// plain text.
QString quotedOriginal(const Record& message);

} // namespace tarnwick
