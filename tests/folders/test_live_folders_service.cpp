// Server folders, the combined views and the search in all folders against the bundled
// service, including the per-account failures its test controls produce.
#include "client/actions/message_actions.h"
#include "client/actions/message_state.h"
#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/reader/open_message.h"
#include "client/service/errors.h"
#include "client/store/combined_views.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "tests/actions/recording_host.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QSet>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using LiveFolders::LiveAction;

namespace {

// Created in initTestCase and deleted in cleanupTestCase, and every helper below dereferences it.
// One fixture serves all test functions, which Qt Test runs in declaration order, so later tests
// rely on earlier ones: the folder lists the first test loads, and the second mailbox the Junk
// test adds.
ServiceFixture* shared = nullptr;

// A word that only the archived mail of the paging case contains.
const QString archivedWord = QStringLiteral("quillmarrow");
// With pages of 50, a server folder takes three loads (50, 100, 106); with pages of 100, the
// combined views take two (100, then the rest).
constexpr int archivedCount = 106; // more than one page of every kind (50 and 100)

// Delivers one message through the service's test entry with a fixed sender. received_at is passed
// on as text, so callers give ISO times. initTestCase checks the result with QVERIFY, so a zero
// result counts as a failed delivery there.
qint64 deliverTo(const QString& folder, const QString& subject, const QString& receivedAt,
                 const QString& to = ServiceFixture::address,
                 const QString& body = QStringLiteral("Notes")) {
    return shared->service.deliver({{"to", to.toStdString()},
                                    {"sender", "Cleo Park <cleo@example.com>"},
                                    {"subject", subject.toStdString()},
                                    {"body", body.toStdString()},
                                    {"folder", folder.toStdString()},
                                    {"received_at", receivedAt.toStdString()}});
}

// Returns the first message with exactly this subject, or nullopt when there is none; the tests
// use the empty result to show that a message has left a list.
std::optional<Record> withSubject(const RecordList& list, const QString& subject) {
    for (const Record& message : list) {
        if (message.text("subject") == subject)
            return message;
    }
    return std::nullopt;
}

// There is no bounds check: index 1 exists only once the Junk test has added a second mailbox and
// loadMail has run, which the later tests confirm through boxes.size() first.
Record mailbox(int index = 0) {
    return shared->store->boxes[size_t(index)];
}

// Reads the mailbox's folder list as it currently stands, so it finds a folder only after
// toggleFolders has loaded that list; it returns an empty Record when no folder has this name.
Record folderOfKind(qint64 mailboxId, const QString& name) {
    for (const Record& folder : shared->store->folderLists[mailboxId]) {
        if (folder.text("name") == name)
            return folder;
    }
    return {};
}

// Duplicate ids collapse and a missing id counts as 0, so a set smaller than its list means two
// messages shared an id.
QSet<qint64> idsOf(const RecordList& list) {
    QSet<qint64> ids;
    for (const Record& message : list)
        ids.insert(message.integer("id").value_or(0));
    return ids;
}

} // namespace

