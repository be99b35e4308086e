/*
 * Wakes snoozed messages whose time has passed and counts the ones still snoozed, both against the
 * current clock. registerStoreHooks adds wakeSnoozed to the shared beforeRefresh list once per
 * process.
 */
#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/later/snoozing.h"
#include "client/platform/platform.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"

namespace tarnwick::Snoozing {

void wakeSnoozed(MailStore& store) {
    const qint64 current = nowMs();
    // One timestamp serves every message woken in this pass.
    const QString wokeAt = now().toUTC().toString(Qt::ISODateWithMs);
    bool woke = false;
    for (Record& message : store.messages) {
        if (!message.isText(jsonKeys::snoozedUntil))
            continue;
        std::optional<qint64> until = parseTimeMs(message.utf8(jsonKeys::snoozedUntil));
        // Skips times that cannot be parsed and times still in the future.
        if (!until || *until > current)
            continue;
        // A woke_at that is present and not null means this snooze already woke; snooze() nulls it
        // for each new snooze.
        if (message.contains(jsonKeys::wokeAt) && message.kind("woke_at") != ValueKind::Null)
            continue;
        message.setText(jsonKeys::wokeAt, wokeAt);
        message.setBool(jsonKeys::isRead, false);
        woke = true;
    }
    // The store is notified only when at least one message changed.
    if (woke)
        store.changed();
}

int snoozedCount(const MailStore& store) {
    const qint64 current = nowMs();
    int count = 0;
    for (const Record& message : store.messages)
        if (isSnoozedAt(message, current))
            ++count;
    return count;
}

void registerStoreHooks() {
    // A function-local static initializer runs only once, even under concurrent calls, so repeated
    // registration adds no duplicate hook.
    static const bool registered = [] {
        storeHooks().beforeRefresh.push_back([](MailStore& store) { wakeSnoozed(store); });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tarnwick::Snoozing
