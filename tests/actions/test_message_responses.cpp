// What the user's actions on the selected message lead to: which are ignored in which view,
// and the notices, undo and reconnect prompt that report a move.
#include "client/actions/message_actions.h"
#include "client/store/combined_views.h"
#include "tests/actions/recording_host.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

// Registers MessageAction with Qt's meta-type system so the data-driven tests can carry it in a
// QTest column and read it back with QFETCH.
Q_DECLARE_METATYPE(tarnwick::MessageAction)

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Common starting point for most tests: one mailbox, an inbox of messages 1 and 2, and message 1
// selected. An action on the selection therefore targets message 1, and a removal leaves only id 2
// in the list.
struct Setup {
    StoreFixture f;
    // The host is held by shared_ptr so a test can hand out a weak_ptr and then drop the last
    // strong reference, as nothingReachesAClosedScreen does.
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();

    Setup() {
        f.store.boxes = {recordOf(R"({"id":1,"address":"ann@example.com"})")};
        f.store.messages = inboxOf({1, 2});
        f.store.selectedId = 1;
    }
};

} // namespace

class TestMessageResponses : public QObject {
    Q_OBJECT
private slots:
    // Each row must be ignored. Sent mail cannot be deleted or archived, live messages cannot be
    // archived or moved, and the combined Archive view accepts neither archive nor delete.
    void ignoredActions_data() {
        QTest::addColumn<MessageAction>("action");
        QTest::addColumn<QString>("folderKey"); // the message's "folder"
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("view"); // "" or the liveFolder marker
        QTest::newRow("delete sent mail") << MessageAction::Delete << "sent" << false << "";
        QTest::newRow("archive sent mail") << MessageAction::Archive << "sent" << false << "";
        QTest::newRow("archive live mail") << MessageAction::Archive << "inbox" << true << "";
        QTest::newRow("move live mail") << MessageAction::Move << "inbox" << true << "";
        QTest::newRow("archive in combined Archive")
            << MessageAction::Archive << "inbox" << false << markerOf(CombinedView::Archive);
        QTest::newRow("delete in combined Archive")
            << MessageAction::Delete << "inbox" << false << markerOf(CombinedView::Archive);
    }
    // An ignored action sends no request and removes nothing. The fixed wait lets any asynchronous
    // request reach the fake server before its absence is checked.
    void ignoredActions() {
        QFETCH(MessageAction, action);
        QFETCH(QString, folderKey);
        QFETCH(bool, live);
        QFETCH(QString, view);
        Setup s;
        // This is a reference into the store, so setting the folder and live flag changes the very
        // message that respond() finds selected.
        Record& message = s.f.store.messages[0];
        message.setText("folder", folderKey);
        if (live)
            message.setBool("live", true);
        // A non-empty view string stands for an open combined view. It becomes the id of the live
        // folder descriptor, and the message is also placed in the live message list.
        if (!view.isEmpty()) {
            Record descriptor;
            descriptor.setText("id", view);
            s.f.store.liveFolder = descriptor;
            s.f.store.liveMessages = {message};
        }
        respond(s.f.store, s.host, action);
        QTest::qWait(50);
        QVERIFY(s.f.server.requests().empty());
        QCOMPARE(s.f.store.messages.size(), size_t(2));
    }

    // With the Drafts view open, even a reply is dropped, so nothing reaches the host's compose
    // list.
    void draftsViewIgnoresEverything() {
        Setup s;
        s.f.store.folder = ViewKind::Drafts;
        respond(s.f.store, s.host, MessageAction::Reply);
        QVERIFY(s.host->composed.isEmpty());
    }

