#include "client/app/root_window.h"
#include "client/base/vault_keys.h"
#include "client/session/ui/sign_in_screen.h"
#include "client/session/ui/sign_out_dialog.h"
#include "client/store/mail_store.h"
#include "client/store/sign_in_texts.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/service_process.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString kDev = origins::localDevelopment; // the bundled service listens here
// The production origin comes from a function, and the permission table and link test compare
// against it.
const QString kProduction = origins::production();
using Values = QHash<QString, QString>;

// Builds a draft marked local with version 0. The tests put it in store.drafts to make the store
// refuse to change account or to ask before signing out.
Record localDraft() {
    Record draft;
    draft.setText("id", "7d3f4c1e-2b8a-4f6e-9c0d-1a2b3c4d5e6f");
    draft.setInteger("version", 0);
    draft.setText("subject", "unsent");
    draft.setBool("local", true);
    return draft;
}

// Returns the first descendant button whose text matches exactly, or nullptr. Callers that
// dereference the result straight away rely on the button being there.
QPushButton* buttonNamed(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Answers the next modal question with the button of that text; returns its title.
QString answerDialog(const QString& answer) {
    // The dialog opens from inside a coroutine the test has already started, so the helper polls
    // events in 20 ms slices for up to 5 s until a QMessageBox becomes the active modal widget.
    QMessageBox* box = nullptr;
    QDeadlineTimer deadline(5000);
    while (!box && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    if (!box)
        return QString();
    // The title and informative text are joined by a newline, so callers can check the heading
    // alone with section('\n', 0, 0).
    QString title = box->windowTitle() + u'\n' + box->informativeText();
    QPushButton* button = buttonNamed(box, answer);
    if (button)
        button->click();
    // An empty string means either no dialog appeared or no button had that text. In both cases a
    // QCOMPARE against the expected title fails instead of the test waiting forever.
    return button ? title : QString();
}

// Makes the service's next answers under /api/native/`path` fail as described.
// Delivers a message to a@x.test now.
void deliver(const QString& subject) {
    httplib::Client control("127.0.0.1", 8877);
    // The subject is spliced into the JSON as it is, so callers pass subjects without double
    // quotes or backslashes.
    QByteArray body =
        R"({"to":"a@x.test","sender":"Bob <bob@example.com>","body":"Hi","subject":")" +
        subject.toUtf8() + "\"}";
    auto result = control.Post("/__test__/deliver", body.toStdString(), "application/json");
    // QVERIFY inside a void helper returns only from the helper, and the calling test goes on
    // after the failure is recorded.
    QVERIFY(result && result->status == 200);
}

void fault(const QString& path, const QByteArray& json) {
    httplib::Client control("127.0.0.1", 8877);
    // `json` holds member text without braces. For example, path "login/" with "\"status\":500"
    // posts {"path":"/api/native/login/","status":500}. An empty path names /api/native/ itself,
    // which signOutAsksAboutUnsyncedDrafts uses to take the client offline.
    QByteArray body = "{\"path\":\"/api/native/" + path.toUtf8() + "\"," + json + "}";
    auto result = control.Post("/__test__/fault", body.toStdString(), "application/json");
    QVERIFY(result && result->status == 200);
}

} // namespace

// The service process lives for the whole run, while the data folder and fakes are rebuilt for
// each test in init.
class TestSignIn : public QObject {
    Q_OBJECT
    std::unique_ptr<ServiceProcess> m_service;
    // Replacing this in init destroys the previous QTemporaryDir, which removes the files the last
    // test wrote.
    std::unique_ptr<QTemporaryDir> m_dataHome;
    // Rebuilt before each test, so the vault values, vault log and list of opened URLs start from
    // a new fake.
    std::unique_ptr<FakePlatform> m_fakes;

