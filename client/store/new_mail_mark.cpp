#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/platform/platform.h"
#include "client/platform/secure_store.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"
#include "client/store/sync.h"

namespace tarnwick {
namespace {

bool announceable(const Record& message, qint64 mark, qint64 nowMs) {
    std::optional<qint64> id = message.integer(jsonKeys::id);
    return id && *id > mark && isInboxFolder(message) && !isSnoozedAt(message, nowMs);
}

} // namespace

// Announces new inbox mail once. The mark only grows and lives in the vault, so neither a
// restart nor the background check announces a message twice.
QCoro::Task<> MailStore::announce(RecordList fresh) {
    const qint64 mark = std::max(notifyAfter.value_or(0), largestId(messages));
    if (notifyAfter) {
        const qint64 current = nowMs();
        RecordList alerts;
        for (const Record& message : fresh)
            if (announceable(message, *notifyAfter, current))
                alerts.push_back(message);
        for (const auto& show : storeHooks().announce)
            co_await show(alerts);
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