    // Each of the four actions reaches its own host callback. Reply-all and snooze carry their key
    // paired with the selected id 1. The rule callback gets a record holding only the sender's
    // bare address (without the display name), the mailbox id and the archive action.
    void dispatch() {
        Setup s;
        s.f.store.messages[0].setText("sender", QStringLiteral("Bob Stone <bob@example.com>"));
        respond(s.f.store, s.host, MessageAction::ReplyAll);
        respond(s.f.store, s.host, MessageAction::Snooze);
        respond(s.f.store, s.host, MessageAction::Reconnect);
        respond(s.f.store, s.host, MessageAction::Rule);
        QCOMPARE(s.host->composed, (QList<QPair<QString, qint64>>{{"reply_all", 1}}));
        QCOMPARE(s.host->snoozed, (QList<QPair<QString, qint64>>{{"snooze", 1}}));
        QCOMPARE(s.host->reconnects.size(), 1);
        // The reconnect prompt receives the mailbox record itself, checked by identity rather than
        // by equal content.
        QVERIFY(s.host->reconnects[0].sameObject(s.f.store.boxes[0]));
        QCOMPARE(s.host->rules.size(), 1);
        QCOMPARE(s.host->rules[0].toJsonText(),
                 QByteArray(R"({"mailbox_id":1,"field":"from","contains":"bob@example.com",)"
                            R"("action":"archive"})"));
    }

    // Archiving removes the message at once and shows a notice that stays until dismissed and
    // replaces the current one. Calling its undo puts the message back before the server answers,
    // and exactly one undo request is sent.
    void archiveOffersUndo() {
        Setup s;
        s.f.server.reply("POST", "/api/native/messages/1/action/", {200, R"({"undo":true})"});
        s.f.server.reply("POST", "/api/native/messages/1/undo/", {200, R"({"message":{"id":1}})"});
        respond(s.f.store, s.host, MessageAction::Archive);
        // QTRY_COMPARE polls the event loop because respond() starts the request without this test
        // awaiting it.
        QTRY_COMPARE(s.host->notices.size(), 1);
        const Notice& notice = s.host->notices[0];
        QCOMPARE(notice.text, QStringLiteral("Archived"));
        QCOMPARE(notice.length, NoticeLength::UntilDismissed);
        QCOMPARE(notice.order, NoticeOrder::ReplaceCurrent);
        QCOMPARE(idsOf(s.f.store.messages), (QList<qint64>{2}));
        QVERIFY(notice.undo);
        notice.undo();
        // The list is restored synchronously inside undo(). The request to the undo path is only
        // polled for afterwards.
        QCOMPARE(idsOf(s.f.store.messages), (QList<qint64>{1, 2})); // back at once
        QTRY_COMPARE(s.f.server.requestsTo("/api/native/messages/1/undo/").size(), size_t(1));
    }

    // A null folder name means no target is passed. The move text then falls back to the word
    // folder, while delete always names Trash.
    void confirmations_data() {
        QTest::addColumn<MessageAction>("action");
        QTest::addColumn<QString>("folderName"); // null: none given
        QTest::addColumn<QString>("text");
        QTest::newRow("delete") << MessageAction::Delete << QString() << "Moved to Trash";
        QTest::newRow("move with name") << MessageAction::Move << "Projects"
                                        << "Moved to Projects";
        QTest::newRow("move without name") << MessageAction::Move << QString() << "Moved to folder";
    }
    void confirmations() {
        QFETCH(MessageAction, action);
        QFETCH(QString, folderName);
        QFETCH(QString, text);
        Setup s;
        s.f.server.reply("POST", "/api/native/messages/1/action/", {200, R"({"undo":false})"});
        MoveTarget target;
        if (!folderName.isNull())
            target = {QStringLiteral("12"), folderName};
        // act() is awaited directly, so the single notice can be checked without polling. The
        // reply's undo false leaves the notice as a plain confirmation with no undo callback.
        await(act(s.f.store, s.host, s.f.store.messages[0], action, target));
        QCOMPARE(s.host->notices.size(), 1);
        QCOMPARE(s.host->notices[0].text, text);
        QCOMPARE(s.host->notices[0].length, NoticeLength::Confirmation);
        QVERIFY(!s.host->notices[0].undo);
    }

