#pragma once

// What the screenshot programs share: signing a store in to the bundled service's demo
// account and letting queued paint and layout events run.

#include "client/service/endpoints.h"
#include "client/service/reply.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/service_process.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace tarnwick::testing {

inline const QString demoEmail = QStringLiteral("demo@tarnwick.test");
inline const QString demoPassword = QStringLiteral("demo-password-1");

// Signs the store in through the service's login request and synchronises the demo mail.
inline bool signInToDemo(MailStore& store, const QString& origin) {
    store.server = origin;
    store.persistCache = false;
    Request request;
    request.body = QJsonDocument(QJsonObject{{"email", demoEmail},
                                             {"password", demoPassword},
                                             {"device", "Tarnwick screenshots"}})
                       .toJson(QJsonDocument::Compact);
    tarnwick::Reply reply = await(store.call(endpoints::login, request));
    std::optional<Record> answer = jsonMap(reply);
    if (!answer || answer->text("token").isEmpty())
        return false;
    store.token = answer->text("token");
    store.email = demoEmail;
    await(store.sync());
    return !store.messages.empty();
}

inline void settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// The bundled service with a small demo account, and a store signed in to it.
struct DemoSession {
    FakePlatform fakes;
    ServiceProcess service{
        {}, {"--demo-email", demoEmail, "--demo-password", demoPassword, "--demo-messages", "300"}};
    MailStore store;
    bool signedIn = service.isRunning() && signInToDemo(store, service.origin());
};

// The output folder named on the command line; nullopt, after printing the usage, when none
// was named.
inline std::optional<QDir> outputFolderArgument(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return std::nullopt;
    }
    return QDir(QString::fromLocal8Bit(argv[1]));
}

// Whether the demo session signed in; says so when it did not.
inline bool isReady(const DemoSession& demo) {
    if (!demo.signedIn)
        std::fprintf(stderr, "could not sign in to the demo account\n");
    return demo.signedIn;
}

} // namespace tarnwick::testing