    // Vault values must be in place before readSavedSession runs, because that call loads the
    // saved session from the vault into the store.
    MailStore* device(MailStore& store, const Values& vault) {
        m_fakes->vault->values = vault;
        await(store.readSavedSession());
        return &store;
    }

private slots:
    void initTestCase() {
        // The service shares its port with any earlier copy left running, which would answer
        // some of the requests meant for this one.
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", 8877);
        QVERIFY2(!probe.waitForConnected(500), "something already listens on 127.0.0.1:8877");
        // The two accounts are given as address:password, and the tests below sign in with exactly
        // these pairs.
        m_service = std::make_unique<ServiceProcess>(
            QStringList{"a@x.test:pass-a", "b@x.test:pass-b"}, QStringList{"--port", "8877"});
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorOutput()));
        // Several tests compare store.server and the vault's "server" against kDev, so the service
        // must report that origin.
        QCOMPARE(m_service->origin(), kDev);
    }
    void init() {
        m_dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_dataHome->path().toUtf8());
        m_fakes = std::make_unique<FakePlatform>();
        // The reset result is not checked. A failed reset would show up later as leftover
        // delivered mail or faults.
        httplib::Client("127.0.0.1", 8877).Post("/__test__/reset", "{}", "application/json");
    }

    // Production is permitted from any current server. A legacy server is permitted only when it
    // is the current one. A non-legacy, non-production origin is refused even when it equals the
    // current one.
    void permittedServers_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("permitted");
        QTest::newRow("production from anywhere") << kProduction << "https://x.test" << true;
        QTest::newRow("the same legacy server") << kDev << kDev << true;
        QTest::newRow("another legacy server") << origins::legacy() << kDev << false;
        QTest::newRow("legacy from production") << kDev << kProduction << false;
        QTest::newRow("same but not legacy") << "https://x.test"
                                             << "https://x.test" << false;
    }
    void permittedServers() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QTEST(MailStore::isPermittedLoginServer(candidate, current), "permitted");
    }

    // Each row expects the login to be refused with `message` before any request reaches the
    // service.
    void refusedBeforeAnyRequest_data() {
        QTest::addColumn<Values>("vault");
        QTest::addColumn<bool>("unsyncedDraft");
        QTest::addColumn<QString>("typedEmail");
        QTest::addColumn<QString>("typedServer");
        QTest::addColumn<QString>("message");
        QTest::newRow("production device, local server")
            << Values{} << false << "a@x.test" << kDev << texts::onlyProduction();
        // An http URL that is not permitted still gets onlyProduction, which shows that the
        // permission check runs before the HTTPS check.
        QTest::newRow("permission is checked before HTTPS")
            << Values{{"server", kDev}} << false << "a@x.test"
            << "http://mail.example.com" << texts::onlyProduction();
        // An empty typed server differs from the saved kDev, so unsynced drafts block the sign-in
        // even though the address matches.
        QTest::newRow("drafts and another server")
            << Values{{"server", kDev}, {"email", "a@x.test"}} << true << "a@x.test"
            << "" << texts::draftsBelongToPreviousAccount;
        // kDev + "/" names the saved server, since a trailing slash is stripped (see the screen
        // test), so only the changed address triggers the refusal.
        QTest::newRow("drafts and another address")
            << Values{{"server", kDev}, {"email", "a@x.test"}} << true << "b@x.test" << kDev + "/"
            << texts::draftsBelongToPreviousAccount;
    }
    void refusedBeforeAnyRequest() {
        QFETCH(Values, vault);
        QFETCH(bool, unsyncedDraft);
        QFETCH(QString, typedEmail);
        QFETCH(QString, typedServer);
        MailStore store;
        device(store, vault);
        if (unsyncedDraft)
            store.drafts = {localDraft()};
        // If a login request were sent, the status would become "reached" rather than the expected
        // sentence, so this fault proves that no request went out.
        fault("login/", "\"status\":500,\"body\":\"{\\\"error\\\":\\\"reached\\\"}\"");
        await(store.login(typedEmail, "secret", typedServer));
        QTEST(store.statusMessage, "message");
        QVERIFY(!store.token);
        QVERIFY(!store.syncing);
    }

    void signsInThroughTheScreenAndOut() {
        // The delivery before sign-in is the single message the first sync must bring in (checked
        // below as size 1).
        deliver("before sign-in");
        m_fakes->vault->values = {{"server", kDev}};
        Tarnwick root;
        MailStore& store = root.store();
        // Waits until the window's startup has read summary_folded from the vault before
        // inspecting which screen it shows.
        QTRY_COMPARE(m_fakes->vault->log.contains("read summary_folded"), true);
        auto* screen = qobject_cast<SignIn*>(root.centralWidget());
        QVERIFY(screen);
        // The saved vault holds no email, so the screen hides the option to remove saved mail.
        QVERIFY(!buttonNamed(screen, "Remove saved mail from this device")->isVisibleTo(screen));
        // The server field is hidden until Server settings is clicked, which the next check
        // confirms.
        buttonNamed(screen, "Server settings")->click();
        auto fields = screen->findChildren<QLineEdit*>();
        auto named = [&](const QString& name) {
            for (QLineEdit* edit : fields)
                if (edit->accessibleName() == name)
                    return edit;
            return static_cast<QLineEdit*>(nullptr);
        };
        QVERIFY(named("Server URL")->isVisibleTo(screen));
        // Surrounding spaces in the address and a trailing slash on the server must be normalised
        // away, as the comparisons after sign-in show.
        named("Email")->setText(" a@x.test ");
        named("Password")->setText("pass-a");
        named("Server URL")->setText(kDev + "/");
        // Return in the password field submits the form.
        QTest::keyClick(named("Password"), Qt::Key_Return);
        // Login and the first sync go over the network, so these waits are allowed up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(store.token.has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!store.syncing, 10000);
        QCOMPARE(store.statusMessage, "");
        QCOMPARE(store.email, "a@x.test");
        QCOMPARE(store.server, kDev);
        QVERIFY(!store.boxes.empty());                         // the first sync ran
        QVERIFY(!qobject_cast<SignIn*>(root.centralWidget())); // the home screen shows
        const auto& vault = m_fakes->vault->values;
        QCOMPARE(vault.value("token"), *store.token);
        QCOMPARE(vault.value("email"), "a@x.test");
        QCOMPARE(vault.value("server"), kDev);
        QVERIFY(QFile::exists(store.cacheFile()));
        QCOMPARE(store.messages.size(), size_t(1));

        // A restart shows the saved mail at once, as saved mail, then brings in what is new.
        deliver("while the app was closed");
        MailStore restarted;
        // The window's own store still runs, and its long poll saves the delivered message to
        // the same file; two stores never share a file in the app, so this one only reads it.
        restarted.persistCache = false;
        std::vector<std::pair<size_t, bool>> shown; // what each notification showed
        connect(&restarted, &MailStore::storeChanged, this,
                [&] { shown.emplace_back(restarted.messages.size(), restarted.offline); });
        await(restarted.init());
        // The first notification comes from the saved cache (1 message, offline). The last comes
        // after the sync (2 messages, online). Any number of notifications may come between them.
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown.front(), std::make_pair(size_t(1), true));
        QCOMPARE(shown.back(), std::make_pair(size_t(2), false));
        QCOMPARE(restarted.statusMessage, "");

        // A failure of the session ends with it: the fresh sign-in screen shows no old error.
        store.statusMessage =
            QStringLiteral("Could not update the message. Check your connection.");
        store.liveError = QStringLiteral("Could not load the folder.");
        store.changed();
        // The token is kept so the test can later show that the service no longer accepts it.
        const QString oldToken = *store.token;
        await(store.logout());
        QVERIFY(!store.token);
        QCOMPARE(store.statusMessage, "");
        QCOMPARE(store.liveError, "");
        // Logout keeps the chosen server in the vault but drops the token and cache key, and
        // deletes the cache file.
        QVERIFY(!vault.contains("token") && !vault.contains("cache_key"));
        QCOMPARE(vault.value("server"), kDev);
        QVERIFY(!QFile::exists(store.cacheFile()));
        QTRY_VERIFY(qobject_cast<SignIn*>(root.centralWidget()));
        auto* fresh = qobject_cast<SignIn*>(root.centralWidget());
        for (QLabel* label : fresh->findChildren<QLabel*>())
            QVERIFY(!label->isVisibleTo(fresh) || !label->text().startsWith("Could not update"));
        // A bootstrap request with the old bearer token must get 401, because logout also ended
        // the session on the service.
        Headers old{{QByteArray("Authorization"), "Bearer " + oldToken.toUtf8()}};
        const auto reply = await(store.client->send(kDev, endpoints::bootstrap, {}, old));
        QCOMPARE(reply.status, 401); // the service forgot the session too
    }

    void failuresShowTheirSentence_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("fault");
        // A null QString skips the exact comparison and leaves only the general checks below.
        QTest::addColumn<QString>("message"); // null: the service's own sentence
        QTest::newRow("wrong password") << "wrong-pass" << QByteArray() << QString();
        QTest::newRow("an old server answering HTML")
            << "pass-a"
            << QByteArray(
                   "\"status\":200,\"body\":\"<html></html>\",\"content_type\":\"text/html\"")
            << texts::notUpgraded;
        QTest::newRow("service error without a sentence")
            << "pass-a" << QByteArray("\"status\":500,\"body\":\"{}\"") << texts::signInFailed;
        // A numeric error field is shown as its digits, here "42".
        QTest::newRow("service error as a number")
            << "pass-a" << QByteArray("\"status\":500,\"body\":\"{\\\"error\\\":42}\"") << "42";
        QTest::newRow("service error null")
            << "pass-a" << QByteArray("\"status\":500,\"body\":\"{\\\"error\\\":null}\"")
            << texts::signInFailed;
        // The service closes the connection on the next five login requests.
        QTest::newRow("connection dropped") << "pass-a" << QByteArray("\"close\":true,\"times\":5")
                                            << "Tarnwick could not be reached. Try again.";
    }
    void failuresShowTheirSentence() {
        QFETCH(QString, password);
        QFETCH(QByteArray, fault);
        QFETCH(QString, message);
        // Only the wrong-password row has no fault; it relies on the service refusing the password
        // itself.
        if (!fault.isEmpty())
            ::fault("login/", fault);
        MailStore store;
        device(store, {{"server", kDev}});
        await(store.login("a@x.test", password, kDev));
        QVERIFY(!store.token);
        QVERIFY(!store.statusMessage.isEmpty());
        // Whatever the failure, the status must not echo the password or show raw exception text.
        QVERIFY(!store.statusMessage.contains(password));
        QVERIFY(!store.statusMessage.startsWith("Exception"));
        if (!message.isNull())
            QCOMPARE(store.statusMessage, message);
    }

    void unsyncedDraftsKeepTheAccount() {
        MailStore store;
        // The saved address differs only in case from the one typed below, and an old token is
        // stored.
        device(store, {{"server", kDev}, {"token", "old"}, {"email", "A@X.test"}});
        store.drafts = {localDraft()};
        // The same address in other case passes the first check; the service then names the
        // account "a@x.test", which is not the stored address: the new session is dropped.
        await(store.login("a@x.test", "pass-a", kDev));
        QCOMPARE(store.statusMessage, texts::draftsBelongToPreviousAccount);
        // The refused sign-in leaves the old token, the draft and the vault token exactly as they
        // were.
        QCOMPARE(store.token, QString("old"));
        QCOMPARE(store.drafts.size(), size_t(1));
        QCOMPARE(m_fakes->vault->values.value("token"), "old");
    }

    void signingInAgainKeepsTheCacheAndAnotherAccountDropsIt() {
        MailStore store;
        device(store, {{"server", kDev}});
        await(store.login("a@x.test", "pass-a", kDev));
        QVERIFY(store.token);
        const QString key = m_fakes->vault->values.value("cache_key");
        QVERIFY(!key.isEmpty());
        // Signing in again as the same account must reuse the existing cache key without removing
        // it.
        await(store.login("a@x.test", "pass-a", kDev));
        QCOMPARE(m_fakes->vault->values.value("cache_key"), key);
        QVERIFY(!m_fakes->vault->log.contains("remove cache_key"));

        // A different account removes the old cache key and stores a new one.
        await(store.login("b@x.test", "pass-b", kDev));
        QCOMPARE(store.email, "b@x.test");
        QVERIFY(m_fakes->vault->log.contains("remove cache_key"));
        QVERIFY(m_fakes->vault->values.value("cache_key") != key);
    }

    void signOutAsksAboutUnsyncedDrafts_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("draftsLeft");
        QTest::newRow("cancel") << "Cancel" << true << 1;
        // Choosing to sync first while the service is unreachable leaves the user signed in and
        // keeps the draft.
        QTest::newRow("sync first while offline") << "Sync first" << true << 1;
        QTest::newRow("discard") << "Discard and sign out" << false << 0;
    }
    void signOutAsksAboutUnsyncedDrafts() {
        QFETCH(QString, answer);
        MailStore store;
        device(store, {{"server", kDev}});
        await(store.login("a@x.test", "pass-a", kDev));
        QVERIFY(store.token);
        store.drafts = {localDraft()};
        fault("", "\"close\":true,\"times\":100"); // offline from here on
        QWidget window;
        // The sign-out task starts first and shows its dialog, and answerDialog pumps events until
        // that dialog can be answered.
        auto signingOut = confirmSignOut(store, &window);
        QString asked = answerDialog(answer);
        // The count in the sentence comes from the one local draft added above.
        QCOMPARE(asked, "Unsynced drafts\n1 draft(s) are only on this device. Signing out will "
                        "erase them from this device.");
        await(std::move(signingOut));
        QTEST(store.token.has_value(), "signedIn");
        QTEST(int(store.drafts.size()), "draftsLeft");
    }

    void removingLocalDataForgetsTheDevice() {
        MailStore store;
        device(store, {{"server", kDev}, {"email", "a@x.test"}});
        SignIn screen(store);
        QPushButton* remove = buttonNamed(&screen, "Remove saved mail from this device");
        QVERIFY(remove->isVisibleTo(&screen));
        // The removal task is started before its confirmation is answered, and it is awaited only
        // after the dialog is closed.
        auto removing = screen.removeLocalData();
        QCOMPARE(answerDialog("Remove local data").section(u'\n', 0, 0),
                 "Remove data from this device?");
        await(std::move(removing));
        QCOMPARE(store.email, "");
        QVERIFY(!m_fakes->vault->values.contains("email"));
        QVERIFY(!remove->isVisibleTo(&screen));
        // Every field except the server URL is emptied.
        for (QLineEdit* edit : screen.findChildren<QLineEdit*>())
            if (edit->accessibleName() != "Server URL")
                QCOMPARE(edit->text(), "");
    }

    void switchingServerAsksFirst() {
        MailStore store;
        device(store, {{"server", kDev}, {"token", "t"}});
        // The token is dropped from the store after the vault has been read, so the vault still
        // holds "t". Opening the local demo later must bring "t" back.
        store.token.reset(); // signed out on the local server: the screen offers the switch
        SignIn screen(store);
        const QString host = origins::productionHost();
        QPushButton* switchButton = buttonNamed(&screen, "Switch to " + host);
        QVERIFY(switchButton && switchButton->isVisibleTo(&screen));
        // The demo button appears only once the store is on production.
        QVERIFY(!buttonNamed(&screen, "Open saved local demo")->isVisibleTo(&screen));
        switchButton->click();
        QString asked = answerDialog("Switch server");
        QCOMPARE(asked.section(u'\n', 0, 0), "Switch to " + host + "?");
        QVERIFY(asked.contains("This device currently uses " + kDev + ". Tarnwick will open"));
        QTRY_VERIFY(store.production);
        QVERIFY(!switchButton->isVisibleTo(&screen));
        QVERIFY(buttonNamed(&screen, "Open saved local demo")->isVisibleTo(&screen));
        buttonNamed(&screen, "Open saved local demo")->click();
        QTRY_VERIFY(!store.production);
        QCOMPARE(store.token, QString("t"));
    }

    void linksOpenTheServicePages() {
        MailStore store;
        SignIn screen(store);
        // The links point at production pages even though no server was set, and the fake opener
        // records them in click order.
        for (const char* text : {"Create a Tarnwick account", "Forgot password?", "Privacy policy",
                                 "Account deletion information"})
            buttonNamed(&screen, text)->click();
        QCOMPARE(
            m_fakes->urls->opened,
            (QList<QUrl>{QUrl(kProduction + "/signup/"), QUrl(kProduction + "/password-reset/"),
                         QUrl(kProduction + "/privacy/"),
                         QUrl(kProduction + "/account/deletion-info/")}));
    }

    void signInButtonWaitsWhileSyncing() {
        MailStore store;
        SignIn screen(store);
        QPushButton* signIn = buttonNamed(&screen, "Sign in");
        // While a sync runs, the sign-in button is disabled and its text is cleared, but the
        // status label still shows the last message.
        store.syncing = true;
        store.statusMessage = "Sign in failed";
        store.changed();
        QVERIFY(!signIn->isEnabled());
        QCOMPARE(signIn->text(), "");
        // The status label is found by its object name "status".
        auto* status = screen.findChild<QLabel*>("status");
        QVERIFY(status->isVisibleTo(&screen));
        QCOMPARE(status->text(), "Sign in failed");
    }
};

// QTEST_MAIN builds a QApplication here because QtWidgets is included, which the widget tests
// need.
QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