    // Two failure shapes are tested. An error body becomes a failure notice carrying the service's
    // own text. A 409 asking to reconnect opens the reconnect prompt instead of a notice, so
    // exactly one notice appears in total. In both cases the message stays in the list.
    void failureAndReconnect() {
        Setup s;
        s.f.server.reply("POST", "/api/native/messages/1/action/",
                         {500, R"({"error":"Mailbox is busy."})"});
        s.f.server.reply("POST", "/api/native/messages/2/action/",
                         {409, R"({"reconnect":true,"mailbox_id":1})"});
        await(act(s.f.store, s.host, s.f.store.messages[0], MessageAction::Archive));
        await(act(s.f.store, s.host, s.f.store.messages[1], MessageAction::Archive));
        QCOMPARE(s.host->notices.size(), 1);
        QCOMPARE(s.host->notices[0].text, QStringLiteral("Mailbox is busy."));
        QCOMPARE(s.host->notices[0].length, NoticeLength::Failure);
        QCOMPARE(s.host->reconnects.size(), 1);
        QCOMPARE(idsOf(s.f.store.messages), (QList<qint64>{1, 2}));
    }

    // When the undo request fails, its error text becomes a second notice. The message that undo()
    // had put back at once is removed again, leaving only id 2.
    void failedUndoSaysSo() {
        Setup s;
        s.f.server.reply("POST", "/api/native/messages/1/action/", {200, R"({"undo":true})"});
        s.f.server.reply("POST", "/api/native/messages/1/undo/", {400, R"({"error":"Gone."})"});
        await(act(s.f.store, s.host, s.f.store.messages[0], MessageAction::Archive));
        s.host->notices[0].undo();
        QTRY_COMPARE(s.host->notices.size(), 2);
        QCOMPARE(s.host->notices[1].text, QStringLiteral("Gone."));
        QCOMPARE(idsOf(s.f.store.messages), (QList<qint64>{2}));
    }

    // moveMessage fetches the mailbox's folder list and offers every folder except the message's
    // own. It sends the picked folder's numeric id 12 as the string "12" in the move body, and the
    // notice names the picked folder.
    void moveAsksForAFolder() {
        Setup s;
        s.f.server.reply("GET", "/api/native/mailboxes/1/folders/",
                         {200, R"({"folders":[{"id":"inbox","name":"Inbox","kind":"inbox"},)"
                               R"({"id":12,"name":"Projects"}]})"});
        s.f.server.reply("POST", "/api/native/messages/1/action/", {200, R"({"undo":true})"});
        // The recording host returns this record when asked to pick a folder.
        s.host->folderToPick = recordOf(R"({"id":12,"name":"Projects"})");
        await(moveMessage(s.f.store, s.host, s.f.store.messages[0]));
        // The message's own folder (the inbox) is not offered.
        QCOMPARE(s.host->offeredFolders.size(), size_t(1));
        QCOMPARE(s.host->offeredFolders[0].text("name"), QStringLiteral("Projects"));
        QCOMPARE(s.f.server.requestsTo("/api/native/messages/1/action/")[0].body,
                 std::string(R"({"action":"move","folder":"12"})"));
        QCOMPARE(s.host->notices[0].text, QStringLiteral("Moved to Projects"));
    }

    // The host is released while a delayed, failing archive request is still running. Afterwards
    // the weak pointer has expired, so nothing kept the host alive past reset, and the list still
    // holds both messages.
    void nothingReachesAClosedScreen() {
        Setup s;
        CannedReply slow{500, R"({"error":"Busy."})"};
        // The 200 ms delay keeps the request in flight long enough for the reset below to happen
        // first.
        slow.delay = std::chrono::milliseconds(200);
        s.f.server.reply("POST", "/api/native/messages/1/action/", slow);
        std::weak_ptr<ActionHost> weak = s.host;
        auto running = act(s.f.store, weak, s.f.store.messages[0], MessageAction::Archive);
        s.host.reset();
        await(std::move(running));
        QVERIFY(weak.expired());
        QCOMPARE(idsOf(s.f.store.messages), (QList<qint64>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(TestMessageResponses)
#include "test_message_responses.moc"
