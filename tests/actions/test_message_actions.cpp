// Moves, undo and read/flag changes against a scripted service: the exact requests, the
// optimistic change and its roll-back, and the selection that follows a removed message.
#include "client/actions/mailbox_api.h"
#include "client/actions/message_actions.h"
#include "client/service/errors.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// For id 3 this gives "/api/native/messages/3/action/", the exact path the fake server matches
// replies and recorded requests on.
const std::string actionPath(qint64 id) {
    return "/api/native/messages/" + std::to_string(id) + "/action/";
}

} // namespace

class TestMessageActions : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the selected id, the archived id, the selection expected afterwards, and how
    // many of the five inbox messages the store holds. In the "last" row message 5 has no later
    // neighbour, so the selection falls back to 4.
    void archiveSelectsTheNeighbour_data() {
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<qint64>("archived");
        QTest::addColumn<qint64>("expected"); // 0: nothing selected
        QTest::addColumn<int>("count");
        QTest::newRow("third of five: the fourth") << qint64(3) << qint64(3) << qint64(4) << 5;
        QTest::newRow("last: the one before") << qint64(5) << qint64(5) << qint64(4) << 5;
        QTest::newRow("first: the second") << qint64(1) << qint64(1) << qint64(2) << 5;
        QTest::newRow("only message: none") << qint64(1) << qint64(1) << qint64(0) << 1;
        QTest::newRow("another one: unchanged") << qint64(2) << qint64(4) << qint64(2) << 5;
    }
    void archiveSelectsTheNeighbour() {
        QFETCH(qint64, selected);
        QFETCH(qint64, archived);
        QFETCH(qint64, expected);
        QFETCH(int, count);
        StoreFixture f;
        RecordList all = inboxOf({1, 2, 3, 4, 5});
        // With count 1 only message 1 remains, so archiving it leaves nothing to select.
        f.store.messages.assign(all.begin(), all.begin() + count);
        f.store.selectedId = selected;
        // The "undo":true in the reply is what makes messageAction hand back an undo record, which
        // must carry the archived id.
        f.server.reply("POST", actionPath(archived), {200, R"({"ok":true,"undo":true})"});

        // The spy is attached before the action so that the change signal from the optimistic
        // removal is counted.
        QSignalSpy notified(&f.store, &MailStore::storeChanged);
        auto undo = await(MailboxApi::messageAction(f.store, archived, MessageAction::Archive));

        QCOMPARE(f.store.selectedId.value_or(0), expected);
        QVERIFY(!idsOf(f.store.messages).contains(archived));
        QVERIFY(notified.count() >= 1);
        QVERIFY(undo.has_value());
        QCOMPARE(undo->integer("id"), archived);
        auto seen = f.server.requestsTo(actionPath(archived));
        QCOMPARE(seen.size(), size_t(1));
        // The body is compact JSON that carries only the action name.
        QCOMPARE(QByteArray::fromStdString(seen[0].body), QByteArray(R"({"action":"archive"})"));
        QCOMPARE(QByteArray::fromStdString(seen[0].header("Authorization")),
                 QByteArray("Bearer secret"));
    }

    void aSelectedMessageOutsideTheListSelectsTheFirst() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 2, 3});
        // Message 2 is moved out of "All inboxes", so the selection has no neighbour in the
        // visible list to move to and goes to the first visible message, 1.
        f.store.messages[1].setText("folder", QStringLiteral("sent")); // not in "All inboxes"
        f.store.selectedId = 2;
        // With "undo":false the action returns no undo record.
        f.server.reply("POST", actionPath(2), {200, R"({"undo":false})"});
        auto undo = await(MailboxApi::messageAction(f.store, 2, MessageAction::Delete));
        QVERIFY(!undo);
        QCOMPARE(f.store.selectedId, qint64(1));
    }

    void moveSendsTheFolder() {
        StoreFixture f;
        f.store.messages = inboxOf({7});
        f.server.reply("POST", actionPath(7), {200, R"({"undo":true})"});
        // The folder goes out exactly as given, as a string beside the action.
        await(MailboxApi::messageAction(f.store, 7, MessageAction::Move, QStringLiteral("12")));
        QCOMPARE(QByteArray::fromStdString(f.server.requestsTo(actionPath(7))[0].body),
                 QByteArray(R"({"action":"move","folder":"12"})"));
    }

    void unknownMessageSendsNothing() {
        StoreFixture f;
        f.store.messages = inboxOf({1});
        // Id 99 is not in the store, so the action ends empty before any request is made.
        QVERIFY(!await(MailboxApi::messageAction(f.store, 99, MessageAction::Archive)));
        QVERIFY(f.server.requests().empty());
    }

    void failedMoveGoesBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("sentence");
        // The rows cover a service error that supplies its own wording, a connection dropped
        // without an answer, and a 502 whose body is not JSON. Each case maps to its own sentence.
        QTest::newRow("service error")
            << 500 << QByteArray(R"({"error":"Mailbox is busy."})") << false << "Mailbox is busy.";
        QTest::newRow("no answer")
            << 200 << QByteArray("{}") << true << "Could not reach Tarnwick. Try again.";
        QTest::newRow("proxy page")
            << 502 << QByteArray("<html>") << false << "Tarnwick could not be reached. Try again.";
    }
    void failedMoveGoesBack() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, sentence);
        StoreFixture f;
        f.store.messages = inboxOf({1, 2, 3});
        f.store.selectedId = 2;
        CannedReply answer{status, body.toStdString()};
        answer.drop = drop;
        f.server.reply("POST", actionPath(2), answer);
        try {
            await(MailboxApi::messageAction(f.store, 2, MessageAction::Archive));
            QFAIL("the move should fail");
        } catch (const AccountError& error) {
            QCOMPARE(error.message(), sentence);
        }
        // The roll-back puts the message back in its place, so the order is 1, 2, 3 again.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1, 2, 3}));
        QCOMPARE(f.store.selectedId, qint64(3)); // the selection stays where it moved
    }

    void conflictMarksTheMailbox() {
        StoreFixture f;
        // can_modify starts true so that the conflict's change to false can be seen.
        f.store.boxes = {recordOf(R"({"id":1,"address":"ann@example.com","can_modify":true})")};
        f.store.messages = inboxOf({1});
        // A 409 with reconnect and mailbox_id 1 must become ReconnectNeeded. It carries the
        // store's own record for mailbox 1, the same object rather than a copy.
        f.server.reply("POST", actionPath(1),
                       {409, R"({"error":"Allow.","reconnect":true,"mailbox_id":1})"});
        try {
            await(MailboxApi::messageAction(f.store, 1, MessageAction::Archive));
            QFAIL("the move should fail");
        } catch (const ReconnectNeeded& needed) {
            QVERIFY(needed.mailbox().sameObject(f.store.boxes[0]));
        }
        QVERIFY(f.store.boxes[0].isFalse("can_modify"));
        // A conflict leaves the message in the list.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1}));
    }

    void undoTakesTheServicesCopy() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 3});
        // Message 2 is absent from the list. The expected order 1, 20, 3 shows the returned
        // message going back between 1 and 3.
        Record undo = inboxOf({2})[0];
        undo.setText("received_at", QStringLiteral("2025-06-03T10:58:30Z"));
        f.server.reply("POST", "/api/native/messages/2/undo/",
                       {200, R"({"ok":true,"message":{"id":20,"subject":"Back"}})"});
        await(MailboxApi::undoMove(f.store, undo));
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1, 20, 3}));
        QCOMPARE(f.store.messages[1].text("subject"), QStringLiteral("Back"));
        // The service's fields, id 20 and subject "Back", are written into the very record the
        // caller held, not into a new one.
        QVERIFY(f.store.messages[1].sameObject(undo));
    }

    void undoAfterARefreshAddsNoSecondCopy() {
        StoreFixture f;
        f.store.messages = inboxOf({1, 2});
        // The copy already in the list stands for a record a refresh reloaded. Undo must merge
        // into it by id 2 rather than add a second entry.
        Record undo = f.store.messages[1].copy(); // the refresh brought the message back
        f.server.reply("POST", "/api/native/messages/2/undo/",
                       {200, R"({"message":{"id":2,"is_read":false}})"});
        await(MailboxApi::undoMove(f.store, undo));
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1, 2}));
        QVERIFY(f.store.messages[1].isFalse("is_read"));
    }

    void failedUndoRemovesTheMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("sentence");
        // A refusal shows the service's error text. A dropped connection shows a fixed sentence
        // saying the message stayed in the target folder.
        QTest::newRow("refused") << 400 << false << "Not possible.";
        QTest::newRow("no answer") << 200 << true
                                   << "Could not undo. The message is in the folder you moved "
                                      "it to.";
    }
    void failedUndoRemovesTheMessage() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(QString, sentence);
        StoreFixture f;
        f.store.messages = inboxOf({1});
        CannedReply answer{status, R"({"error":"Not possible."})"};
        answer.drop = drop;
        f.server.reply("POST", "/api/native/messages/2/undo/", answer);
        try {
            await(MailboxApi::undoMove(f.store, inboxOf({2})[0]));
            QFAIL("the undo should fail");
        } catch (const AccountError& error) {
            QCOMPARE(error.message(), sentence);
        }
        // A failed undo adds nothing, so message 2 never enters the list.
        QCOMPARE(idsOf(f.store.messages), (QList<qint64>{1}));
    }

    void currentFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("current");
        // The inbox folder has id "INBOX" and kind "inbox", while the custom folder is identified
        // only by id 12.
        const QString inbox = R"({"id":"INBOX","name":"Inbox","kind":"inbox"})";
        const QString work = R"({"id":12,"name":"Work","kind":"custom"})";
        // A message without a folder counts as being in the inbox. A folder matches by inbox kind
        // or by id, where a numeric 12 equals the string "12", and an empty id never matches, even
        // an empty folder.
        QTest::newRow("no folder is the inbox") << inbox << R"({"id":1})" << true;
        QTest::newRow("inbox by kind") << inbox << R"({"id":1,"folder":"inbox"})" << true;
        QTest::newRow("inbox, message archived")
            << inbox << R"({"id":1,"folder":"archive"})" << false;
        QTest::newRow("folder by id") << work << R"({"id":1,"folder":"12"})" << true;
        QTest::newRow("folder by numeric id") << work << R"({"id":1,"folder":12})" << true;
        QTest::newRow("another folder") << work << R"({"id":1,"folder":"13"})" << false;
        QTest::newRow("message in the inbox") << work << R"({"id":1})" << false;
        QTest::newRow("empty folder name") << R"({"id":"","name":"?"})"
                                           << R"({"id":1,"folder":""})" << false;
    }
    void currentFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QFETCH(bool, current);
        QCOMPARE(isCurrentFolder(recordOf(folder.toUtf8().constData()),
                                 recordOf(message.toUtf8().constData())),
                 current);
    }

    void folderList() {
        StoreFixture f;
        f.server.reply("GET", "/api/native/mailboxes/4/folders/",
                       {200, R"({"folders":[{"id":"12","name":"Projects"}]})"});
        // mailboxFolders returns the records of the reply's "folders" array.
        RecordList folders = await(MailboxApi::mailboxFolders(f.store, 4));
        QCOMPARE(folders.size(), size_t(1));
        QCOMPARE(folders[0].text("name"), QStringLiteral("Projects"));
    }

    void folderListConflict_data() {
        QTest::addColumn<qint64>("mailbox");
        QTest::addColumn<QString>("address");
        // A conflict on mailbox 1 refers to the store's record and its address. For the unknown
        // mailbox 9 the record carries the address "this account".
        QTest::newRow("known mailbox") << qint64(1) << "ann@example.com";
        QTest::newRow("unknown mailbox") << qint64(9) << "this account";
    }
    void folderListConflict() {
        QFETCH(qint64, mailbox);
        QFETCH(QString, address);
        StoreFixture f;
        f.store.boxes = {recordOf(R"({"id":1,"address":"ann@example.com"})")};
        f.server.reply("GET", "/api/native/mailboxes/" + std::to_string(mailbox) + "/folders/",
                       {409, R"({"reconnect":true})"});
        try {
            await(MailboxApi::mailboxFolders(f.store, mailbox));
            QFAIL("the folder list should fail");
        } catch (const ReconnectNeeded& needed) {
            QCOMPARE(needed.mailbox().text("address"), address);
        }
        // Only a known mailbox has can_modify set to false. For mailbox 9, box 1 never had the
        // field, and isFalse does not report it.
        QCOMPARE(f.store.boxes[0].isFalse("can_modify"), mailbox == 1);
    }
};

// Runs the cases under a core application without a GUI.
QTEST_GUILESS_MAIN(TestMessageActions)
#include "test_message_actions.moc"
