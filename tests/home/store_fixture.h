#pragma once

#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/record_ids.h"
#include "tests/support/scriptable_server.h"

#include <QtTest>

#include <memory>

namespace tarnwick::testing {

// A signed-in store that talks to a scriptable server and never writes a cache file.
struct StoreFixture {
    FakePlatform platform;
    ScriptableServer server;
    std::unique_ptr<MailStore> store = std::make_unique<MailStore>();

    StoreFixture() {
        store->server = server.origin();
        store->token = QStringLiteral("secret");
        store->persistCache = false;
    }
};

// A record from a JSON text written in the test.
inline Record recordOf(const char* json) {
    auto record = Record::parse(QByteArrayView(json));
    if (!record)
        qFatal("fixture is not a JSON object: %s", json);
    return *record;
}

// Inbox messages with the given ids, newest first in the given order, in mailbox 1.
inline RecordList inboxOf(std::initializer_list<qint64> ids) {
    RecordList list;
    int minute = 59;
    for (qint64 id : ids) {
        Record message;
        message.setInteger("id", id);
        message.setInteger("mailbox_id", 1);
        message.setText("folder", QStringLiteral("inbox"));
        message.setText("subject", QStringLiteral("Message %1").arg(id));
        message.setText("received_at", QStringLiteral("2025-06-03T10:%1:00Z").arg(minute--));
        message.setBool("is_read", true);
        list.push_back(message);
    }
    return list;
}

} // namespace tarnwick::testing
