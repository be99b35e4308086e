#include "client/later/snooze_time.h"
#include "client/main/mail_store.h"
#include "client/main/platform/platform.h"
#include "client/main/platform/secure_store.h"
#include "client/main/sync.h"
#include "client/notify/notifications.h"

namespace tarnwick {
namespace {

bool announceable(const Record& message, qint64 mark, const QDateTime& at) {
    std::optional<qint64> id = message.integer("id");
    const bool inbox = !message.contains("folder") || message.text("folder") == u"inbox";
    return id && *id > mark && inbox && !Snoozing::snoozedAt(message, at);
}

} // namespace

// Announces new inbox mail once. The mark only grows and lives in the vault, so neither a
// restart nor the background check announces a message twice.
QCoro::Task<> MailStore::_announce(RecordList fresh) {
    const qint64 mark = std::max(notifyAfter.value_or(0), largestId(messages));
    if (notifyAfter) {
        const QDateTime current = now();
        RecordList alerts;
        for (const Record& message : fresh)
            if (announceable(message, *notifyAfter, current))
                alerts.push_back(message);
        co_await showNewMail(std::move(alerts));
    }
    if (notifyAfter == mark)
        co_return;
    notifyAfter = mark;
    try {
        co_await vault().write(QStringLiteral("notify_after"), QString::number(mark));
    } catch (...) {
        // The mark still holds in memory; at worst a restart announces this mail again.
    }
}

} // namespace tarnwick
