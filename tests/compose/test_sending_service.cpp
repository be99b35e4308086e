// Sending and scheduling against the bundled service.
#include "client/base/message_order.h"
#include "client/compose/draft_saving.h"
#include "client/compose/sending.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QtTest>
#include <qcoronetworkreply.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Created and signed in once by initTestCase and deleted by cleanupTestCase; the helpers below
// dereference it, so they need initTestCase to have run first.
ServiceFixture* shared = nullptr;

// A random number keeps the messages of each test and each run apart on a service whose mail
// outlives a single test.
QString tagged(const QString& text) {
    return text + u' ' + QString::number(QRandomGenerator::global()->generate());
}

OutgoingMail mailTo(const QString& recipient, const QString& subject) {
    OutgoingMail mail;
    // The first box in the store; initTestCase checks that there is one.
    mail.mailboxId = idText(shared->store->boxes.front());
    mail.recipient = recipient;
    mail.subject = subject;
    mail.body = QStringLiteral("Hello there");
    return mail;
}

RecordList serviceDrafts() {
    // Reads the drafts straight from the service, not the store's copy, so tests can check what
    // the service holds.
    Record page = MailboxApi::json(await(shared->store->call(endpoints::draftsPage)));
    return rows(page, "drafts");
}

// Posts JSON to a service test endpoint; the reply is awaited and then freed by the unique_ptr
// without being read.
QCoro::Task<> postControl(QUrl url, QByteArray body) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(co_await network.post(request, body));
}

// The service's own clock moves on; the client's stays.
void advanceServiceClock(qint64 ms) {
    // Only the service's clock moves: 121000 ms puts it 121 seconds ahead.
    await(postControl(QUrl(shared->service.origin() + "/__test__/clock"),
                      QJsonDocument(QJsonObject{{"advance_ms", ms}}).toJson()));
}

// The first record whose subject is exactly the given one, or nullopt if none.
std::optional<Record> withSubject(const RecordList& list, const QString& subject) {
    for (const Record& record : list)
        if (record.text("subject") == subject)
            return record;
    return std::nullopt;
}

} // namespace

