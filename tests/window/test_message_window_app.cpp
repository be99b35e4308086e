// One message window inside the test process, against a scripted service: how it starts,
// what each reader action does there, and how the main window waits for a body before it
// starts one.

#include "client/base/vault_keys.h"
#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/notice_bar.h"
#include "client/store/combined_views.h"
#include "client/views/visible_list.h"
#include "client/widgets/tool_button.h"
#include "client/window/message_windows.h"
#include "client/window/ui/message_window_app.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

// Registers MessageAction as a metatype so the actions test can use it as a data column.
Q_DECLARE_METATYPE(tarnwick::MessageAction)

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Records the windows the main window starts instead of starting them.
class RecordingWindows : public WindowHost {
public:
    // Arguments of every window requested, in the order they came.
    QStringList created;
    QString currentArgument() override { return {}; }
    // Records the argument and finishes at once, so tests inspect the request without a second
    // window.
    QCoro::Task<> createWindow(QString argument) override {
        created << argument;
        co_return;
    }
    void hideCurrent() override {}
};

// A platform on which no window can be started.
class FailingWindows : public RecordingWindows {
public:
    // The error is thrown inside the coroutine, so it reaches whoever awaits the task. The
    // double-click test expects the home screen to turn it into a notice.
    QCoro::Task<> createWindow(QString) override {
        throw std::runtime_error("no window");
        co_return;
    }
};

// The scripted service and the vault of a signed-in user.
struct Session {
    StoreFixture f;

    // Fills the vault with server origin, token and email, as after sign-in. Passing false leaves
    // the mailbox list unscripted, so a test can script its own reply.
    explicit Session(bool answersMailboxes = true) {
        f.fakes.vault->values.insert(vaultKeys::server, f.server.origin());
        f.fakes.vault->values.insert(vaultKeys::token, QStringLiteral("secret"));
        f.fakes.vault->values.insert(vaultKeys::email, QStringLiteral("ann@example.com"));
        if (answersMailboxes)
            f.server.reply("GET", "/api/native/mailboxes/",
                           {200, R"({"mailboxes":[{"id":1,"address":"ann@example.com"}]})"});
    }
};

// Starts from a read inbox message with id 7 in mailbox 1 and applies each key of json on top,
// adding or replacing it. For example, {"folder":"sent"} gives the same message in Sent.
Record messageWith(const char* json) {
    Record message =
        recordOf(R"({"id":7,"mailbox_id":1,"subject":"Plans","sender":"Bob <bob@example.com>",)"
                 R"("folder":"inbox","is_read":true})");
    const Record extra = recordOf(json);
    for (const QString& key : extra.keys())
        message.set(key, extra.value(key));
    return message;
}

// Lists the accessible names of tool buttons visible within the window, so buttons that are hidden
// are left out.
QStringList toolbarNames(const MessageWindowApp& window) {
    QStringList names;
    for (ToolButton* button : window.window()->findChildren<ToolButton*>())
        if (button->isVisibleTo(window.window()))
            names << button->accessibleName();
    return names;
}

} // namespace

class TestMessageWindowApp : public QObject {
    Q_OBJECT
private slots:
    // Each row breaks the start one way and gives the status text expected. Signed out removes the
    // token. Unreachable drops the mailbox request.
    void startFailures_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("dropMailboxes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("signed out") << "" << false << "Sign in to Tarnwick first.";
        QTest::newRow("service unreachable") << "secret" << true << "Could not open this message.";
    }
    void startFailures() {
        QFETCH(QString, token);
        QFETCH(bool, dropMailboxes);
        QFETCH(QString, shown);
        Session s(!dropMailboxes);
        if (token.isEmpty())
            s.f.fakes.vault->values.remove(vaultKeys::token);
        if (dropMailboxes) {
            CannedReply dropped;
            dropped.drop = true;
            s.f.server.reply("GET", "/api/native/mailboxes/", dropped);
        }
        MessageWindowApp window({messageWith("{}"), std::nullopt});
        // Polls, because the status is set only after the start's asynchronous steps end.
        QTRY_COMPARE(window.statusText(), shown);
        QVERIFY(!window.ready());
        // A window that never started keeps the application's name as its title.
        QCOMPARE(window.window()->windowTitle(), QStringLiteral("Tarnwick"));
    }

    void startsWithTheMessageAndItsMailboxes() {
        Session s;
        MessageWindowApp window({messageWith("{}"), std::nullopt});
        QTRY_VERIFY(window.ready());
        // The single mailbox in the scripted reply is loaded into the window's own store.
        QCOMPARE(window.store().boxes.size(), size_t(1));
        QCOMPARE(selected(window.store())->text("subject"), QStringLiteral("Plans"));
        QCOMPARE(window.window()->windowTitle(), QStringLiteral("Plans"));
        // The window's store does not persist a cache.
        QVERIFY(!window.store().persistCache);
    }

