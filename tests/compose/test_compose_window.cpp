// The compose window driven through its widgets against the bundled service.
#include "client/base/message_order.h"
#include "client/compose/ui/compose_window.h"
#include "client/later/later_times.h"
#include "client/platform/platform.h"
#include "client/service/endpoints.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/store/mail_store_p.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One signed-in fixture with the bundled service, created in initTestCase and deleted in
// cleanupTestCase; every slot shares its store, so drafts from earlier slots are still there.
ServiceFixture* shared = nullptr;

// Hands out the files a test prepared, as the user's choice.
class PreparedFiles : public FileChooser {
public:
    // Set by a test before clicking attach; chooseFiles hands it over and leaves it empty, so each
    // list is offered once.
    std::vector<ChosenFile> next;
    QCoro::Task<std::vector<ChosenFile>> chooseFiles() override {
        co_return std::exchange(next, {});
    }
};

// Appends a random number so withSubject matches only the record this test made, not drafts that
// other slots or earlier runs left on the shared service.
QString tagged(const QString& text) {
    return text + u' ' + QString::number(QRandomGenerator::global()->generate());
}

// Reads the drafts page straight from the service rather than the store's local list, to show what
// reached it.
RecordList serviceDrafts() {
    Record page = MailboxApi::json(await(shared->store->call(endpoints::draftsPage)));
    return rows(page, "drafts");
}

std::optional<Record> withSubject(const RecordList& list, const QString& subject) {
    for (const Record& record : list)
        if (record.text("subject") == subject)
            return record;
    return std::nullopt;
}

// Looks a widget up by object name and ends the whole run with qFatal when it is missing, so later
// lines never dereference null.
template <typename T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Toolbar buttons are found by accessible name, the label a screen reader gets, rather than by
// object name.
QToolButton* toolbarButton(QWidget* window, const QString& label) {
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->accessibleName() == label)
            return button;
    qFatal("no button %s", qPrintable(label));
}

} // namespace

class TestComposeWindow : public QObject {
    Q_OBJECT
    QWidget* m_home = nullptr;
    std::shared_ptr<PreparedFiles> m_files = std::make_shared<PreparedFiles>();

