#pragma once

#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/service_process.h"

#include <QJsonObject>

#include <memory>

namespace tarnwick::testing {

// The bundled service with one account, and a store signed in to it holding its mail.
struct ServiceFixture {
    static inline const QString address = QStringLiteral("ann@example.com");

    FakePlatform platform;
    ServiceProcess service{{address + QStringLiteral(":secret-pass")}};
    std::unique_ptr<MailStore> store = std::make_unique<MailStore>();

    // Signs in; false when the service did not start or refused.
    bool signIn();
    // Delivers a message to the account's mailbox at `receivedAt` (ISO 8601); returns its id.
    qint64 deliver(const QString& subject, const QString& receivedAt);
    // Makes the next request to a path under "/api/native/" answer as described (the test
    // controls' fault: "status", "body", "close", "times").
    void fault(const QString& path, QJsonObject answer);
    // Loads the account's mailboxes and the newest page of its messages, in list order.
    void loadMail();

private:
    QByteArray control(const QString& path, const QJsonObject& body);
};

} // namespace tarnwick::testing
