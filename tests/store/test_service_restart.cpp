// The service dies in the middle of the store's work and comes back: nothing the user saw or
// typed is lost, the failure says so, and the store works again without a restart of its own.
#include "client/base/message_order.h"
#include "client/compose/sending.h"
#include "client/store/drafts.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Matches the whole subject text exactly. The restart slots use it to show that mail and drafts
// outlived the crash.
bool holdsSubject(const RecordList& list, const QString& subject) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Record& record) { return record.text("subject") == subject; });
}

// The records of `list` with that subject.
std::vector<nlohmann::json> withSubject(const nlohmann::json& list, const QString& subject) {
    // value with an empty default lets records without a subject be skipped instead of throwing.
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : list)
        if (QString::fromStdString(record.value("subject", "")) == subject)
            found.push_back(record);
    return found;
}

} // namespace

// One ServiceFixture is shared by every slot and signed in once in initTestCase. Slots kill the
// service mid-call, so init brings it back before each slot.
class TestServiceRestart : public QObject {
    Q_OBJECT

    ServiceFixture f;

    // Holds requests on `path` long enough for the service to be killed under them.
    void holdRequests(const QString& path) { f.fault(path, {{"delay_ms", 5000}, {"times", 5}}); }
    // Waits afterMs so the held request has reached the service, then kills it. Each slot restarts
    // the service itself with service.restart().
    void killAndRestartLater(int afterMs) {
        QTest::qWait(afterMs);
        f.service.kill();
    }

private slots:
    void initTestCase() { QVERIFY2(f.signIn(), qPrintable(f.service.errorOutput())); }
    void init() {
        // A negative status from the root path means nothing answered, so the service is restarted
        // even if its process still runs.
        if (!f.service.isRunning() || f.service.get("/api/native/").status < 0)
            QVERIFY(f.service.restart());
        // Clears the previous slot's status so this slot's status checks start from empty.
        f.store->statusMessage.clear();
    }

    void fullSync() {
        f.deliver(QStringLiteral("Seen before the crash"), QStringLiteral("2025-06-03T10:00:00Z"));
        await(f.store->sync());
        QVERIFY(holdsSubject(f.store->messages, "Seen before the crash"));

        // The second sync is held on messages/ and the service is killed under it. It must still
        // resolve, set the interrupted status and offline, and keep the earlier mail.
        holdRequests(QStringLiteral("messages/"));
        auto syncing = f.store->sync();
        killAndRestartLater(400);
        await(std::move(syncing));
        QCOMPARE(f.store->statusMessage, texts::syncInterrupted);
        QVERIFY(f.store->offline);
        QVERIFY(holdsSubject(f.store->messages, "Seen before the crash"));

        // After a restart a sync succeeds, clears both the status and offline, and merges new mail
        // with the old.
        QVERIFY(f.service.restart());
        f.deliver(QStringLiteral("Delivered after the restart"),
                  QStringLiteral("2025-06-03T11:00:00Z"));
        await(f.store->sync());
        QCOMPARE(f.store->statusMessage, QString());
        QVERIFY(!f.store->offline);
        QVERIFY(holdsSubject(f.store->messages, "Seen before the crash"));
        QVERIFY(holdsSubject(f.store->messages, "Delivered after the restart"));
    }

    void draftUpload() {
        const QString subject = QStringLiteral("Typed while the service died");
        holdRequests(QStringLiteral("drafts/"));
        MailStore::DraftFields fields;
        fields.mailboxId = idText(f.store->boxes.front());
        fields.recipient = QStringLiteral("bob@example.com");
        fields.subject = subject;
        fields.body = QStringLiteral("Every word of this stays.");
        // The local save resolves although the service dies under it. The draft stays counted as
        // unsynced until an upload after the restart succeeds.
        auto saving = f.store->saveLocalDraft(fields);
        killAndRestartLater(400);
        await(std::move(saving));
        await(f.store->uploadDrafts());
        QCOMPARE(f.store->statusMessage, texts::draftsOffline);
        QCOMPARE(f.store->unsyncedDraftCount(), 1);
        QVERIFY(holdsSubject(f.store->drafts, subject));

        QVERIFY(f.service.restart());
        await(f.store->uploadDrafts());
        QCOMPARE(f.store->unsyncedDraftCount(), 0);
        const std::string token = f.store->token->toStdString();
        const auto onService = f.service.get("/api/native/drafts/", token).json["drafts"];
        const auto uploaded = withSubject(onService, subject);
        // Exactly one copy on the service shows that retrying the upload did not duplicate the
        // draft.
        QCOMPARE(uploaded.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(uploaded[0].value("body", "")),
                 QStringLiteral("Every word of this stays."));
    }

    // The connection goes with the service while the send is on its way; the draft stays,
    // and sending it again once the service is back sends it once.
    void send() {
        const QString subject = QStringLiteral("Sent across a crash");
        Record draft = await(f.store->saveLocalDraft(
            {std::nullopt, idText(f.store->boxes.front()), QStringLiteral("bob@example.com"),
             QString(), QString(), subject, QStringLiteral("Once."), QString(), std::nullopt}));
        OutgoingMail mail;
        mail.mailboxId = idText(f.store->boxes.front());
        mail.recipient = QStringLiteral("bob@example.com");
        mail.subject = subject;
        mail.body = QStringLiteral("Once.");
        mail.draft = draft;

        holdRequests(QStringLiteral("send/"));
        auto sending = tarnwick::send(*f.store, mail);
        killAndRestartLater(400);
        // An interrupted send reports the connection-lost text as its result instead of throwing.
        QCOMPARE(await(std::move(sending)), std::optional(texts::connectionLostWhileSending));
        QVERIFY(holdsSubject(f.store->drafts, subject));

        QVERIFY(f.service.restart());
        // The draft held in mail may no longer be the stored record, so the current record with
        // this subject is looked up again before resending.
        for (const Record& kept : f.store->drafts)
            if (kept.text("subject") == subject)
                mail.draft = kept;
        QCOMPARE(await(tarnwick::send(*f.store, mail)), std::nullopt);
        const std::string token = f.store->token->toStdString();
        // allChanges lists what the service recorded; one entry with this subject shows the mail
        // went out once, not twice.
        QCOMPARE(withSubject(f.service.allChanges(token), subject).size(), std::size_t(1));
        // A successful send removes the draft from the local list.
        QVERIFY(!holdsSubject(f.store->drafts, subject));
    }
};

QTEST_GUILESS_MAIN(TestServiceRestart)
#include "test_service_restart.moc"
