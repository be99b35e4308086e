// The pure pieces of the server-side views: their sentences, the junk counter, the service's
// action names and where the selection goes when a live message leaves the list.
#include "client/folders/combined_folders.h"
#include "client/folders/folder_texts.h"
#include "client/folders/live_folders.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using LiveFolders::LiveAction;

class TestFolderPieces : public QObject {
    Q_OBJECT
private slots:
    void accountFailureSentences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The sentence names the folder and uses "account" for 1 and "accounts" otherwise.
        QTest::newRow("junk, two") << LiveFolders::unreadAccounts("Junk", 2)
                                   << "The Junk of 2 accounts could not be read.";
        QTest::newRow("junk, one")
            << LiveFolders::unreadAccounts("Junk", 1) << "The Junk of 1 account could not be read.";
        QTest::newRow("trash, seven") << LiveFolders::unreadAccounts("Trash", 7)
                                      << "The Trash of 7 accounts could not be read.";
        // Searches follow the same singular and plural rule.
        QTest::newRow("search, one")
            << LiveFolders::unsearchedAccounts(1) << "1 account could not be searched.";
        QTest::newRow("search, three")
            << LiveFolders::unsearchedAccounts(3) << "3 accounts could not be searched.";
    }
    void accountFailureSentences() {
        QFETCH(QString, text);
        // QTEST compares against the current row's "expected" column.
        QTEST(text, "expected");
    }

    // Only integers count: the service's counter is one, anything else is not.
    void junkCounterAddsIntegersOnly() {
        FakePlatform fakes;
        MailStore store;
        // Only 3 and 4 count, giving 7; the missing field, the text "4" and 2.5 are ignored.
        store.boxes = {recordOf(R"({"id":1,"junk_unread":3})"), recordOf(R"({"id":2})"),
                       recordOf(R"({"id":3,"junk_unread":"4"})"),
                       recordOf(R"({"id":4,"junk_unread":2.5})"),
                       recordOf(R"({"id":5,"junk_unread":4})")};
        QCOMPARE(LiveFolders::junkUnread(store), 7);
    }

    void actionNamesAreTheServices_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("name");
        // The enum goes into an int column and is cast back to LiveAction in the test.
        QTest::newRow("read") << int(LiveAction::Read) << "read";
        QTest::newRow("unread") << int(LiveAction::Unread) << "unread";
        QTest::newRow("flag") << int(LiveAction::Flag) << "flag";
        QTest::newRow("unflag") << int(LiveAction::Unflag) << "unflag";
        QTest::newRow("inbox") << int(LiveAction::Inbox) << "inbox";
        QTest::newRow("delete") << int(LiveAction::Delete) << "delete";
    }
    void actionNamesAreTheServices() {
        QFETCH(int, action);
        QTEST(LiveFolders::actionName(LiveAction(action)), "name");
    }

    // With no server-side view open nothing is sent, so the move succeeds on the device.
    void selectionAfterALiveMessageLeaves_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected"); // position; -1 for none
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("expected"); // id selected afterwards; 0 for none
        // Position p has id -(p+1). Removing position 1 (id -2) of 4 selects the next message, id
        // -3.
        QTest::newRow("middle: the next takes its place") << 4 << 1 << 1 << -3;
        // Removing the last (id -4) selects the new last, id -3.
        QTest::newRow("last: the new last") << 4 << 3 << 3 << -3;
        QTest::newRow("only: nothing") << 1 << 0 << 0 << 0;
        // Removing position 2 leaves the selection at position 0, id -1.
        QTest::newRow("another: stays") << 4 << 0 << 2 << -1;
        QTest::newRow("none selected: none") << 3 << -1 << 0 << 0;
    }
    void selectionAfterALiveMessageLeaves() {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, removed);
        QFETCH(int, expected);
        FakePlatform fakes;
        MailStore store;
        // Builds count live messages with ids -1 down to -count.
        for (int i = 1; i <= count; ++i)
            store.liveMessages.push_back(
                recordOf(QStringLiteral(R"({"id":%1,"live":true})").arg(-i).toUtf8().constData()));
        if (selected >= 0)
            store.selectedId = -(selected + 1);
        // The message at position removed is deleted with its negative id.
        await(LiveFolders::liveMove(store, -(removed + 1), LiveAction::Delete));
        // Exactly one message leaves the list.
        QCOMPARE(store.liveMessages.size(), size_t(count - 1));
        // value_or(0) turns no selection into the 0 the rows expect.
        QCOMPARE(store.selectedId.value_or(0), qint64(expected));
    }
};

QTEST_GUILESS_MAIN(TestFolderPieces)
#include "test_folder_pieces.moc"