    // What a reader action leads to in a window, where a move closes it and everything else
    // belongs to the main window.
    void actions_data() {
        QTest::addColumn<QString>("message"); // keys over the default message
        QTest::addColumn<bool>("live");       // started from a server folder
        QTest::addColumn<MessageAction>("action");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("closing");
        const QString useMain = QStringLiteral("Use the main window for this.");
        // Archiving stored mail closes the window with "Archived" and shows no notice.
        QTest::newRow("archive") << "{}" << false << MessageAction::Archive << ""
                                 << "Archived";
        QTest::newRow("delete") << "{}" << false << MessageAction::Delete << ""
                                << "Moved to Trash";
        // Deleting sent mail neither closes the window nor reaches the service.
        QTest::newRow("delete sent mail")
            << R"({"folder":"sent"})" << false << MessageAction::Delete << ""
            << "";
        // Snoozing and reconnecting only show a notice sending the reader to the main window; the
        // window stays open.
        QTest::newRow("snooze") << "{}" << false << MessageAction::Snooze << useMain << "";
        QTest::newRow("reconnect") << "{}" << false << MessageAction::Reconnect << useMain << "";
        // Live mail with no ref cannot be archived from here, so nothing is sent and the window
        // stays.
        QTest::newRow("archive live mail")
            << R"({"id":-3,"live":true})" << true << MessageAction::Archive << ""
            << "";
        QTest::newRow("delete live mail")
            << R"({"id":-3,"live":true,"ref":"41"})" << true << MessageAction::Delete << ""
            << "Moved to Trash";
    }
    void actions() {
        QFETCH(QString, message);
        QFETCH(bool, live);
        QFETCH(MessageAction, action);
        QFETCH(QString, notice);
        QFETCH(QString, closing);
        Session s;
        // Both action endpoints answer success, so a row's outcome depends on the window, not on
        // the service.
        s.f.server.reply("POST", "/api/native/messages/7/action/", {200, R"({"ok":true})"});
        const std::string liveActions = "/api/native/mailboxes/1/browse/action/";
        s.f.server.reply("POST", liveActions, {200, R"({"ok":true})"});
        std::optional<Record> folder;
        // A live row passes the folder the window was opened from, in mailbox 1.
        if (live)
            folder = recordOf(R"({"id":"INBOX","name":"Inbox","mailbox_id":1})");
        MessageWindowApp window({messageWith(message.toUtf8().constData()), folder});
        QTRY_VERIFY(window.ready());
        window.respond(action);
        QTRY_COMPARE(window.closingText(), closing);
        // The short wait lets any late notice or closing text appear, so the checks below also
        // rule out changes that come after the first match.
        QTest::qWait(50);
        QCOMPARE(window.notices()->isShowing() ? window.notices()->currentText() : QString(),
                 notice);
        QCOMPARE(window.closingText(), closing);
        // Synchronised mail moves through the message's action, live mail through its folder.
        QCOMPARE(s.f.server.requestsTo("/api/native/messages/7/action/").size(),
                 size_t(closing.isEmpty() || live ? 0 : 1));
        QCOMPARE(s.f.server.requestsTo(liveActions).size(), size_t(closing.isEmpty() ? 0 : live));
        // A window that shows closing text must also emit hidden within two seconds.
        if (!closing.isEmpty()) {
            QSignalSpy hidden(&window, &MessageWindowApp::hidden);
            QVERIFY(hidden.wait(2000));
        }
    }

    void repliesNeedTheComposeWindowOfTheRoot() {
        Session s;
        {
            MessageWindowApp window({messageWith("{}"), std::nullopt});
            QTRY_VERIFY(window.ready());
            // Waiting for Archive makes sure the toolbar is built before the missing Reply and
            // Forward are taken as final.
            QTRY_VERIFY(toolbarNames(window).contains(QStringLiteral("Archive")));
            QVERIFY(!toolbarNames(window).contains(QStringLiteral("Reply")));
            QVERIFY(!toolbarNames(window).contains(QStringLiteral("Forward")));
        }
        QList<std::pair<qint64, MessageAction>> opened;
        MessageWindowHooks hooks;
        // Replies are handed to this hook with the message and action. Without it the window
        // offers no Reply or Forward.
        hooks.openResponse = [&opened](MailStore&, QWidget*, const Record& message,
                                       MessageAction action) {
            opened.append({message.integer("id").value_or(0), action});
        };
        MessageWindowApp window({messageWith("{}"), std::nullopt}, hooks);
        QTRY_VERIFY(toolbarNames(window).contains(QStringLiteral("Reply")));
        QVERIFY(toolbarNames(window).contains(QStringLiteral("Forward")));
        window.respond(MessageAction::ReplyAll);
        // The hook runs once, at once, with message 7 and the action. The window stays open for
        // it.
        QCOMPARE(opened, (QList<std::pair<qint64, MessageAction>>{{7, MessageAction::ReplyAll}}));
        QVERIFY(window.closingText().isEmpty());
    }

