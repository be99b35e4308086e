#include "client/store/mail_store.h"
#include "client/platform/secure_store.h"
#include "client/notify/notifications.h"

namespace tarnwick {
namespace {

constexpr int backgroundPages = 5;
constexpr int changesPageSize = 100;

} // namespace

QCoro::Task<> MailStore::checkForNewMail() {
    co_await _readCredentials();
    if (!token || !notifyAfter)
        co_return;
    qint64 cursor = *notifyAfter;
    RecordList collected;
    for (int page = 0; page < backgroundPages; ++page) {
        Request request;
        request.query.addQueryItem(QStringLiteral("after"), QString::number(cursor));
        Reply reply = co_await call(endpoints::changes, std::move(request));
        if (reply.status != 200)
            co_return; // the mark stays, so the next check announces the same mail
        std::optional<Record> map = jsonMap(reply);
        if (!map)
            co_return;
        RecordList messages = rows(*map, "messages");
        for (const Record& message : messages) {
            if (auto id = message.integer("id"); id && *id > cursor)
                cursor = *id;
            collected.push_back(message);
        }
        if (messages.size() < changesPageSize)
            break;
    }
    if (cursor == *notifyAfter)
        co_return;
    co_await showNewMail(collected);
    notifyAfter = cursor;
    co_await vault().write(QStringLiteral("notify_after"), QString::number(cursor));
}

QCoro::Task<> MailStore::_registerPush() {
    if (pushRegistered || !token)
        co_return;
    std::optional<QString> pushToken = co_await platformPushToken();
    if (!pushToken || pushToken->isEmpty())
        co_return;
    Record body;
    body.setText("platform", QStringLiteral("android"));
    body.setText("token", *pushToken);
    Request request;
    request.body = body.toJsonText();
    try {
        Reply reply = co_await call(endpoints::push, std::move(request));
        pushRegistered = reply.status == 200;
    } catch (...) {
        // No answer: the next full sync tries again.
    }
}

} // namespace tarnwick
