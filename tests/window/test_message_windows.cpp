// Message windows as the app runs them: the main window's store signed in to the bundled
// service, and each message window a second instance of this program started through the
// real window host, talking back over the real local channel.

#include "client/actions/mailbox_api.h"
#include "client/actions/message_state.h"
#include "client/app/desktop_platform.h"
#include "client/base/vault_keys.h"
#include "client/base/window_arguments.h"
#include "client/platform/keychain_store.h"
#include "client/platform/platform.h"
#include "client/platform/process_windows.h"
#include "client/store/mail_store.h"
#include "client/window/message_windows.h"
#include "client/window/ui/message_window_app.h"
#include "client/window/window_channel.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/service_process.h"
#include "tests/window/window_report.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The session both instances share, apart from the real app's.
const QString vaultService = QStringLiteral("Tarnwick message window tests");
const QString address = QStringLiteral("ann@example.com");
const char* reportVariable = "TARNWICK_TEST_WINDOW_REPORT";
const char* pressVariable = "TARNWICK_TEST_WINDOW_PRESS";

// This program started as a message window: the app's own start, with the test's vault and a
// report of what the window shows.
int runAsMessageWindow() {
    installDesktopPlatform();
    platform().vault = std::make_shared<KeychainStore>(vaultService);
    std::optional<MessageWindowArguments> arguments =
        messageWindowArguments(platform().windows->currentArgument());
    if (!arguments)
        return 3;
    MessageWindowApp window(*arguments);
    WindowReport report(window, qEnvironmentVariable(reportVariable),
                        qEnvironmentVariable(pressVariable));
    window.show();
    const int code = QApplication::exec();
    report.write(QStringLiteral("exited"));
    return code;
}

} // namespace

class TestMessageWindows : public QObject {
    Q_OBJECT
private:
    ServiceProcess m_service{{address + QStringLiteral(":secret-pass")}};
    FakePlatform m_fakes;
    std::unique_ptr<MailStore> m_main;
    QTemporaryDir m_reports;
    int m_windows = 0;

    qint64 deliver(const std::string& subject, int minute) {
        return m_service.deliver(
            {{"to", address.toStdString()},
             {"sender", "Bob Stone <bob@example.com>"},
             {"subject", subject},
             {"body", "Hello"},
             {"received_at", "2026-01-10T08:" + std::to_string(minute) + ":00Z"}});
    }

    std::optional<Record> inMain(qint64 id) const {
        for (const Record& message : m_main->messages)
            if (message.integer("id") == id)
                return message;
        return std::nullopt;
    }

    // Starts a message window for a message of the main store, pressing `press` once it
    // shows; returns the path of its report.
    QString openWindow(qint64 id, const QString& press) {
        const QString report = m_reports.filePath(QStringLiteral("window-%1").arg(++m_windows));
        qputenv(reportVariable, report.toUtf8());
        qputenv(pressVariable, press.toUtf8());
        await(MessageWindows::openInWindow(*m_main, id));
        return report;
    }

    bool flaggedOnService(qint64 id) const {
        for (const auto& message : m_service.allChanges(m_main->token->toStdString()))
            if (message["id"] == id)
                return message.value("flagged", false);
        return false;
    }

    static QStringList lines(const QString& report) {
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a session bus with a secret service (scripts/test.sh starts one)");
        QVERIFY(m_service.isRunning());
        platform().vault = std::make_shared<KeychainStore>(vaultService);
        platform().windows = std::make_shared<ProcessWindowHost>();
        platform().channel = std::make_shared<LocalSocketChannel>();
        const std::string token = m_service.login(address.toStdString(), "secret-pass");
        QVERIFY(!token.empty());
        SecureStore& vault = *platform().vault;
        await(vault.write(vaultKeys::server, m_service.origin()));
        await(vault.write(vaultKeys::token, QString::fromStdString(token)));
        await(vault.write(vaultKeys::email, address));
    }

    void cleanupTestCase() {
        if (auto vault = platform().vault) {
            for (const QString& key :
                 {vaultKeys::server, vaultKeys::token, vaultKeys::email, vaultKeys::cacheKey})
                await(vault->remove(key));
        }
    }

    // The main window starts as the app starts it: session from the vault, cache written.
    void mainWindowStarts() {
        deliver("First", 10);
        deliver("Second", 11);
        m_main = std::make_unique<MailStore>();
        await(m_main->init());
        await(m_main->saveCache());
        QCOMPARE(m_main->messages.size(), size_t(2));
        listenToMessageWindows(*m_main);
    }