    void doubleClickOnARowOpensItsWindow_data() {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("realDoubleClick");
        QTest::newRow("window starts") << false << false;
        QTest::newRow("window fails") << true << false;
        // The view keeps a double-click's closing release to itself.
        QTest::newRow("double-click event") << false << true;
    }
    void doubleClickOnARowOpensItsWindow() {
        QFETCH(bool, failing);
        QFETCH(bool, realDoubleClick);
        StoreFixture f;
        std::shared_ptr<RecordingWindows> windows =
            failing ? std::make_shared<FailingWindows>() : std::make_shared<RecordingWindows>();
        // Window requests go to the recorder; the reset at the end stops later tests from using
        // it.
        platform().windows = windows;
        f.store.token.reset(); // no long poll while the home screen shows
        f.store.messages = inboxOf({3, 2});
        MailHome home(f.store);
        home.resize(1000, 700);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QListView* view = home.listPane()->view();
        // Row 0 is the day's heading; row 1 the newest message.
        const QPoint row = view->visualRect(view->model()->index(1, 0)).center() - QPoint(40, 0);
        // The fake clock stands still: the second tap is 0 ms after the first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        // The first click selects message 3, the newer of the two.
        QTRY_COMPARE(f.store.selectedId, std::optional<qint64>(3));
        if (realDoubleClick) {
            // As a mouse sends it: a press, the double-click, and the release.
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, row);
        } else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        if (failing) {
            QTRY_COMPARE(home.notices()->currentText(),
                         QStringLiteral("Could not open the message in a window."));
        } else {
            QTRY_COMPARE(windows->created.size(), 1);
            // The recorded argument must decode back to the clicked message.
            QCOMPARE(messageWindowArguments(windows->created.first())->message.integer("id"),
                     std::optional<qint64>(3));
        }
        platform().windows.reset();
    }

    // The main window hands a window the body it fetched, waiting 4 seconds at most.
    void openInWindowWaitsForTheBody_data() {
        QTest::addColumn<int>("bodyDelayMs");
        QTest::addColumn<bool>("withBody");
        // 300 ms is within the wait; 6000 ms is past it, so the window opens without the body.
        QTest::newRow("body in time") << 300 << true;
        QTest::newRow("body too late") << 6000 << false;
    }
    void openInWindowWaitsForTheBody() {
        QFETCH(int, bodyDelayMs);
        QFETCH(bool, withBody);
        StoreFixture f;
        auto windows = std::make_shared<RecordingWindows>();
        platform().windows = windows;
        CannedReply body{200, R"({"message":{"id":7,"html":"<p>Hi</p>"}})"};
        body.delay = std::chrono::milliseconds(bodyDelayMs);
        f.server.reply("GET", "/api/native/messages/7/", body);
        // has_html makes the opener fetch a body. translating is a key the test expects to be
        // stripped from the window's copy.
        f.store.messages = {messageWith(R"({"has_html":true,"translating":true})")};
        QElapsedTimer waited;
        waited.start();
        await(MessageWindows::openInWindow(f.store, 7));
        // The call returns before 5.5 s even when the body takes 6 s. In the too-late row it
        // returns only after about 4 s.
        QVERIFY(waited.elapsed() < 5500);
        if (!withBody)
            QVERIFY(waited.elapsed() >= 3900);
        QCOMPARE(windows->created.size(), 1);
        std::optional<MessageWindowArguments> argument =
            messageWindowArguments(windows->created.first());
        QVERIFY(argument);
        QCOMPARE(argument->message.text("subject"), QStringLiteral("Plans"));
        // html is in the window's message only when the body came in time.
        QCOMPARE(argument->message.contains("html"), withBody);
        QVERIFY(!argument->message.contains("translating"));
        QVERIFY(!argument->folder);

        // An unknown id starts no window and throws nothing.
        await(MessageWindows::openInWindow(f.store, 8)); // no such message
        QCOMPARE(windows->created.size(), 1);
        platform().windows.reset();
        // In the too-late row the fetch continues after openInWindow returns. Waiting for
        // loadingBodies to empty lets the 6-second reply land while the fixture still exists.
        QTRY_VERIFY_WITH_TIMEOUT(f.store.loadingBodies.isEmpty(), 5000); // the late body
    }
};

int main(int argc, char* argv[]) {
    // A full QApplication is needed because these tests show widgets and send them mouse events.
    QApplication app(argc, argv);
    TestMessageWindowApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_message_window_app.moc"
