/*
 * Announces mail that arrived after the saved mark. It pages through the changes endpoint, using
 * the largest id seen so far as the cursor, and saves the new mark only after showNewMail
 * finishes.
 */
#include "client/notify/check_for_new_mail.h"
#include "client/base/json_keys.h"

#include "client/notify/notifications.h"
#include "client/platform/secure_store.h"
#include "client/store/mail_store.h"

namespace tarnwick {
namespace {

constexpr int backgroundPages = 5;
constexpr int changesPageSize = 100;

} // namespace

QCoro::Task<> checkForNewMail(MailStore& store) {
    co_await store.readSavedSession();
    // Without a session token or a saved mark there is nothing to compare against, so nothing is
    // announced.
    if (!store.token || !store.notifyAfter)
        co_return;
    qint64 cursor = *store.notifyAfter;
    RecordList collected;
    for (int page = 0; page < backgroundPages; ++page) {
        Request request;
        request.query.addQueryItem(QStringLiteral("after"), QString::number(cursor));
        Reply reply = co_await store.call(endpoints::changes, std::move(request));
        if (reply.status != 200)
            co_return; // the mark stays, so the next check announces the same mail
        std::optional<Record> map = jsonMap(reply);
        if (!map)
            co_return;
        RecordList messages = rows(*map, jsonKeys::messages);
        for (const Record& message : messages) {
            if (auto id = message.integer(jsonKeys::id); id && *id > cursor)
                cursor = *id;
            collected.push_back(message);
        }
        // A short page is the last one; otherwise at most five pages of 100 are fetched. For
        // example, with the mark at 40 and ids 41 to 140 on the first page, the next request asks
        // for after=140.
        if (messages.size() < changesPageSize)
            break;
    }
    // If no id rose above the mark, there is no new mail, so nothing is shown or saved.
    if (cursor == *store.notifyAfter)
        co_return;
    co_await showNewMail(collected);
    store.notifyAfter = cursor;
    co_await MailStore::vault().write(QStringLiteral("notify_after"), QString::number(cursor));
}

} // namespace tarnwick