class TestSendingService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        shared->loadMail();
        QVERIFY(!shared->store->boxes.empty());
    }
    void cleanupTestCase() { delete shared; }
    // Clears any status text an earlier test left behind.
    void init() { shared->store->statusMessage.clear(); }

    // The draft saved while typing is the one sent: the device's copy goes, the sync brings
    // the message in, and mail to one's own address arrives in the inbox.
    void sendSavedDraftToOwnAddress() {
        MailStore& store = *shared->store;
        const QString subject = tagged("Lunch");
        ComposedDraft fields;
        fields.mailboxId = idText(store.boxes.front());
        fields.recipient = ServiceFixture::address;
        fields.subject = subject;
        fields.body = QStringLiteral("Hello there");
        // DraftUpload::Start sends the draft to the service; a result that is not "local" means
        // the service stored it.
        Record saved = await(saveComposedDraft(store, std::nullopt, fields, DraftUpload::Start));
        QVERIFY(!saved.isTrue("local"));

        OutgoingMail mail = mailTo(ServiceFixture::address, subject);
        // Sending with the saved draft attached is what removes that draft afterwards.
        mail.draft = saved;
        mail.html = QStringLiteral("<p>Hello <b>there</b></p>");
        mail.files = {{QByteArray("%PDF-1.4 tiny"), "plan.pdf", "application/pdf"}};
        // send yields nullopt on success and an error text on failure.
        QCOMPARE(await(send(store, mail)), std::nullopt);

        // The draft is gone from both the store's list and the service's.
        QVERIFY(!withSubject(store.drafts, subject));
        QVERIFY(!withSubject(serviceDrafts(), subject));
        int inbox = 0, sent = 0;
        for (const Record& message : store.messages) {
            if (message.text("subject") != subject)
                continue;
            // Mail to one's own address must give exactly one inbox copy and one sent copy, both
            // flagged with attachments.
            inbox += message.text("folder") == QStringLiteral("inbox");
            sent += message.text("folder") == QStringLiteral("sent");
            QVERIFY(message.isTrue("has_attachments"));
        }
        QCOMPARE(inbox, 1);
        QCOMPARE(sent, 1);
    }

    // A scheduled send stays among the drafts, not local, with its time; saving the draft
    // again cancels the schedule on the service.
    void scheduleThenCancelBySaving() {
        MailStore& store = *shared->store;
        const QString subject = tagged("Later");
        OutgoingMail mail = mailTo(QStringLiteral("someone@example.org"), subject);
        // One hour ahead; the expected send_at is this time as ISO text, in both the store and the
        // service.
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(3600);
        mail.sendAt = at;
        QCOMPARE(await(send(store, mail)), std::nullopt);

        const std::optional<Record> held = withSubject(store.drafts, subject);
        QVERIFY(held);
        QVERIFY(!held->isTrue("local"));
        QCOMPARE(held->text("send_at"), at.toString(Qt::ISODate));
        const std::optional<Record> onService = withSubject(serviceDrafts(), subject);
        QVERIFY(onService);
        QCOMPARE(onService->text("send_at"), at.toString(Qt::ISODate));

        ComposedDraft fields;
        fields.mailboxId = idText(store.boxes.front());
        fields.recipient = held->text("recipient");
        fields.subject = subject;
        fields.body = QStringLiteral("Changed my mind");
        // Passing the held draft saves over it; the new record's send_at is absent or null.
        Record saved = await(saveComposedDraft(store, held, fields, DraftUpload::Start));
        QVERIFY(!saved.contains("send_at") || saved.kind("send_at") == ValueKind::Null);
        const std::optional<Record> cancelled = withSubject(serviceDrafts(), subject);
        QVERIFY(cancelled);
        // The draft is still on the service, but its send_at is no longer text.
        QVERIFY(!cancelled->isText("send_at"));
    }

    // Scheduled two minutes ahead, the message waits among the drafts; once the service's
    // clock has passed that time, the service sends it.
    void scheduledDraftGoesWhenDue() {
        MailStore& store = *shared->store;
        const QString subject = tagged("Soon");
        OutgoingMail mail = mailTo(ServiceFixture::address, subject);
        mail.sendAt = QDateTime::currentDateTimeUtc().addSecs(120);
        QCOMPARE(await(send(store, mail)), std::nullopt);
        // A second later the message must still be a draft on the service and in the store, so it
        // was not sent at once.
        QTest::qWait(1000);
        QVERIFY(withSubject(serviceDrafts(), subject));
        QVERIFY(withSubject(store.drafts, subject));

        // 121 seconds passes the 120-second schedule.
        advanceServiceClock(121000);
        // The service sends on its own, so this polls for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!withSubject(serviceDrafts(), subject), 5000);
        // Only a sync brings the sent message into the store's messages and drops its draft.
        await(store.sync());
        QVERIFY(withSubject(store.messages, subject));
        QVERIFY(!withSubject(store.drafts, subject));
    }

    // path is the service route to fail, fault how it fails, and text the error send must return.
    void failures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("text");
        // A JSON "error" field is shown to the user as it stands.
        QTest::newRow("draft refused with a reason")
            << "drafts/" << QJsonObject{{"status", 400}, {"body", "{\"error\":\"No such box.\"}"}}
            << "No such box.";
        QTest::newRow("draft refused without one")
            << "drafts/" << QJsonObject{{"status", 500}, {"body", "{}"}}
            << texts::couldNotSaveDraftForSending;
        // A 200 reply without the draft is read as a lost connection.
        QTest::newRow("draft accepted without the draft")
            << "drafts/" << QJsonObject{{"status", 200}, {"body", "{\"ok\":true}"}}
            << texts::connectionLostWhileSending;
        QTest::newRow("send refused with a reason")
            << "send/" << QJsonObject{{"status", 403}, {"body", "{\"error\":\"Not allowed.\"}"}}
            << "Not allowed.";
        QTest::newRow("send refused without one")
            << "send/" << QJsonObject{{"status", 500}, {"body", "{}"}} << texts::couldNotSend;
        // An HTML page is not parsed for a reason; it reads as a lost connection.
        QTest::newRow("an HTML error page") << "send/"
                                            << QJsonObject{{"status", 502},
                                                           {"body", "<html>Bad gateway</html>"},
                                                           {"content_type", "text/html"}}
                                            << texts::connectionLostWhileSending;
        QTest::newRow("the connection drops")
            // The network layer tries a dropped request again once: drop both.
            << "send/" << QJsonObject{{"close", true}, {"times", 2}}
            << texts::connectionLostWhileSending;
    }
    // Every failure leaves the drafts as they were, so the user can try again.
    void failures() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, text);
        MailStore& store = *shared->store;
        Record draft;
        // A random id keeps this draft distinct; local makes it a device-only draft.
        draft.setText("id", QStringLiteral("kept-%1").arg(QRandomGenerator::global()->generate()));
        draft.setInteger("version", 0);
        draft.setBool("local", true);
        store.drafts = {draft};
        OutgoingMail mail = mailTo(ServiceFixture::address, tagged("Fails"));
        mail.draft = draft;
        shared->fault(path, fault);
        QCOMPARE(await(send(store, mail)), std::optional<QString>(text));
        QCOMPARE(store.drafts.size(), std::size_t(1));
        // sameObject checks that the very draft set above is still there, not just an equal one.
        QVERIFY(store.drafts.front().sameObject(draft));
    }
};

QTEST_GUILESS_MAIN(TestSendingService)
#include "test_sending_service.moc"