    void channelSocketAdmitsOnlyItsOwner() {
        const QString socket = LocalSocketChannel::socketName(windowChannel::name);
        QVERIFY(socket.contains(QString::number(getuid())));
        struct stat facts {};
        QCOMPARE(stat(QFile::encodeName(socket).constData(), &facts), 0);
        QVERIFY(S_ISSOCK(facts.st_mode));
        QCOMPARE(facts.st_mode & 0777, mode_t(0700));
        QCOMPARE(facts.st_uid, getuid());
    }

    // Flagging in the window reaches the main window's list and the service; the main
    // window's read and archive reach the window, which then closes.
    void changesTravelBothWays() {
        const qint64 id = m_main->messages.back().integer("id").value_or(0);
        const QString report = openWindow(id, QStringLiteral("Flag"));
        QTRY_VERIFY_WITH_TIMEOUT(inMain(id)->isTrue("flagged"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(flaggedOnService(id), 10000); // the window asked the service
        QTRY_VERIFY(lines(report).contains(QStringLiteral("state read=0 flagged=1")));
        // Replies need the compose window, which the composition root has not given.
        const QStringList toolbars = lines(report).filter(QStringLiteral("toolbar "));
        QVERIFY(!toolbars.isEmpty());
        QVERIFY(toolbars.last().contains(QStringLiteral("Archive")));
        QVERIFY(!toolbars.last().contains(QStringLiteral("Reply")));
        QVERIFY(!toolbars.last().contains(QStringLiteral("Forward")));

        await(setMessageState(*m_main, id, StateChange{true, std::nullopt}));
        QTRY_VERIFY_WITH_TIMEOUT(lines(report).contains(QStringLiteral("state read=1 flagged=1")),
                                 10000);
        await(MailboxApi::messageAction(*m_main, id, MessageAction::Archive));
        QTRY_VERIFY_WITH_TIMEOUT(lines(report).contains(QStringLiteral("exited")), 10000);
        QVERIFY(lines(report).contains(QStringLiteral("status This message has moved.")));
        QVERIFY(lines(report).contains(QStringLiteral("hidden")));
    }

    void archivingInTheWindowClosesItAndEmptiesTheMainList() {
        QCOMPARE(m_main->messages.size(), size_t(1));
        const qint64 id = m_main->messages.front().integer("id").value_or(0);
        m_main->selectedId = id;
        const QString report = openWindow(id, QStringLiteral("Archive"));
        QTRY_VERIFY_WITH_TIMEOUT(!inMain(id), 30000);
        QVERIFY(!m_main->selectedId);
        QTRY_VERIFY_WITH_TIMEOUT(lines(report).contains(QStringLiteral("exited")), 10000);
        const QStringList shown = lines(report);
        QVERIFY(shown.contains(QStringLiteral("status Archived")));
        QVERIFY(shown.indexOf(QStringLiteral("status Archived")) <
                shown.indexOf(QStringLiteral("hidden")));
    }

    void windowAfterSignOutAsksToSignIn() {
        Record message;
        message.setInteger("id", 99);
        message.setText("subject", QStringLiteral("Kept"));
        await(m_main->logout(MailStore::UnsyncedDrafts::Discard));
        QVERIFY(!m_main->token);
        const QString report = m_reports.filePath(QStringLiteral("signed-out"));
        qputenv(reportVariable, report.toUtf8());
        qputenv(pressVariable, QByteArray());
        await(platform().windows->createWindow(windowArgument(message, std::nullopt)));
        QTRY_VERIFY_WITH_TIMEOUT(
            lines(report).contains(QStringLiteral("status Sign in to Tarnwick first.")), 30000);
    }
};

int main(int argc, char* argv[]) {
    const bool messageWindow =
        std::find_if(argv, argv + argc, [](const char* argument) {
            return QByteArray(argument) == ProcessWindowHost::messageWindowFlag;
        }) != argv + argc;
    // The test's instances keep their cache and their channel in a private folder of the
    // first, so tests that run at the same time do not meet.
    QTemporaryDir folder;
    if (!messageWindow) {
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    if (app.arguments().contains(QLatin1String(ProcessWindowHost::messageWindowFlag)))
        return runAsMessageWindow();
    TestMessageWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_message_windows.moc"