    // Opens a compose window over m_home, optionally continuing a draft or starting from a preset;
    // the QPointer becomes null once the window is deleted, which the tests use to see it close.
    QPointer<Compose> open(std::optional<Record> draft = {}, std::optional<Record> preset = {}) {
        QPointer<Compose> window = openCompose(*shared->store, m_home, draft, preset);
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the compose window did not show");
        return window;
    }

private slots:
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        shared->loadMail();
        QVERIFY(!shared->store->boxes.empty());
        // Installs PreparedFiles as the platform's file chooser so the attach button takes files
        // from m_files instead of a dialog.
        platform().files = m_files;
        m_home = new QWidget;
        m_home->resize(1000, 700);
        m_home->show();
    }
    void cleanupTestCase() {
        delete m_home;
        delete shared;
    }

    // A burst of typing saves once, 800 ms after the last key; the draft reaches the service.
    void typingSavesAfterTheDelay() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Plans");
        QTest::keyClicks(child<QLineEdit>(window, "to"), ServiceFixture::address);
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral("See you at noon"));
        // Halfway through the delay nothing may be in the local drafts yet; then the draft must
        // appear in the store and, later, on the service.
        QTest::qWait(Compose::saveDelayMs / 2);
        QVERIFY(!withSubject(shared->store->drafts, subject));
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(shared->store->drafts, subject), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(serviceDrafts(), subject), 5000);
        QTRY_VERIFY(child<QLabel>(window, "stateText")->text().startsWith("Draft saved at "));
        QCOMPARE(withSubject(serviceDrafts(), subject)->text("body"),
                 QStringLiteral("See you at noon"));
        child<QToolButton>(window, "close")->click();
        QTRY_VERIFY(!window);
    }

    // Another device changed the draft on the service meanwhile: the window's next upload
    // conflicts, both texts are kept, and the window says so where the user is looking.
    void conflictShowsInTheWindow() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Shared");
        QTest::keyClicks(child<QLineEdit>(window, "to"), ServiceFixture::address);
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral("First words"));
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(serviceDrafts(), subject), 5000);

        // Plays the other device: a copy of the service's draft gets a new body and is uploaded
        // directly through the store's call, not through the window, so the window still holds the
        // older version.
        Record elsewhere = withSubject(serviceDrafts(), subject)->copy();
        elsewhere.setText("body", QStringLiteral("Words from the other device"));
        Request upload;
        upload.body = elsewhere.toJsonText();
        QCOMPARE(await(shared->store->call(endpoints::uploadDraft, std::move(upload))).status, 200);

        // Typing again starts the window's next save, which now meets the newer version on the
        // service.
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral(" and more"));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window, "stateText")->text(),
                                  QStringLiteral("A draft changed on another device. Both "
                                                 "versions were kept."),
                                  5000);
        // The window's text is kept locally under the subject with " (device copy)" appended,
        // while the service keeps the other device's body.
        std::optional<Record> copy =
            withSubject(shared->store->drafts, subject + QStringLiteral(" (device copy)"));
        QVERIFY(copy);
        QCOMPARE(copy->text("body"), QStringLiteral("First words and more"));
        QCOMPARE(withSubject(serviceDrafts(), subject)->text("body"),
                 QStringLiteral("Words from the other device"));
        child<QToolButton>(window, "close")->click();
        QTRY_VERIFY(!window);
    }

    void closingUntouchedSavesNothing() {
        // Counts local drafts before opening so the check holds whatever earlier slots left
        // behind.
        const std::size_t before = shared->store->drafts.size();
        QPointer<Compose> window = open();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window);
        QCOMPARE(shared->store->drafts.size(), before);
    }

    // Escape saves what was typed before the window goes.
    void escapeSavesFirst() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Quick");
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window);
        QVERIFY(withSubject(shared->store->drafts, subject));
    }

    void sendNeedsRecipientAndText() {
        QPointer<Compose> window = open();
        QTest::keyClicks(child<QLineEdit>(window, "to"), ServiceFixture::address);
        // A body of spaces only counts as no message, so Send refuses and shows the error.
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral("   "));
        child<QPushButton>(window, "send")->click();
        QCOMPARE(child<QLabel>(window, "errorText")->text(),
                 QStringLiteral("Add a recipient and a message."));
        QVERIFY(child<QLabel>(window, "errorText")->isVisible());
        // The window stays open after the refusal, so it is deleted here.
        window->deleteLater();
    }

    // A bold word sent to one's own address arrives as HTML, with the file attached.
    void sendBoldWithAttachment() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Bold");
        QTest::keyClicks(child<QLineEdit>(window, "to"), ServiceFixture::address);
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        auto* body = child<QTextEdit>(window, "body");
        // Bold is switched on before "Big" and off after it, so only that word is bold and the
        // body must go out as HTML.
        toolbarButton(window, "Bold")->click();
        QTest::keyClicks(body, QStringLiteral("Big"));
        toolbarButton(window, "Bold")->click();
        QTest::keyClicks(body, QStringLiteral(" news"));
        // The declared size 9 is the byte length of the content given.
        m_files->next = {{"plan.pdf", 9, QByteArray("%PDF-1.4\n")}};
        child<QToolButton>(window, "attach")->click();
        QTRY_COMPARE(child<QWidget>(window, "attachedFiles")->findChildren<QFrame*>().isEmpty(),
                     false);
        // An attached file disables Send later, and the tooltip gives the reason.
        QVERIFY(!child<QToolButton>(window, "sendLater")->isEnabled());
        QCOMPARE(child<QToolButton>(window, "sendLater")->toolTip(),
                 QStringLiteral("Messages with attachments cannot be scheduled yet"));
        // Ctrl+Return sends; the window deletes itself once sending finishes, which can take a
        // while against the service.
        QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
        std::optional<Record> arrived;
        // Sent to the account's own address, the message exists both in sent and in inbox; the
        // folder check picks the delivered copy.
        for (const Record& message : shared->store->messages)
            if (message.text("subject") == subject && message.text("folder") == "inbox")
                arrived = message;
        QVERIFY(arrived);
        QVERIFY(arrived->isTrue("has_html"));
        QVERIFY(arrived->isTrue("has_attachments"));
        QCOMPARE(arrived->text("body").trimmed(), QStringLiteral("Big news"));
        // Sending removes the draft from the store.
        QVERIFY(!withSubject(shared->store->drafts, subject));
    }

    void tenFilesAtMost() {
        QPointer<Compose> window = open();
        // Nine files and then three offer twelve in all; the window keeps ten and reports the
        // limit.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < (round == 0 ? 9 : 3); ++i)
                m_files->next.push_back({QStringLiteral("f%1.txt").arg(i), 1, "x"});
            child<QToolButton>(window, "attach")->click();
            QTRY_VERIFY(child<QToolButton>(window, "attach")->isVisible());
        }
        QCOMPARE(child<QLabel>(window, "errorText")->text(),
                 QStringLiteral("You can attach up to 10 files."));
        // Only direct child frames are counted, one per attached file as the expected ten shows.
        QCOMPARE(child<QWidget>(window, "attachedFiles")
                     ->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
                 10);
        window->deleteLater();
    }

    // Send later: the later dialog's first choice schedules the message; it stays among the
    // drafts with its time, not local.
    void sendLaterSchedules() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Tomorrow");
        QTest::keyClicks(child<QLineEdit>(window, "to"), QStringLiteral("someone@example.org"));
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral("Later, please"));
        child<QToolButton>(window, "sendLater")->click();
        QDialog* later = nullptr;
        // The lookup is retried until the pickLater dialog exists.
        QTRY_VERIFY((later = window->findChild<QDialog*>(QStringLiteral("pickLater"))));
        QList<QPushButton*> options = later->findChildren<QPushButton*>("laterOption");
        QVERIFY(options.size() >= 3);
        QCOMPARE(options.last()->accessibleName(), QStringLiteral("Pick date and time…"));
        const QString choice = options.first()->accessibleName();
        // The expected time is taken from the same laterChoices list the dialog's first button is
        // checked against, computed before the click.
        const QDateTime expected = laterChoices(now()).first().when;
        options.first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
        const std::optional<Record> scheduled = withSubject(shared->store->drafts, subject);
        QVERIFY2(scheduled, qPrintable(choice));
        // A scheduled draft is held on the service, so local is false, and send_at is the chosen
        // time in UTC ISO form.
        QVERIFY(!scheduled->isTrue("local"));
        QCOMPARE(scheduled->text("send_at"), expected.toUTC().toString(Qt::ISODate));
    }

    // Leaving the app with unsaved edits saves them on this device at once.
    void leavingTheAppSavesOnTheDevice() {
        QPointer<Compose> window = open();
        const QString subject = tagged("Away");
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        // As the platform tells the application when the user switches to another program.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        // The timeout is half the save delay, so the draft can only come from the reaction to the
        // state change and not from the typing timer; local marks it as saved on the device.
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(shared->store->drafts, subject),
                                 Compose::saveDelayMs / 2);
        QVERIFY(withSubject(shared->store->drafts, subject)->isTrue("local"));
        window->deleteLater();
    }

    // The app dies while the draft is on its way up: after a restart the draft is there,
    // read from the device's cache, and the service gets it in the end.
    void draftSurvivesAKillMidUpload() {
        // Test mode points QStandardPaths at test locations, so the cache written here stays out
        // of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        auto& vault = shared->platform.vault->values;
        // These vault entries let a fresh MailStore sign in on init without the fixture, as after
        // a restart.
        vault.insert("server", shared->service.origin());
        vault.insert("token", *shared->store->token);
        vault.insert("email", ServiceFixture::address);
        auto first = std::make_unique<MailStore>();
        await(first->init());
        QVERIFY(!first->boxes.empty());
        QWidget home;
        home.resize(900, 700);
        home.show();
        QPointer<Compose> window = openCompose(*first, &home);
        const QString subject = tagged("Unfinished");
        // Requests to drafts/ are answered with status 500 only after 4000 ms, so the upload is
        // still in flight when the store goes away.
        shared->fault("drafts/", QJsonObject{{"status", 500}, {"delay_ms", 4000}, {"body", "{}"}});
        QTest::keyClicks(child<QLineEdit>(window, "to"), ServiceFixture::address);
        QTest::keyClicks(child<QLineEdit>(window, "subject"), subject);
        QTest::keyClicks(child<QTextEdit>(window, "body"), QStringLiteral("Half a sente"));
        // Saved on the device; the upload hangs in the service.
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(first->drafts, subject), 3000);
        QTest::qWait(200);
        // Confirms the upload queue is still busy at the moment of the kill.
        QVERIFY(StoreInternals::draftUploads(*first).busy());
        delete window;
        first->dispose();
        first.release()->deleteLater(); // the process ends: nothing more runs for it

        // A second store reads the drafts back from the device cache; persistCache is off so this
        // one writes nothing.
        MailStore restarted;
        restarted.persistCache = false;
        await(restarted.init());
        const std::optional<Record> kept = withSubject(restarted.drafts, subject);
        QVERIFY(kept);
        QCOMPARE(kept->text("body"), QStringLiteral("Half a sente"));
        // The restarted store has up to 15 s to get the draft to the service; the vault keys,
        // cache_key among them, are then removed so later slots start without them.
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(serviceDrafts(), subject), 15000);
        for (const char* key : {"server", "token", "email", "cache_key"})
            vault.remove(key);
    }

    // A continued scheduled draft says so until sending starts.
    void scheduledDraftShowsItsTime() {
        Record draft;
        draft.setText("id", QStringLiteral("sched-1"));
        draft.setInteger("version", 1);
        draft.setInteger("mailbox_id", *shared->store->boxes.front().integer("id"));
        draft.setText("recipient", QStringLiteral("a@example.org"));
        draft.setText("subject", QStringLiteral("Report"));
        draft.setText("body", QStringLiteral("Attached"));
        // A send_at ten days ahead makes this a scheduled draft when it is opened.
        draft.setText("send_at", QDateTime::currentDateTimeUtc().addDays(10).toString(Qt::ISODate));
        QPointer<Compose> window = open(draft);
        auto* notice = child<QLabel>(window, "scheduleNotice");
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().startsWith("Scheduled for "));
        QVERIFY(notice->text().endsWith(
            ". Changing it cancels the schedule; send or schedule again when done."));
        // The state line stays at Draft, since nothing has been edited or saved yet.
        QCOMPARE(child<QLabel>(window, "stateText")->text(), QStringLiteral("Draft"));
        window->deleteLater();
    }

    // A preset opens ready: a reply's recipient and subject in place, the cursor in the text.
    void presetOpensReady() {
        Record preset;
        preset.setText("title", QStringLiteral("Reply"));
        preset.setInteger("mailbox_id", *shared->store->boxes.front().integer("id"));
        preset.setText("recipient", QStringLiteral("bob@example.com"));
        preset.setText("cc", QStringLiteral("carol@example.com"));
        preset.setText("subject", QStringLiteral("Re: Lunch"));
        // The body starts with two empty lines before the quote, and the focus check shows the
        // cursor lands in the text.
        preset.setText("body", QStringLiteral("\n\n> earlier text"));
        QPointer<Compose> window = open(std::nullopt, preset);
        QCOMPARE(child<QLabel>(window, "composeTitle")->text(), QStringLiteral("Reply"));
        QCOMPARE(child<QLineEdit>(window, "cc")->text(), QStringLiteral("carol@example.com"));
        // Cc holds text so its field is shown, while the empty Bcc field stays hidden.
        QVERIFY(child<QLineEdit>(window, "cc")->isVisible());
        QVERIFY(!child<QLineEdit>(window, "bcc")->isVisible());
        QTRY_VERIFY(child<QTextEdit>(window, "body")->hasFocus());
        QCOMPARE(child<QTextEdit>(window, "body")->toPlainText(),
                 QStringLiteral("\n\n> earlier text"));
        child<QToolButton>(window, "close")->click();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestComposeWindow)
#include "test_compose_window.moc"
