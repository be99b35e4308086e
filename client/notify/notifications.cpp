#include "client/notify/notifications.h"

#include "client/base/async.h"
#include "client/notify/check_for_new_mail.h"
#include "client/notify/push_registration.h"
#include "client/platform/platform.h"
#include "client/store/mail_store.h"
#include "client/store/store_hooks.h"

namespace tarnwick {
namespace {

// The facility initialised in this instance. Tracked per facility so that replacing it
// (tests do) initialises the new one.
const Notifier*& notificationsReady() {
    static const Notifier* ready = nullptr;
    return ready;
}

// Whether this build shows desktop notifications at all.
bool supportsNotifications() {
    return true;
}

} // namespace

QCoro::Task<> initNotifications() {
    std::shared_ptr<Notifier> notifier = platform().notifier;
    if (!notifier || !supportsNotifications() || notificationsReady() == notifier.get())
        co_return;
    co_await notifier->initialize(notificationAppName, notificationAppId);
    notificationsReady() = notifier.get();
}

QCoro::Task<> requestNotificationPermission() {
    if (!supportsNotifications())
        co_return;
    try {
        co_await initNotifications();
        if (std::shared_ptr<Notifier> notifier = platform().notifier)
            co_await notifier->requestPermission();
    } catch (...) {
        // Without permission the app simply shows no notifications.
    }
}

QCoro::Task<> showNewMail(RecordList messages) {
    const QList<Alert> alerts = newMailAlerts(messages);
    if (alerts.isEmpty() || !supportsNotifications())
        co_return;
    try {
        co_await initNotifications();
        std::shared_ptr<Notifier> notifier = platform().notifier;
        if (!notifier)
            co_return;
        for (const Alert& alert : alerts)
            co_await notifier->show(alert.id, alert.title, alert.body);
    } catch (...) {
        // A missing notification service must not disturb reading mail.
    }
}

QCoro::Task<std::optional<QString>> platformPushToken() {
    co_return std::nullopt;
}

QCoro::Task<bool> backgroundMailCheck() {
    MailStore store;
    try {
        co_await checkForNewMail(store);
    } catch (...) {
        // The next run tries again from the same mark.
    }
    store.dispose();
    co_return true;
}

void registerNotificationHooks() {
    static const bool registered = [] {
        storeHooks().announce.push_back(
            [](RecordList fresh) { return showNewMail(std::move(fresh)); });
        storeHooks().afterFullSync.push_back([](MailStore& store) { detach(registerPush(store)); });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tarnwick
