#include "client/later/snooze_time.h"
#include "client/main/platform/platform.h"
#include "client/notify/notifications.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

// The name shown for a sender: the display name, else the address, as address texts are read.
QString senderLabel(const QString& sender) {
    static const QRegularExpression namedAddress(
        QStringLiteral("^\\s*\"?([^\"<]*?)\"?\\s*<([^<>\\s]+)>\\s*$"));
    const QString text = sender.trimmed();
    QRegularExpressionMatch match = namedAddress.match(text);
    if (match.hasMatch()) {
        QString name = match.captured(1).trimmed();
        QString address = match.captured(2).trimmed();
        return name.isEmpty() || name == address ? address : name;
    }
    return text; // a bare address, or a name alone
}

bool alertsFor(const Record& message, const QDateTime& at) {
    const bool inbox = !message.contains("folder") || message.text("folder") == u"inbox";
    return message.isFalse("is_read") && inbox && !Snoozing::snoozedAt(message, at);
}

Alert alertOf(const Record& message) {
    qint64 id = message.integer("id").value_or(0);
    QString title = senderLabel(message.text("sender"));
    QString subject = message.text("subject");
    QString body = subject.trimmed().isEmpty() ? message.text("preview") : subject;
    return Alert{int(id & 0x7FFFFFFF), title.isEmpty() ? QStringLiteral("New mail") : title, body};
}

Alert summaryOf(const RecordList& unread) {
    QStringList names;
    for (const Record& message : unread) {
        QString name = senderLabel(message.text("sender"));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
        if (names.size() == 4)
            break;
    }
    return Alert{1, QString::number(unread.size()) + QStringLiteral(" new messages"),
                 names.join(QStringLiteral(", "))};
}

} // namespace

QList<Alert> newMailAlerts(const RecordList& messages) {
    const QDateTime current = now();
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
