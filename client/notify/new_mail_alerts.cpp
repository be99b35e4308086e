/*
 * Turns fetched messages into desktop alerts. Unread, unsnoozed inbox messages get one alert each
 * while there are at most three of them; four or more collapse into one summary alert.
 */
#include "client/base/json_keys.h"
#include "client/notify/notifications.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/base/person.h"

#include <QCoreApplication>

namespace tarnwick {
namespace {

// The name shown for a sender: the display name, else the address.
QString senderLabel(const QString& sender) {
    return parsePerson(sender).label();
}

bool alertsFor(const Record& message, qint64 nowMs) {
    return message.isFalse(jsonKeys::isRead) && isInboxFolder(message) &&
           !isSnoozedAt(message, nowMs);
}

Alert alertOf(const Record& message) {
    // The id is masked to 31 bits so that it fits a non-negative int; a message without an id gets
    // alert id 0.
    qint64 id = message.integer(jsonKeys::id).value_or(0);
    QString title = senderLabel(message.text(jsonKeys::sender));
    QString subject = message.text(jsonKeys::subject);
    // A blank or whitespace-only subject falls back to the message preview.
    QString body = subject.trimmed().isEmpty() ? message.text("preview") : subject;
    return Alert{int(id & 0x7FFFFFFF),
                 title.isEmpty() ? QCoreApplication::translate("NewMailAlerts", "New mail") : title,
                 body};
}

Alert summaryOf(const RecordList& unread) {
    QStringList names;
    // Collects up to four distinct sender names in message order, skipping empty names.
    for (const Record& message : unread) {
        QString name = senderLabel(message.text(jsonKeys::sender));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
        if (names.size() == 4)
            break;
    }
    // The summary's id is fixed at 1, so a later summary replaces an earlier one; for example "5
    // new messages" is shown with the first four senders.
    return Alert{1,
                 QCoreApplication::translate("NewMailAlerts", "%1 new messages").arg(unread.size()),
                 names.join(QStringLiteral(", "))};
}

} // namespace

QList<Alert> newMailAlerts(const RecordList& messages) {
    const qint64 current = nowMs();
    RecordList unread;
    for (const Record& message : messages)
        if (alertsFor(message, current))
            unread.push_back(message);
    QList<Alert> alerts;
    if (unread.size() >= 4) {
        alerts << summaryOf(unread);
        return alerts;
    }
    for (const Record& message : unread)
        alerts << alertOf(message);
    return alerts;
}

} // namespace tarnwick
