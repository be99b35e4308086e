/*
 * Builds a MailStore that talks to a ScriptableServer, using a fixed token and shortened sync
 * pauses. Free functions alongside build records and JSON texts in the shapes tests script the
 * server to return: single messages, paged lists, mailbox lists and the bootstrap answer. recordOf
 * and inboxOf produce Records directly, while messageJson, pageJson, mailboxesJson and
 * bootstrapJson produce JSON to queue as CannedReply bodies.
 */
#pragma once

#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/record_ids.h"
#include "tests/support/scriptable_server.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>
#include <string>

namespace tarnwick::testing {

// A signed-in store talking to a scriptable server, with fake platform services and the
// pauses of keeping up to date shortened so no test waits for real.
struct StoreFixture {
    // Members are built in declaration order, so the fake platform services exist before the
    // server and the store, and they are destroyed after them.
    FakePlatform fakes;
    ScriptableServer server;
    MailStore store;

    StoreFixture() {
        // The server is already listening when the constructor body runs, so origin() carries its
        // real port.
        store.server = server.origin();
        store.token = QStringLiteral("secret");
        store.persistCache = false;
        // Shortened pauses: quiet 300 ms, empty news 150 ms, and waits time out after 2000 ms.
        store.syncTuning.quietPause = std::chrono::milliseconds(300);
        store.syncTuning.emptyNewsPause = std::chrono::milliseconds(150);
        store.syncTuning.waitTimeout = std::chrono::milliseconds(2000);
    }
};

// A record from a JSON text written in the test.
inline Record recordOf(const char* json) {
    auto record = Record::parse(QByteArrayView(json));
    // Aborts the test run when the fixture text is not a JSON object, so a typo cannot pass
    // silently.
    if (!record)
        qFatal("fixture is not a JSON object: %s", json);
    return *record;
}

// Inbox messages with the given ids, newest first in the given order, in mailbox 1.
inline RecordList inboxOf(std::initializer_list<qint64> ids) {
    RecordList list;
    // Times count down one minute per message from 10:59. For example, {5, 3} gives id 5 at 10:59
    // and id 3 at 10:58, so the list is newest first.
    int minute = 59;
    for (qint64 id : ids) {
        Record message;
        message.setInteger("id", id);
        message.setInteger("mailbox_id", 1);
        message.setText("folder", QStringLiteral("inbox"));
        message.setText("subject", QStringLiteral("Message %1").arg(id));
        message.setText("received_at", QStringLiteral("2025-06-03T10:%1:00Z").arg(minute--));
        // Every generated message is marked as read.
        message.setBool("is_read", true);
        list.push_back(message);
    }
    return list;
}

inline std::string jsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline const QString defaultReceivedAt = QStringLiteral("2026-01-10T08:00:00Z");

inline QJsonObject messageJson(qint64 id, const QString& receivedAt = defaultReceivedAt) {
    return {{"id", id},
            {"mailbox_id", 1},
            {"address", "me@example.com"},
            {"folder", "inbox"},
            {"sender", "Ada Lovelace <ada@example.com>"},
            {"subject", QStringLiteral("Message %1").arg(id)},
            {"received_at", receivedAt},
            {"is_read", false}};
}

inline std::string pageJson(const char* listKey, const QJsonArray& list, const QJsonValue& next) {
    // With a null next value this gives, for example, {"messages":[...],"next_before":null}.
    return jsonText({{QString::fromLatin1(listKey), list}, {"next_before", next}});
}

inline QJsonArray mailboxesJson(int count = 1) {
    QJsonArray boxes;
    for (int i = 1; i <= count; ++i)
        boxes.append(
            QJsonObject{{"id", i}, {"address", QStringLiteral("box%1@example.com").arg(i)}});
    return boxes;
}

inline std::string bootstrapJson(int mailboxes = 1) {
    return jsonText({{"email", "me@example.com"}, {"mailboxes", mailboxesJson(mailboxes)}});
}

inline RecordList recordsOf(const QJsonArray& list) {
    RecordList records;
    for (const QJsonValue& item : list)
        records.push_back(Record::fromJson(item.toObject()));
    return records;
}

} // namespace tarnwick::testing
