// The screens' parts of server-side views: the list's trailing "Load more" row, the failure
// state with "Try again", and the sidebar's server-folder rows and their toggle.
#include "client/folders/ui/folder_toggle.h"
#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/nav_item.h"
#include "client/home/ui/search_field.h"
#include "client/home/ui/sidebar.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Matches View::serverFolder(1, "Work"), which each test sets as store.folder alongside it.
Record folderDescriptor() {
    return recordOf(R"({"mailbox_id":1,"address":"ann@x.org","id":"Work","name":"Work"})");
}

} // namespace

class TestLiveList : public QObject {
    Q_OBJECT
private slots:
    // A cursor means another page exists; loading with no cursor still keeps the row; no cursor
    // and no loading drops it.
    void lastRowLoadsMoreWhileThereIsMore_data() {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("loadMoreRow");
        QTest::newRow("another page") << "c2" << false << true;
        QTest::newRow("a page loading") << "" << true << true;
        QTest::newRow("everything loaded") << "" << false << false;
    }
    void lastRowLoadsMoreWhileThereIsMore() {
        QFETCH(QString, cursor);
        QFETCH(bool, loading);
        FakePlatform fakes;
        MailStore store;
        store.folder = View::serverFolder(1, "Work");
        store.liveFolder = folderDescriptor();
        store.liveMessages = {recordOf(R"({"id":-1,"live":true,"received_at":"2025-01-02"})")};
        store.liveCursor = cursor;
        store.liveLoading = loading;
        // The row would come after the single message, so the last entry decides.
        const std::vector<ListEntry> entries = listEntries(store, visible(store));
        QTEST(entries.back().kind == EntryKind::LoadMore, "loadMoreRow");
        chooseFolder(store, ViewKind::AllInboxes); // a local view never has the row
        QVERIFY(!loadMoreHolds(store));
    }

    void failedFolderOffersToTryAgain() {
        FakePlatform fakes;
        MailStore store; // no server: the next try fails too, with this view's own sentence
        store.folder = View::serverFolder(1, "Work");
        store.liveFolder = folderDescriptor();
        store.liveError = QStringLiteral("The mail server did not answer.");
        MessageListPane pane(store, {});
        auto labels = pane.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            // The pane is never shown, so visibility is judged relative to its window rather than
            // on screen.
            return label->isVisibleTo(label->window()) &&
                   label->text() == "The mail server did not answer.";
        }));
        QPushButton* again = nullptr;
        for (QPushButton* button : pane.findChildren<QPushButton*>())
            again = button->text() == "Try again" ? button : again;
        QVERIFY(again);
        again->click();
        // The retry runs asynchronously; with no server it replaces the given sentence with the
        // folder's own and stops loading.
        QTRY_COMPARE(store.liveError, QStringLiteral("Could not load this folder. Try again."));
        QVERIFY(!store.liveLoading);
    }

    // Junk that could read only some accounts still shows their mail, and says so above it.
    void partialFailureShowsAboveTheMessages() {
        FakePlatform fakes;
        MailStore store;
        store.folder = ViewKind::Junk;
        store.liveFolder = recordOf(R"({"id":"__JUNK__","name":"Junk","all":true})");
        store.liveMessages = {recordOf(R"({"id":-1,"live":true,"received_at":"2025-01-02"})")};
        store.liveError = QStringLiteral("The Junk of 1 account could not be read.");
        MessageListPane pane(store, {});
        auto* line = pane.findChild<QLabel*>("liveNoticeText");
        QVERIFY(line && line->isVisibleTo(&pane));
        QCOMPARE(line->text(), store.liveError);
        // The field is changed directly, without store.changed(), so the pane is refreshed by hand
        // before the notice is checked as hidden.
        store.liveError.clear();
        pane.refresh();
        QVERIFY(!line->isVisibleTo(&pane));
    }

    // Enter hands the text to the search in all folders, which remembers where it came from;
    // with no service to ask it ends in its own sentence.
    void enterSearchesAllFolders() {
        FakePlatform fakes;
        MailStore store;
        MailHome home(store);
        chooseFolder(store, ViewKind::Sent);
        // The spaces around the text are trimmed from the stored query, and the view that was left
        // is kept as back.
        home.searchField()->setText(QStringLiteral(" invoice "));
        QTest::keyClick(home.searchField(), Qt::Key_Return);
        QCOMPARE(store.folder, View(ViewKind::AllFolders));
        QVERIFY(isCombinedViewOpen(store, CombinedView::Search));
        QCOMPARE(store.liveFolder->text("query"), QStringLiteral("invoice"));
        QCOMPARE(store.liveFolder->text("back"), QStringLiteral("Sent"));
        // With no service the search fails asynchronously, so the test waits until loading ends.
        QTRY_VERIFY(!store.liveLoading);
        QCOMPARE(store.liveError, QStringLiteral("Could not search your accounts. Try again."));
        home.searchField()->setText(QStringLiteral("i"));
        QTest::keyClick(home.searchField(), Qt::Key_Return); // one letter: back, no search
        QCOMPARE(store.folder, View(ViewKind::Sent));
        QVERIFY(!store.liveFolder);
    }

    void mailboxFoldersShowUnderItsRow() {
        FakePlatform fakes;
        MailStore store;
        store.boxes = {recordOf(R"({"id":1,"address":"ann@x.org"})")};
        std::optional<View> picked;
        Sidebar sidebar(store, {[&](const View& view) { picked = view; }, [] {}});
        // No folder rows exist while the mailbox is collapsed and its list is unknown.
        QVERIFY(!sidebar.item("live:1:Work"));

        auto* toggle = sidebar.item("mailbox:ann@x.org")->findChild<FolderToggle*>();
        QVERIFY(toggle);
        // Expanded and still loading; changed() tells the sidebar to update its toggle.
        store.expandedMailboxes.insert(1);
        store.loadingFolders.insert(1);
        store.changed();
        QVERIFY(toggle->isLoading());
        QVERIFY(toggle->button()->isHidden()); // a spinner instead of the arrow

        store.loadingFolders.remove(1);
        // Folder ids come as text or as numbers, and both produce row keys of the form
        // live:<mailbox>:<id>.
        store.folderLists[1] = {recordOf(R"({"id":"Work","name":"Work"})"),
                                recordOf(R"({"id":7,"name":"Receipts"})")};
        store.changed();
        sidebar.refresh();
        QVERIFY(sidebar.item("live:1:Work"));
        QVERIFY(sidebar.item("live:1:7")); // numeric folder ids as text
        QCOMPARE(sidebar.item("live:1:7")->entry().label, QStringLiteral("Receipts"));
        // Clicking a folder row hands its server view to the first callback.
        sidebar.item("live:1:Work")->click();
        QVERIFY(picked && *picked == View::serverFolder(1, "Work"));

        store.folder = View::serverFolder(1, "Work");
        sidebar.refresh();
        // Once that view is current, the folder row is selected and the mailbox row no longer is.
        QVERIFY(sidebar.item("live:1:Work")->entry().selected);
        QVERIFY(!sidebar.item("mailbox:ann@x.org")->entry().selected);
    }
};

// QTEST_MAIN because these tests build widgets.
QTEST_MAIN(TestLiveList)
#include "test_live_list.moc"
