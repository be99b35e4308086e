#pragma once

#include <QtGlobal> // QT_TRANSLATE_NOOP marks the texts for translation

#include "client/base/record.h"
#include "client/compose/attached_files.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tarnwick {

class MailStore;

// A message ready to go, as the compose window hands it over.
struct OutgoingMail {
    QString mailboxId; // the sending mailbox's id as text
    QString recipient, subject, body;
    std::vector<AttachedFile> files;
    QString bcc, cc, html;       // html is "" for a plain-text body
    std::optional<Record> draft; // the draft last saved for this message
    std::optional<qint64> replyToId;
    std::optional<QDateTime> sendAt; // absent to send at once
};

namespace texts {
inline const QString couldNotSaveDraftForSending =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not save draft"));
inline const QString couldNotSend = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not send"));
inline const QString connectionLostWhileSending =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Connection lost. Check Sent before retrying."));
} // namespace texts

// Stores the message as a draft on the service, then asks the service to send that draft now
// or at `sendAt`. On success the device's copy of the draft goes (a scheduled one comes back
// as the service's draft with its "send_at") and a full sync brings the sent message in.
// Returns the text to show on failure, nothing on success; the drafts are left as they were
// on failure.
QCoro::Task<std::optional<QString>> send(MailStore& store, OutgoingMail mail);

// The JSON body that asks the service to send draft `id` at `version`.
QByteArray sendRequestBody(const QString& id, qint64 version,
                           const std::optional<QDateTime>& sendAt,
                           const std::vector<AttachedFile>& files);

} // namespace tarnwick
