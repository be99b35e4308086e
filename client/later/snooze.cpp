/*
 * Snoozes or unsnoozes a message optimistically. The local record changes and the store is
 * notified first, then the service call and the cache save run; if either throws, the previous
 * snoozed_until is restored, the store is notified again and the exception is passed on.
 */
#include "client/later/snooze.h"
#include "client/views/visible_list.h"

#include "client/service/endpoints.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick::Snoozing {

QCoro::Task<> snooze(MailStore& store, qint64 id, std::optional<QDateTime> until) {
    std::optional<Record> found = findMessage(store, id);
    // An unknown id does nothing and does not fail.
    if (!found)
        co_return;
    Record message = *found;
    const QJsonValue before = message.value("snoozed_until");
    const QJsonValue after =
        until ? QJsonValue(until->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
    message.set("snoozed_until", after);
    // Clearing woke_at lets wakeSnoozed mark the message again when this snooze ends.
    message.setNull("woke_at"); // each snooze wakes once
    if (until && store.selectedId == id)
        store.selectedId.reset(); // the message leaves the view it is read in
    store.changed();
    try {
        Request request;
        request.pathValues << QString::number(id);
        request.body = QJsonDocument(QJsonObject{{"until", after}}).toJson(QJsonDocument::Compact);
        MailboxApi::json(co_await store.call(endpoints::messageSnooze, std::move(request)));
        co_await store.saveCache();
    } catch (...) {
        // Undefined means the key was missing before, so it is removed rather than set to null.
        if (before.isUndefined())
            message.remove("snoozed_until");
        else
            message.set("snoozed_until", before);
        store.changed();
        throw;
    }
}

} // namespace tarnwick::Snoozing
