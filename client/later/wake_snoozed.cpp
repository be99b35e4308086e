#include "client/later/snooze_time.h"
#include "client/later/snoozing.h"
#include "client/main/mail_store.h"
#include "client/main/platform/platform.h"

namespace tarnwick::Snoozing {

void wakeSnoozed(MailStore& store) {
    const QDateTime current = now();
    const QString wokeAt = current.toUTC().toString(Qt::ISODateWithMs);
    bool woke = false;
    for (Record& message : store.messages) {
        std::optional<QDateTime> until = snoozedUntil(message);
        if (!until || *until > current)
            continue;
        if (message.contains("woke_at") && message.kind("woke_at") != ValueKind::Null)
            continue;
        message.setText("woke_at", wokeAt);
        message.setBool("is_read", false);
        woke = true;
    }
    if (woke)
        store.changed();
}

int snoozedCount(const MailStore& store) {
    const QDateTime current = now();
    int count = 0;
    for (const Record& message : store.messages)
        if (snoozedAt(message, current))
            ++count;
    return count;
}

} // namespace tarnwick::Snoozing
