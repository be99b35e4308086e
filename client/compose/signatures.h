#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QString>

namespace tarnwick {

class MailStore;

// The block that goes into a message body: the separator line "-- " and the trimmed
// signature; "" for a blank signature.
QString signatureBlock(const QString& signature);

// The body with the signature's block put in front of it after two empty lines, so the
// signature stands between where the user types and a quoted message. A body that does not
// start on a new line gets one after the block.
QString withSignature(const QString& body, const QString& signature);

// Each mailbox's plain-text signature, kept by the service on the mailbox record.
namespace Signatures {

// The "signature" of the mailbox whose id, as text, is `mailboxId`; "" when none.
QString signatureFor(const MailStore& store, const QString& mailboxId);

// Saves the signature as typed on the service and in the local mailbox record, then
// notifies. Throws AccountError with the service's sentence when it refuses or cannot be
// reached; other failures (a time-out) come through as they are.
QCoro::Task<> saveSignature(MailStore& store, Record mailbox, QString text);

} // namespace Signatures

} // namespace tarnwick