class TestLiveFoldersService : public QObject {
    Q_OBJECT
private slots:
    // Signs in, then files 106 messages in the Archive one minute apart starting at 2024-03-01
    // 08:00 UTC, each with the archived word in its body. "Filed 105", at 09:45, is therefore the
    // newest. The store's mail is loaded afterwards.
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        for (int i = 0; i < archivedCount; ++i)
            QVERIFY(deliverTo("archive", QStringLiteral("Filed %1").arg(i),
                              QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)
                                  .addSecs(60 * i)
                                  .toString(Qt::ISODate),
                              ServiceFixture::address, QStringLiteral("Notes ") + archivedWord));
        shared->loadMail();
    }
    void cleanupTestCase() { delete shared; }
    // Runs after every test function. Later tests read mailboxes that earlier tests faulted or
    // delayed, so they depend on this reset happening between them.
    void cleanup() { shared->service.post("/__test__/reset", nlohmann::json::object()); }

    void pagesThroughAServerFolder() {
        MailStore& store = *shared->store;
        const qint64 box = mailbox().integer("id").value_or(0);
        // The first toggle expands the mailbox and waits for its five server folders; later tests
        // look up Archive and Junk in this list.
        await(LiveFolders::toggleFolders(store, mailbox()));
        QVERIFY(store.expandedMailboxes.contains(box));
        QCOMPARE(store.folderLists[box].size(), size_t(5));
        await(LiveFolders::toggleFolders(store, mailbox())); // hides; the list stays known
        QVERIFY(!store.expandedMailboxes.contains(box));
        QVERIFY(store.folderLists.count(box));

        await(LiveFolders::openLiveFolder(store, mailbox(), folderOfKind(box, "Archive")));
        QCOMPARE(store.folder, View::serverFolder(box, "Archive"));
        // Server folders come 50 messages to a page, and a non-empty cursor means another page
        // exists.
        QCOMPARE(store.liveMessages.size(), size_t(50));
        QVERIFY(!store.liveCursor.isEmpty());
        await(LiveFolders::loadMoreLive(store));
        QCOMPARE(store.liveMessages.size(), size_t(100));
        await(LiveFolders::loadMoreLive(store));
        // The third load brings the last 6 and clears the cursor.
        QCOMPARE(store.liveMessages.size(), size_t(archivedCount));
        QVERIFY(store.liveCursor.isEmpty());
        QVERIFY(!store.liveLoading);
        QCOMPARE(idsOf(store.liveMessages).size(), archivedCount); // every id its own
        for (const Record& message : store.liveMessages) {
            // Live messages carry negative ids, unlike the combined Archive's, whose restored
            // message is checked for a positive id.
            QVERIFY(message.integer("id").value_or(0) < 0);
            QVERIFY(message.isTrue("live"));
            QCOMPARE(message.integer("mailbox_id"), box);
        }
        // Newest first: "Filed 105" was received last.
        QCOMPARE(store.liveMessages.front().text("subject"), QStringLiteral("Filed 105"));
        await(LiveFolders::loadMoreLive(store)); // the end: nothing more is asked for
        QCOMPARE(store.liveMessages.size(), size_t(archivedCount));
    }

    void readsAndMovesALiveMessageToTheInbox() {
        MailStore& store = *shared->store;
        const qint64 box = mailbox().integer("id").value_or(0);
        deliverTo("junk", "Prize claim", "2025-02-01T09:00:00Z");
        await(LiveFolders::openLiveFolder(store, mailbox(), folderOfKind(box, "Junk")));
        std::optional<Record> found = withSubject(store.liveMessages, "Prize claim");
        QVERIFY(found);
        const qint64 id = found->integer("id").value_or(0);
        QVERIFY(found->isFalse("is_read"));

        await(openMessage(store, id)); // through the reader's way in
        QCOMPARE(store.selectedId, id);
        // The test expects the listed record itself to gain the body and the read state that
        // openMessage fetched and set.
        QVERIFY(found->text("body").contains("Notes"));
        QVERIFY(found->isTrue("is_read"));
        // Leaves the first field unset and sets the flag, as the next check confirms; an empty
        // status message means no failure was reported.
        await(setMessageState(store, id, StateChange{std::nullopt, true}));
        QVERIFY(found->isTrue("flagged"));
        QVERIFY(store.statusMessage.isEmpty());

        // The server kept both changes: a fresh look at the folder shows them.
        await(LiveFolders::openLiveFolder(store, mailbox(), folderOfKind(box, "Junk")));
        found = withSubject(store.liveMessages, "Prize claim");
        QVERIFY(found && found->isTrue("is_read") && found->isTrue("flagged"));

        auto host = std::make_shared<RecordingHost>();
        store.selectedId = found->integer("id");
        await(act(store, host, *found, MessageAction::Inbox));
        QVERIFY(!withSubject(store.liveMessages, "Prize claim"));
        QCOMPARE(host->notices.size(), 1);
        QCOMPARE(host->notices[0].text, QStringLiteral("Moved to Inbox"));
        // The moved message reaches the local list only through a later load, so the check polls
        // for up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(store.messages, "Prize claim"), 15000);
    }

    void failedStateChangeIsPutBack() {
        MailStore& store = *shared->store;
        const qint64 box = mailbox().integer("id").value_or(0);
        await(LiveFolders::openLiveFolder(store, mailbox(), folderOfKind(box, "Archive")));
        Record first = store.liveMessages.front();
        // Makes this mailbox's requests fail, so the service refuses the flag change below.
        shared->service.post("/__test__/mailbox_fault", {{"mailbox_id", box}});
        await(LiveFolders::liveState(store, first.integer("id").value_or(0), std::nullopt, true));
        // The flag is not left set after the failure, which is reported in statusMessage rather
        // than thrown.
        QVERIFY(!first.isTrue("flagged"));
        QCOMPARE(store.statusMessage, QStringLiteral("Could not update the message."));
        store.statusMessage.clear();

        // A failed move puts the message back where it was.
        Record third = store.liveMessages[2];
        store.selectedId = third.integer("id");
        // Unlike liveState, a failed move throws AccountError. The third entry is used so the next
        // check shows it back at its own index rather than at one end of the list.
        QVERIFY_THROWS_EXCEPTION(AccountError,
                                 await(LiveFolders::liveMove(store, third.integer("id").value_or(0),
                                                             LiveAction::Delete)));
        // The same record, not an equal copy, is back at index 2.
        QVERIFY(store.liveMessages[2].sameObject(third));
    }

    void junkWithOneMailboxFailing() {
        MailStore& store = *shared->store;
        auto added = shared->service.post(
            "/__test__/mailbox",
            {{"user", ServiceFixture::address.toStdString()}, {"address", "dora@example.org"}});
        // The new mailbox's id is read from the reply's JSON, and is 0 when absent.
        const qint64 second = added.json.value("id", qint64(0));
        QVERIFY(second > 0);
        deliverTo("junk", "Cheap pills", "2025-03-01T09:00:00Z");
        deliverTo("junk", "Win a cruise", "2025-03-02T09:00:00Z", "dora@example.org");
        shared->loadMail();
        // At least the two junk messages just delivered are unread.
        QVERIFY(LiveFolders::junkUnread(store) >= 2);
        // The second mailbox now fails, so the combined Junk can read only the first.
        shared->service.post("/__test__/mailbox_fault", {{"mailbox_id", second}});

        chooseFolder(store, ViewKind::Junk);
        // The returned task is held rather than awaited, so the state right after the call can be
        // checked.
        auto opening = LiveFolders::openJunk(store);
        QCOMPARE(LiveFolders::junkUnread(store), 0); // at once, before any reply
        QVERIFY(store.liveLoading);
        await(std::move(opening));
        QVERIFY(!store.liveLoading);
        QCOMPARE(store.liveError, QStringLiteral("The Junk of 1 account could not be read."));
        std::optional<Record> junk = withSubject(store.liveMessages, "Cheap pills");
        QVERIFY(junk);
        QVERIFY(junk->isTrue("live"));
        QCOMPARE(junk->text("folder_id"), QStringLiteral("Junk"));
        QVERIFY(!withSubject(store.liveMessages, "Win a cruise"));
        // The service hears that the junk was seen from a request of its own, which may
        // arrive after the folder's pages.
        QTRY_VERIFY_WITH_TIMEOUT((shared->loadMail(), LiveFolders::junkUnread(store) == 0), 10000);

        // "Not junk" says so, and the message leaves the combined Junk.
        auto host = std::make_shared<RecordingHost>();
        await(act(store, host, *junk, MessageAction::Inbox));
        QCOMPARE(host->notices.value(0).text, QStringLiteral("Not junk · moved to Inbox"));
        QVERIFY(!withSubject(store.liveMessages, "Cheap pills"));
    }

    void restoresAnArchivedMessage() {
        MailStore& store = *shared->store;
        // Dated 2026, so it is the newest archived message and lands on the first page.
        deliverTo("archive", "Old invoice", "2026-12-01T09:00:00Z");
        await(LiveFolders::openArchive(store));
        QVERIFY(combinedArchiveOpen(store));
        // The combined Archive pages by 100: 100 now, then the remaining 7 of 107.
        QCOMPARE(store.liveMessages.size(), size_t(100));
        QVERIFY(!store.liveCursor.isEmpty());
        await(LiveFolders::loadMoreLive(store));
        QCOMPARE(store.liveMessages.size(), size_t(archivedCount + 1));
        QVERIFY(store.liveCursor.isEmpty());
        std::optional<Record> archived = withSubject(store.liveMessages, "Old invoice");
        QVERIFY(archived && archived->isTrue("archived"));
        const qint64 id = archived->integer("id").value_or(0);
        QVERIFY(id > 0);
        store.selectedId = id;

        auto host = std::make_shared<RecordingHost>();
        await(act(store, host, *archived, MessageAction::Archive)); // nothing in the Archive
        QVERIFY(withSubject(store.liveMessages, "Old invoice"));
        await(act(store, host, *archived, MessageAction::Inbox));
        QCOMPARE(host->notices.value(0).text, QStringLiteral("Moved to Inbox"));
        QVERIFY(!withSubject(store.liveMessages, "Old invoice"));
        // Moving the selected message away also clears the selection.
        QVERIFY(!store.selectedId);
        QTRY_VERIFY_WITH_TIMEOUT(withSubject(store.messages, "Old invoice"), 15000);
    }

    void searchesAllFoldersPageByPage() {
        MailStore& store = *shared->store;
        chooseFolder(store, ViewKind::Flagged);
        // The padded text shows that the query is trimmed: the stored query is the word alone.
        search(store, QStringLiteral("  ") + archivedWord + QStringLiteral(" "));
        // Held rather than awaited: the switch to All folders and the stored query happen before
        // any reply arrives.
        auto searching = LiveFolders::searchEverywhere(store);
        QCOMPARE(store.folder, View(ViewKind::AllFolders));
        QVERIFY(isCombinedViewOpen(store, CombinedView::Search));
        QCOMPARE(store.liveFolder->text("query"), archivedWord);
        await(std::move(searching));
        // Only the 106 Filed messages contain the word, since "Old invoice" has the plain body.
        QCOMPARE(store.liveMessages.size(), size_t(archivedCount)); // two requests' results
        QVERIFY(store.liveError.isEmpty());
        QVERIFY(!store.liveLoading);
        QCOMPARE(store.liveMessages.front().text("subject"), QStringLiteral("Filed 105"));
        QCOMPARE(store.liveMessages.front().text("folder_id"), QStringLiteral("Archive"));
        QCOMPARE(visible(store).size(), size_t(archivedCount)); // not filtered again

        search(store, archivedWord + QStringLiteral("x")); // another text: back where it began
        QCOMPARE(store.folder, View(ViewKind::Flagged));
        QVERIFY(!store.liveFolder);
    }

    void searchNamesTheAccountsItCouldNotSearch() {
        MailStore& store = *shared->store;
        shared->loadMail();
        // The second mailbox comes from the Junk test. Faulting it here leaves the result count
        // whole, because all the archived mail is in the first mailbox.
        QCOMPARE(store.boxes.size(), size_t(2));
        shared->service.post("/__test__/mailbox_fault",
                             {{"mailbox_id", mailbox(1).integer("id").value_or(0)}});
        search(store, archivedWord);
        await(LiveFolders::searchEverywhere(store));
        QCOMPARE(store.liveMessages.size(), size_t(archivedCount));
        QCOMPARE(store.liveError, QStringLiteral("1 account could not be searched."));
    }

    void leavingAViewDropsItsLateResults() {
        MailStore& store = *shared->store;
        const qint64 box = mailbox().integer("id").value_or(0);
        // Trash answers slowly; an Archive folder opened meanwhile loads and keeps its page.
        // The delay is on the second mailbox, which only the Trash reads: on the first, the
        // Archive's request could reach the service before the Trash's and take the delay.
        QCOMPARE(store.boxes.size(), size_t(2));
        const qint64 other = mailbox(1).integer("id").value_or(0);
        // An 800 ms delay on the second mailbox's browse path keeps the Trash waiting while the
        // Archive opens.
        shared->fault(QStringLiteral("mailboxes/%1/browse/messages/").arg(other),
                      {{"delay_ms", 800}});
        // Not awaited, so the Archive can open while the Trash is still pending.
        auto trash = LiveFolders::openTrash(store);
        QVERIFY(store.liveLoading);
        await(LiveFolders::openLiveFolder(store, mailbox(), folderOfKind(box, "Archive")));
        QCOMPARE(store.liveMessages.size(), size_t(50));
        QVERIFY(!trash.isReady()); // the Trash is still being read
        const RecordList page = store.liveMessages;
        // The Trash finishes after the Archive was opened and its results are dropped, so the
        // view, the list and its first record all stay the Archive's.
        await(std::move(trash));
        QCOMPARE(store.folder, View::serverFolder(box, "Archive"));
        QCOMPARE(store.liveMessages.size(), page.size());
        QVERIFY(store.liveMessages.front().sameObject(page.front()));
        QVERIFY(!store.liveLoading);
        await(LiveFolders::loadMoreLive(store)); // still able to load its own next page
        QCOMPARE(store.liveMessages.size(), size_t(100));
    }
};

// GUILESS because no widgets are built here.
QTEST_GUILESS_MAIN(TestLiveFoldersService)
#include "test_live_folders_service.moc"
