// The add-account wizard driven as a user would, against the bundled service: the provider
// tiles, the address check, discovery of each kind, the Google confirmation, the sign-in in
// the browser (completed on the service's consent page), and the IMAP password step refused
// and accepted.
#include "client/accounts/ui/add_account.h"
#include "client/base/json_keys.h"
#include "client/store/mail_store.h"
#include "tests/accounts/account_screens.h"
#include "tests/accounts/browser_consent.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One signed-in service for all cases (signing in is slow by design).
ServiceFixture* shared = nullptr;

// Searches a given store rather than the shared one. The scripted cases create their own stores,
// although only the shared store is searched in this file.
std::optional<Record> mailboxOf(const MailStore& store, const QString& address) {
    for (const Record& box : store.boxes) {
        if (box.text(jsonKeys::address) == address)
            return box;
    }
    return std::nullopt;
}

// Types the address and presses "Continue", then waits until the wizard is idle again.
void continueWith(AddAccount& wizard, const QString& address) {
    wizard.emailField()->setText(address);
    wizard.primaryButton()->click();
    QTRY_VERIFY(!wizard.busy());
}

// Several labels may carry the name "subtitle", and only the one currently visible counts. The
// function returns an empty string when none is visible.
QString subtitleOf(AddAccount& wizard) {
    for (auto* label : wizard.findChildren<QLabel*>(QStringLiteral("subtitle"))) {
        if (label->isVisible())
            return label->text();
    }
    return {};
}

} // namespace

// Each case opens a fresh wizard on a fresh home widget and drives it through its public fields
// and buttons. Most cases use the shared signed-in service, while the scripted cases use a
// StoreFixture with canned replies.
class TestAddAccount : public QObject {
    Q_OBJECT

    QList<Notice> m_notices;
    std::unique_ptr<QWidget> m_home;
    // QPointer, because finishing the wizard may delete it, and the cases check !m_wizard for
    // that.
    QPointer<AddAccount> m_wizard;

