/*
 * Sends the platform's push token to the service at most once per store. No request is made
 * without a session token, after a registration succeeded, or when the platform gives no token.
 */
#include "client/notify/push_registration.h"
#include "client/base/json_keys.h"

#include "client/notify/notifications.h"
#include "client/store/mail_store.h"

namespace tarnwick {

QCoro::Task<> registerPush(MailStore& store) {
    if (store.pushRegistered || !store.token)
        co_return;
    std::optional<QString> pushToken = co_await platformPushToken();
    if (!pushToken || pushToken->isEmpty())
        co_return;
    Record body;
    body.setText("platform", QStringLiteral("android"));
    body.setText(jsonKeys::token, *pushToken);
    Request request;
    request.body = body.toJsonText();
    try {
        Reply reply = co_await store.call(endpoints::push, std::move(request));
        // Only a 200 reply marks the store as registered. Any other status, or a thrown failure,
        // leaves it unregistered, so a later call tries again.
        store.pushRegistered = reply.status == 200;
    } catch (...) {
        // No answer: the next full sync tries again.
    }
}

} // namespace tarnwick
