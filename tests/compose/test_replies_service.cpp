// Replies and signatures against the bundled service: a reply sent from the compose window
// joins the conversation of the message it answers, and a signature saved in its dialog comes
// back exactly as typed.
#include "client/base/message_order.h"
#include "client/compose/ui/compose_window.h"
#include "client/compose/ui/open_response.h"
#include "client/compose/ui/signature_dialog.h"
#include "client/service/endpoints.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Signed-in fixture shared by all slots, created in initTestCase and deleted in cleanupTestCase.
ServiceFixture* shared = nullptr;

QString tagged(const QString& text) {
    return text + u' ' + QString::number(QRandomGenerator::global()->generate());
}

std::optional<Record> withSubject(const RecordList& list, const QString& subject) {
    for (const Record& record : list)
        if (record.text("subject") == subject)
            return record;
    return std::nullopt;
}

// Reads mailboxes from the service itself, to check what was stored there rather than the local
// record.
RecordList serviceMailboxes() {
    return rows(MailboxApi::json(await(shared->store->call(endpoints::mailboxes))), "mailboxes");
}

} // namespace

class TestRepliesService : public QObject {
    Q_OBJECT
    QWidget* m_home = nullptr;

private slots:
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        shared->loadMail();
        QVERIFY(!shared->store->boxes.empty());
        m_home = new QWidget;
        m_home->resize(1000, 700);
        m_home->show();
    }
    void cleanupTestCase() {
        delete m_home;
        delete shared;
    }

    void replyJoinsTheConversation() {
        const QString subject = tagged("Lunch");
        // Delivers a message with this subject to the account and reloads mail, so the store has
        // it with a thread id for the reply to join.
        shared->deliver(subject, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        shared->loadMail();
        const std::optional<Record> original = withSubject(shared->store->messages, subject);
        QVERIFY(original);
        QVERIFY(!original->text("thread").isEmpty());

        // Opening a reply fills To with the original sender and puts Re: before the subject.
        QPointer<Compose> window =
            openResponse(*shared->store, m_home, *original, MessageAction::Reply);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->findChild<QLineEdit*>("to")->text(),
                 QStringLiteral("Bob Stone <bob@example.com>"));
        QCOMPARE(window->findChild<QLineEdit*>("subject")->text(), "Re: " + subject);
        QTest::keyClicks(window->findChild<QTextEdit*>("body"), QStringLiteral("Yes, noon."));
        window->findChild<QPushButton*>("send")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);

        // The reply appears among the store's messages in sent, and its thread must equal the
        // original's.
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(shared->store->messages, "Re: " + subject), 10000);
        const Record reply = *withSubject(shared->store->messages, "Re: " + subject);
        QCOMPARE(reply.text("folder"), QStringLiteral("sent"));
        QCOMPARE(reply.text("thread"), original->text("thread"));
        QVERIFY(reply.text("body").startsWith(QStringLiteral("Yes, noon.")));
    }

    // Spaces and line breaks around the text are kept on the service; the next compose window
    // starts with the trimmed block.
    void savedSignatureComesBackExactly() {
        const Record box = shared->store->boxes.front();
        // Leading spaces, a tab, a trailing space and trailing blank lines must all survive the
        // save.
        const QString typed = QStringLiteral("  Ann Lee\n\tChess club · 555 0100 \n\n");
        auto* dialog = new SignatureDialog(*shared->store, box, m_home);
        QPointer<SignatureDialog> open(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->findChild<QPlainTextEdit*>("signatureText")->setPlainText(typed);
        dialog->findChild<QPushButton*>("save")->click();
        // A successful save closes the dialog and WA_DeleteOnClose deletes it, so the QPointer
        // becomes null.
        QTRY_VERIFY_WITH_TIMEOUT(!open, 10000);

        QCOMPARE(box.text("signature"), typed);
        QCOMPARE(serviceMailboxes().front().text("signature"), typed);

        QPointer<Compose> window = openCompose(*shared->store, m_home);
        // A new message starts with two empty lines, the "-- " separator line and the signature
        // trimmed at both ends; the tab inside it stays.
        QCOMPARE(window->findChild<QTextEdit*>("body")->toPlainText(),
                 QStringLiteral("\n\n-- \nAnn Lee\n\tChess club · 555 0100"));
        window->findChild<QToolButton*>("close")->click();
        QTRY_VERIFY(!window);
    }

    // The service refuses: its sentence shows, the dialog stays open with the text, and the
    // mailbox keeps its signature.
    void refusedSaveShowsTheReason() {
        const Record box = shared->store->boxes.front();
        const QString before = box.text("signature");
        // Requests to mailboxes/ now fail with 400 and a JSON error whose text the dialog is
        // expected to show.
        shared->fault(QStringLiteral("mailboxes/"),
                      {{"status", 400},
                       {"content_type", "application/json"},
                       {"body", R"({"error": "Signature refused."})"}});
        SignatureDialog dialog(*shared->store, box, m_home);
        dialog.show();
        dialog.findChild<QPlainTextEdit*>("signatureText")->setPlainText("New one");
        auto* save = dialog.findChild<QPushButton*>("save");
        save->click();
        // The button reads Saving… right after the click, before the service has answered.
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        auto* error = dialog.findChild<QLabel*>("signatureError");
        QTRY_COMPARE_WITH_TIMEOUT(error->text(), QStringLiteral("Signature refused."), 10000);
        QVERIFY(dialog.isVisible());
        // After the failure the button is enabled again and the typed text is still there for
        // another try.
        QVERIFY(save->isEnabled());
        QCOMPARE(dialog.findChild<QPlainTextEdit*>("signatureText")->toPlainText(),
                 QStringLiteral("New one"));
        // The mailbox record keeps its old signature.
        QCOMPARE(box.text("signature"), before);
    }
};

QTEST_MAIN(TestRepliesService)
#include "test_replies_service.moc"
