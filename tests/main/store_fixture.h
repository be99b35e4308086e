/*
 * StoreFixture signs a MailStore in against a ScriptableServer's origin, with cache persistence
 * off and short sync pauses, next to FakePlatform services. The inline helpers build the JSON
 * bodies that tests script the server to return, and they turn JSON lists into records. Members
 * are constructed in declaration order, fakes, server, then store, and destroyed in reverse, so
 * the store goes first.
 */
#pragma once

#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/record_ids.h"
#include "tests/support/scriptable_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace tarnwick::testing {

// A signed-in store talking to a scriptable server, with fake platform services and the
// pauses of keeping up to date shortened so no test waits for real.
struct StoreFixture {
    FakePlatform fakes;
    ScriptableServer server;
    MailStore store;

    // The short pauses and two-second wait timeout let keeping up to date run through its steps
    // within a test's time.
    StoreFixture() {
        store.server = server.origin();
        store.token = QStringLiteral("secret-token");
        store.persistCache = false;
        store.syncTuning.quietPause = std::chrono::milliseconds(300);
        store.syncTuning.emptyNewsPause = std::chrono::milliseconds(150);
        store.syncTuning.waitTimeout = std::chrono::milliseconds(2000);
    }
};

inline std::string jsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A fixed received time keeps scripted pages independent of the day the tests run.
inline const QString defaultReceivedAt = QStringLiteral("2026-01-10T08:00:00Z");

// An unread inbox message in mailbox 1 whose subject carries its id, such as "Message 2".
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

// The list goes under the caller's key, with next_before beside it as the cursor value the caller
// passes.
inline std::string pageJson(const char* listKey, const QJsonArray& list, const QJsonValue& next) {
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

// Each item is read with toObject, which in Qt yields an empty object for a non-object value.
inline RecordList recordsOf(const QJsonArray& list) {
    RecordList records;
    for (const QJsonValue& item : list)
        records.push_back(Record::fromJson(item.toObject()));
    return records;
}

} // namespace tarnwick::testing