    // Dereferences the tracked wizard, so this is valid only until the wizard is deleted.
    AddAccount& wizard() { return *m_wizard; }

private slots:
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
    }
    void cleanupTestCase() { delete shared; }

    void init() {
        m_notices.clear();
        shared->platform.urls->opened.clear();
        shared->platform.urls->accepts = true;
        m_home = std::make_unique<QWidget>();
        m_home->resize(1000, 800);
        m_home->show();
        m_wizard = new AddAccount(
            *shared->store, [this](Notice notice) { m_notices << notice; }, m_home.get());
        m_wizard->open();
        // Waiting for the wizard window to become active lets the focus checks and key clicks in
        // the cases reach it.
        QVERIFY(QTest::qWaitForWindowActive(m_wizard));
    }
    void cleanup() { m_home.reset(); }

    void aProviderTileLeavesTheCursorBeforeItsDomain() {
        QCOMPARE(subtitleOf(wizard()),
                 QStringLiteral("Its mail appears in Tarnwick on all your devices."));
        buttonNamed(&wizard(), QStringLiteral("Gmail"))->click();
        QTest::keyClicks(wizard().emailField(), QStringLiteral("kim"));
        QCOMPARE(wizard().emailField()->text(), QStringLiteral("kim@gmail.com"));
        QVERIFY(wizard().emailField()->hasFocus());

        // "Other" has no domain, so the field is emptied.
        buttonNamed(&wizard(), QStringLiteral("Other"))->click();
        QCOMPARE(wizard().emailField()->text(), QString());
        QCOMPARE(buttonNamed(&wizard(), QStringLiteral("Other"))->toolTip(),
                 QStringLiteral("Any IMAP mailbox, including your own domain"));
    }

    void theAddressIsCheckedBeforeAsking_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no full stop after the at sign") << "kim@example" << false;
        QTest::newRow("blank inside") << "kim smith@example.org" << false;
        QTest::newRow("nothing before the at sign") << "@example.org" << false;
        QTest::newRow("two at signs") << "kim@ex@ample.org" << false;
        QTest::newRow("empty") << "" << false;
        // Blanks around the address are trimmed before the check. The trimmed address then appears
        // on the password step and in the username field.
        QTest::newRow("blanks around") << "  kim@example.org  " << true;
    }
    void theAddressIsCheckedBeforeAsking() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        continueWith(wizard(), typed);
        if (!accepted) {
            QCOMPARE(wizard().errorText(), QStringLiteral("Enter a valid email address."));
            QVERIFY(showsText(&wizard(), QStringLiteral("Enter a valid email address.")));
            // A refused address never leaves the Email step, and the field keeps exactly what was
            // typed.
            QCOMPARE(wizard().step(), AddAccount::Step::Email);
            QCOMPARE(wizard().emailField()->text(), typed); // kept as typed
            return;
        }
        QCOMPARE(wizard().errorText(), QString());
        QCOMPARE(wizard().step(), AddAccount::Step::Password);
        QVERIFY(showsText(&wizard(), QStringLiteral("kim@example.org")));
        QCOMPARE(wizard().usernameField()->text(), QStringLiteral("kim@example.org"));
    }

    // The service's discovery decides the password step's fields, help and settings section.
    void discoveryFillsThePasswordStep_data() {
        QTest::addColumn<QString>("address");
        // The published row has SMTP port 465 with SSL and a help link, while the guessed row has
        // port 587 without SSL and opens with the server settings shown.
        QTest::addColumn<QStringList>("settings"); // username, IMAP host, port, SMTP host, port
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("help");
        QTest::newRow("published settings") << "kim@yahoo.com"
                                            << QStringList{"kim@yahoo.com", "imap.mail.yahoo.com",
                                                           "993", "smtp.mail.yahoo.com", "465"}
                                            << true << false << true;
        QTest::newRow("guessed settings open expanded")
            << "kim@tarnwick-example.org"
            << QStringList{"kim@tarnwick-example.org", "imap.tarnwick-example.org", "993",
                           "smtp.tarnwick-example.org", "587"}
            << false << true << false;
    }
    void discoveryFillsThePasswordStep() {
        QFETCH(QString, address);
        QFETCH(QStringList, settings);
        QFETCH(bool, ssl);
        QFETCH(bool, expanded);
        QFETCH(bool, help);
        continueWith(wizard(), address);
        QCOMPARE(wizard().errorText(), QString());
        QCOMPARE(wizard().step(), AddAccount::Step::Password);
        const QStringList shown{wizard().usernameField()->text(), wizard().imapHostField()->text(),
                                wizard().imapPortField()->text(), wizard().smtpHostField()->text(),
                                wizard().smtpPortField()->text()};
        QCOMPARE(shown, settings);
        QCOMPARE(wizard().smtpSslBox()->isChecked(), ssl);
        QCOMPARE(wizard().showsServerSettings(), expanded);
        QCOMPARE(wizard().imapHostField()->isVisible(), expanded);
        QCOMPARE(buttonNamed(&wizard(), QStringLiteral("Create an app password")) != nullptr, help);
        QVERIFY(buttonNamed(&wizard(), QStringLiteral("Back")));
        QVERIFY(wizard().passwordField()->hasFocus());

        // The settings section folds and unfolds; the password shows and hides.
        buttonNamed(&wizard(), QStringLiteral("Server settings"))->click();
        QCOMPARE(wizard().imapHostField()->isVisible(), !expanded);
        QCOMPARE(wizard().passwordField()->echoMode(), QLineEdit::Password);
        // The show and hide toggle is the first action on the password field. Its tooltip names
        // what the next trigger will do.
        QAction* toggle = wizard().passwordField()->actions().value(0);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Show password"));
        toggle->trigger();
        QCOMPARE(wizard().passwordField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Hide password"));
        if (help) {
            buttonNamed(&wizard(), QStringLiteral("Create an app password"))->click();
            // The help link is expected to open only as an https URL.
            QTRY_COMPARE(shared->platform.urls->opened.size(), 1);
            QCOMPARE(shared->platform.urls->opened[0].scheme(), QStringLiteral("https"));
        }
    }

    // Microsoft: the sign-in page opens in the browser; once the user agrees there, "Done"
    // synchronises and the mailbox is on the device.
    void microsoftFinishesInTheBrowser() {
        continueWith(wizard(), QStringLiteral("kim@outlook.com"));
        QCOMPARE(wizard().errorText(), QString());
        QCOMPARE(wizard().step(), AddAccount::Step::Browser);
        QCOMPARE(subtitleOf(wizard()),
                 QStringLiteral("Sign in to Microsoft and allow Tarnwick to read and send your "
                                "mail. Then come back here; the account appears automatically."));
        QCOMPARE(wizard().primaryButton()->text(), QStringLiteral("Done"));
        // The sign-in page opens without a further click, on the service's consent route.
        QTRY_COMPARE(shared->platform.urls->opened.size(), 1);
        const QUrl page = shared->platform.urls->opened[0];
        QVERIFY(page.toString().startsWith(shared->service.origin() + "/oauth/consent/"));

        QCOMPARE(agreeInBrowser(page, QStringLiteral("kim@outlook.com"), true), 200);
        // "Done" closes the wizard, and the sync afterwards makes the new mailbox appear in the
        // store with provider "microsoft".
        wizard().primaryButton()->click();
        QVERIFY(!m_wizard || !m_wizard->isVisible());
        QTRY_VERIFY(mailboxOf(*shared->store, QStringLiteral("kim@outlook.com")).has_value());
        QCOMPARE(mailboxOf(*shared->store, QStringLiteral("kim@outlook.com"))->text("provider"),
                 QStringLiteral("microsoft"));
    }

    // Google: the disclosure is confirmed first; declining keeps the wizard where it was.
    void googleIsConfirmedBeforeTheBrowserOpens() {
        wizard().emailField()->setText(QStringLiteral("lee@gmail.com"));
        wizard().primaryButton()->click();
        QTRY_VERIFY(openDialog(QStringLiteral("question")));
        QDialog* question = openDialog(QStringLiteral("question"));
        QCOMPARE(question->windowTitle(), QStringLiteral("Connect Gmail"));
        QVERIFY(showsText(question, QStringLiteral("Connect Gmail")));
        // The primary button stays disabled while the Gmail question is open, so a second press
        // cannot start another request.
        QVERIFY(!wizard().primaryButton()->isEnabled()); // busy while it asks
        QVERIFY(answerQuestion(QStringLiteral("Cancel")));
        QTRY_VERIFY(!wizard().busy());
        QCOMPARE(wizard().step(), AddAccount::Step::Email);
        QCOMPARE(wizard().errorText(), QString());
        QVERIFY(shared->platform.urls->opened.isEmpty());

        // The address is still in the field after cancelling, so the same click asks the question
        // again.
        wizard().primaryButton()->click();
        QVERIFY(answerQuestion(QStringLiteral("Continue to Google")));
        QTRY_VERIFY(!wizard().busy());
        QCOMPARE(wizard().step(), AddAccount::Step::Browser);
        QVERIFY(subtitleOf(wizard()).startsWith(QStringLiteral("Sign in to Google and allow")));
        QTRY_COMPARE(shared->platform.urls->opened.size(), 1);
    }

    void theImapStepRefusesThenConnects() {
        const QString address = QStringLiteral("pat@tarnwick-example.net");
        continueWith(wizard(), address);
        QCOMPARE(wizard().step(), AddAccount::Step::Password);

        // Sending with an empty password is refused before anything reaches the service.
        wizard().primaryButton()->click();
        QTRY_VERIFY(!wizard().busy());
        QCOMPARE(wizard().errorText(), QStringLiteral("Enter the password for this mailbox."));

        // The service refuses a host that is no DNS name; its sentence is shown as it is.
        wizard().passwordField()->setText(QStringLiteral("app-pass"));
        wizard().imapHostField()->setText(QStringLiteral("not a host"));
        QTest::keyClick(wizard().passwordField(), Qt::Key_Return);
        QTRY_VERIFY(!wizard().busy());
        // The service's own error sentence is shown, not the general one used when the service
        // cannot be reached.
        QVERIFY(!wizard().errorText().isEmpty());
        QVERIFY(wizard().errorText() !=
                QStringLiteral("Tarnwick could not be reached. Try again."));
        QCOMPARE(wizard().imapHostField()->text(), QStringLiteral("not a host"));
        QCOMPARE(wizard().step(), AddAccount::Step::Password);

        // "Back" returns to the Email step, clears the error and keeps the password and host
        // fields as they were.
        buttonNamed(&wizard(), QStringLiteral("Back"))->click();
        QCOMPARE(wizard().step(), AddAccount::Step::Email);
        QCOMPARE(wizard().errorText(), QString());
        QCOMPARE(wizard().passwordField()->text(), QStringLiteral("app-pass"));
        QCOMPARE(wizard().imapHostField()->text(), QStringLiteral("not a host"));

        // Continuing again runs discovery once more, which overwrites "not a host" with discovered
        // settings before "Connect" is clicked.
        continueWith(wizard(), address); // discovery fills the settings again
        wizard().primaryButton()->click();
        QTRY_VERIFY(!m_wizard || !m_wizard->isVisible());
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, address + " is connected. Its mail appears in a minute.");
        std::optional<Record> joined = mailboxOf(*shared->store, address);
        // The mailbox is already in the store when the wizard closes, because the wizard waited
        // for the sync. Its non-empty last_error shows that it joined even though its servers
        // report a problem.
        QVERIFY(joined.has_value()); // the wizard waited for the sync
        QVERIFY(!joined->text("last_error").isEmpty());
    }

    void aDroppedConnectionShowsTheGeneralSentence() {
        // Qt sends a GET again once when a kept-alive connection drops, so it drops twice.
        shared->fault(QStringLiteral("mailboxes/discover/"), {{"close", true}, {"times", 2}});
        continueWith(wizard(), QStringLiteral("kim@tarnwick-example.org"));
        QCOMPARE(wizard().errorText(), QStringLiteral("Tarnwick could not be reached. Try again."));
        QCOMPARE(wizard().step(), AddAccount::Step::Email);
        // The wizard is idle again, so the user can retry.
        QVERIFY(wizard().primaryButton()->isEnabled());
    }

    // Replies the bundled service does not give, from a scripted one: an OAuth provider whose
    // sign-in is off, and pages that are no web links, which never reach the browser.
    void unusualDiscoveryReplies_data() {
        QTest::addColumn<QString>("discovery");
        QTest::addColumn<QString>("start");
        // Stored as int because the data column cannot hold the wizard's step type directly.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("error");
        QTest::newRow("Google sign-in off")
            << "{\"provider\":\"google\",\"oauth\":false}"
            << "{}" << int(AddAccount::Step::Email) << "This sign-in is not available right now.";
        // A start reply whose URL is a file path moves the wizard to the Browser step with no
        // error. The check at the end shows nothing is opened.
        QTest::newRow("a sign-in page that is a local file")
            << "{\"provider\":\"microsoft\"}"
            << "{\"url\":\"file:///etc/passwd\"}" << int(AddAccount::Step::Browser) << "";
        QTest::newRow("an app-password page that is a local file")
            << "{\"provider\":\"imap\",\"help\":\"Make one.\",\"help_url\":\"file:///bin/sh\"}"
            << "{}" << int(AddAccount::Step::Password) << "";
    }
    void unusualDiscoveryReplies() {
        QFETCH(QString, discovery);
        QFETCH(QString, start);
        QFETCH(int, step);
        QFETCH(QString, error);
        // A scripted server instead of the shared service, with its own store and fake platform.
        // opened is therefore checked on fixture.fakes, not on shared.
        StoreFixture fixture;
        fixture.server.reply("GET", "/api/native/mailboxes/discover/",
                             {200, discovery.toStdString()});
        fixture.server.reply("POST", "/api/native/oauth/microsoft/start/",
                             {200, start.toStdString()});
        AddAccount scripted(fixture.store, {}, m_home.get());
        scripted.open();
        continueWith(scripted, QStringLiteral("kim@example.org"));
        QCOMPARE(int(scripted.step()), step);
        QCOMPARE(scripted.errorText(), error);
        // No confirmation question appears in any row, including the Google one, because Google's
        // sign-in is off there.
        QVERIFY(!openDialog(QStringLiteral("question")));
        if (auto* help = buttonNamed(&scripted, QStringLiteral("Create an app password")))
            help->click();
        // Gives any asynchronous URL opening time to happen, so that an empty list afterwards
        // means nothing was opened.
        QTest::qWait(50);
        QVERIFY(fixture.fakes.urls->opened.isEmpty());
    }

    // What "Connect" sends, seen by a scripted server: the address trimmed, the password as
    // typed, ports that are no numbers replaced, an undecided SSL box as false. While the
    // request runs the buttons rest and Enter sends nothing more.
    void theMailboxIsSentAsTypedAndOneRequestRunsAtATime() {
        StoreFixture fixture;
        fixture.server.reply("GET", "/api/native/mailboxes/discover/",
                             {200, "{\"provider\":\"imap\",\"smtp_ssl\":\"yes\"}"});
        // The 400 ms delay keeps the request running while the busy checks and the extra Enter
        // below run.
        CannedReply slow{200, "{\"mailbox\":{}}"};
        slow.delay = std::chrono::milliseconds(400);
        fixture.server.reply("POST", "/api/native/mailboxes/", slow);
        AddAccount scripted(fixture.store, {}, m_home.get());
        scripted.open();
        continueWith(scripted, QStringLiteral("  Sam@Example.com "));
        QCOMPARE(scripted.smtpSslBox()->isChecked(), false); // only exactly true counts
        scripted.passwordField()->setText(QStringLiteral(" "));
        scripted.imapPortField()->setText(QStringLiteral("ninety"));
        scripted.smtpPortField()->setText(QStringLiteral(" 2525 "));
        scripted.smtpSslBox()->setTristate(true);
        scripted.smtpSslBox()->setCheckState(Qt::PartiallyChecked);
        scripted.primaryButton()->click();
        QVERIFY(scripted.busy());
        QVERIFY(!scripted.primaryButton()->isEnabled());
        QVERIFY(!scripted.cancelButton()->isEnabled());
        QVERIFY(!scripted.backButton()->isEnabled());
        QCOMPARE(scripted.primaryButton()->text(), QString());
        // Pressing Enter during the running request must not send a second one, and the single
        // entry in sent below confirms this.
        QTest::keyClick(scripted.passwordField(), Qt::Key_Return);
        QTRY_VERIFY(!scripted.isVisible());

        const auto sent = fixture.server.requestsTo("/api/native/mailboxes/");
        QCOMPARE(sent.size(), size_t(1));
        // Discovery also received the trimmed address.
        QCOMPARE(fixture.server.requestsTo("/api/native/mailboxes/discover/")[0].param("email"),
                 std::string("Sam@Example.com"));
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(sent[0].body)).object();
        // Expected request body for the inputs above: "ninety" is not a number, so imap_port falls
        // back to 993. " 2525 " is trimmed to 2525. The partly checked box counts as false. The
        // hosts are empty because discovery gave none. The single-blank password is sent
        // unchanged.
        const QJsonObject expected{{"address", "Sam@Example.com"},
                                   {"label", "Sam@Example.com"},
                                   {"username", "Sam@Example.com"},
                                   {"password", " "},
                                   {"imap_host", ""},
                                   {"imap_port", 993},
                                   {"smtp_host", ""},
                                   {"smtp_port", 2525},
                                   {"smtp_ssl", false}};
        QCOMPARE(body, expected);
    }
};

QTEST_MAIN(TestAddAccount)
#include "test_add_account.moc"
