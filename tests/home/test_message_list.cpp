/*
 * Tests the home message list from the store to the pane. listEntries turns the visible records
 * into day-headed groups, with a search-all or load-more row at the end. listTitle, listSummary
 * and emptyListText supply the header and empty-list texts, and MessageListPane with its
 * MessageListModel keeps a Qt view in step with the store. Each test fills a fresh MailStore,
 * picks a folder or search, and reads results through visible(store). The pane tests follow every
 * store change with refresh() before they check the model.
 */
#include "client/home/ui/empty_list.h"
#include "client/home/ui/list_summary.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace tarnwick;

namespace {

// Takes the given local hour on the local day `days` before today and returns it as UTC ISO text.
// A record dated this way therefore lands under the expected local-day heading even when its UTC
// date differs. For example, isoDaysAgo(0, 8) is eight in the morning today, local time.
QString isoDaysAgo(int days, int hour = 10) {
    QDateTime local(QDate::currentDate().addDays(-days), QTime(hour, 0), Qt::LocalTime);
    return local.toUTC().toString(Qt::ISODate);
}

// Sender and subject carry the id, so rows can be told apart by text. Mail is read unless the
// caller passes false, so only explicit calls create unread mail.
Record message(qint64 id, const QString& receivedAt, bool read = true) {
    Record record;
    record.setInteger("id", id);
    record.setText("address", "me@x.org");
    record.setText("sender", QStringLiteral("Sender %1 <s%1@x.org>").arg(id));
    record.setText("subject", QStringLiteral("Subject %1").arg(id));
    record.setText("received_at", receivedAt);
    record.setBool("is_read", read);
    return record;
}

// Flattens entries to one string per row so a whole list compares as one QStringList. Headings
// become "# " plus their text, messages become their id, and other kinds become a fixed word.
// Message rows dereference integer("id"), so every message record must carry an id.
QStringList describe(const std::vector<ListEntry>& entries) {
    QStringList lines;
    for (const ListEntry& entry : entries) {
        switch (entry.kind) {
        case EntryKind::Heading:
            lines << "# " + entry.heading;
            break;
        case EntryKind::Message:
            lines << QString::number(*entry.record.integer("id"));
            break;
        case EntryKind::Draft:
            lines << "draft";
            break;
        case EntryKind::SearchAll:
            lines << "search all";
            break;
        case EntryKind::LoadMore:
            lines << "load more";
            break;
        }
    }
    return lines;
}

} // namespace

class TestMessageList : public QObject {
    Q_OBJECT
private slots:
    // Messages come out newest first. Ids 5 and 4 are 100 and 101 days old and share one "Older"
    // heading.
    void entriesGroupByDayAndEndWithSearchAll() {
        MailStore store;
        // Two different days of one group share one heading.
        store.messages = {message(3, isoDaysAgo(0)), message(2, isoDaysAgo(0, 8)),
                          message(1, isoDaysAgo(1)), message(5, isoDaysAgo(100)),
                          message(4, isoDaysAgo(101))};
        QCOMPARE(describe(listEntries(store, visible(store))),
                 (QStringList{"# Today", "3", "2", "# Yesterday", "1", "# Older", "5", "4"}));
        // A search of several characters is expected to end the list with a row offering to search
        // all mail.
        search(store, "Subject");
        QCOMPARE(describe(listEntries(store, visible(store))).constLast(), "search all");
        // With the one-character query "S" the list ends on the last message, id 4, so no
        // search-all row is expected.
        search(store, "S");
        QCOMPARE(describe(listEntries(store, visible(store))).constLast(), "4");
    }

    // Both records come back within two days. Id 2 comes back sooner and is listed first under one
    // "Coming back" heading, even though it was received earlier. The title stays "Inbox", the
    // summary names the Snoozed view, and account chips are hidden.
    void snoozedViewSaysComingBackAndNamesItsScope() {
        MailStore store;
        Record first = message(1, isoDaysAgo(3));
        first.setText("snoozed_until",
                      QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODate));
        Record second = message(2, isoDaysAgo(9));
        second.setText("snoozed_until",
                       QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate));
        store.messages = {first, second};
        chooseFolder(store, ViewKind::Snoozed);
        const RecordList visible = tarnwick::visible(store);
        QCOMPARE(describe(listEntries(store, visible)), (QStringList{"# Coming back", "2", "1"}));
        QCOMPARE(listTitle(store), QStringLiteral("Inbox"));
        QCOMPARE(listSummary(store, visible), QStringLiteral("Snoozed · 2 messages"));
        QVERIFY(!showAccountChips(store));
    }

    // Counts are never made singular, so one result reads "1 results" and one draft reads "1
    // drafts". Only the mailbox row names its address in the summary.
    void summaryCountsWithoutSingular_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all inboxes") << "All inboxes"
                                     << ""
                                     << "All inboxes"
                                     << "2 messages · 1 unread";
        QTest::newRow("mailbox") << "me@x.org"
                                 << ""
                                 << "Inbox"
                                 << "me@x.org · 2 messages · 1 unread";
        QTest::newRow("search") << "All inboxes"
                                << "Subject 1"
                                << "All inboxes"
                                << "1 results";
        QTest::newRow("drafts") << "Drafts"
                                << ""
                                << "Drafts"
                                << "1 drafts";
        QTest::newRow("sent") << "Sent"
                              << ""
                              << "Sent"
                              << "0 messages";
    }
    void summaryCountsWithoutSingular() {
        QFETCH(QString, folder);
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        MailStore store;
        // One unread message gives "1 unread". The single empty draft record is what the Drafts
        // row counts.
        store.messages = {message(2, isoDaysAgo(0), false), message(1, isoDaysAgo(2))};
        store.drafts = {Record()};
        chooseFolder(store, View::fromName(folder));
        search(store, query);
        QCOMPARE(listTitle(store), title);
        QCOMPARE(listSummary(store, visible(store)), summary);
    }

    // Cases are tried in order and the first match wins. Any non-empty query gives "No results"
    // even in Drafts, and a mailbox address falls through to the generic text.
    void emptyStatesByFirstMatchingCase_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("title");
        QTest::newRow("search wins") << "x"
                                     << "Drafts"
                                     << "No results";
        QTest::newRow("drafts") << ""
                                << "Drafts"
                                << "No drafts";
        QTest::newRow("unread") << ""
                                << "Unread"
                                << "All caught up";
        QTest::newRow("flagged") << ""
                                 << "Flagged"
                                 << "Nothing flagged";
        QTest::newRow("other") << ""
                               << "me@x.org"
                               << "Nothing here yet";
    }
    void emptyStatesByFirstMatchingCase() {
        QFETCH(QString, query);
        QFETCH(QString, folder);
        QFETCH(QString, title);
        QCOMPARE(emptyListText(query, View::fromName(folder)).title, title);
    }

    // An empty store makes every search empty. The search-all button is expected only once the
    // query reaches two characters, "z" then "zz".
    void searchAllButtonNeedsTwoCharactersInAnEmptyList() {
        MailStore store;
        MessageListPane pane(store, {});
        search(store, "z");
        pane.refresh();
        QCOMPARE(pane.emptyTitle(), QStringLiteral("No results"));
        QVERIFY(!pane.showsSearchAllButton());
        search(store, "zz");
        pane.refresh();
        QVERIFY(pane.showsSearchAllButton());
    }

    // A change within the view touches only its rows: a changed record repaints its row where
    // it is painted, an arrival or a departure inserts or removes rows, and the scroll position
    // and selection stay. Another search shows another list and resets.
    void changesTouchOnlyTheirRows() {
        // Ids 200 down to 1 are pushed in order, so store index i holds id 200 - i. Index 50 is id
        // 150 and index 10 is id 190.
        MailStore store;
        for (int i = 200; i > 0; --i)
            store.messages.push_back(message(i, isoDaysAgo(0)));
        MessageListPane pane(store, {});
        // Showing the pane at a fixed size and waiting for exposure gives real viewport geometry.
        // The scroll position and in-view checks depend on that geometry.
        pane.resize(400, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Choosing id 150 must scroll the view down, which is why position is expected to be above
        // zero.
        choose(store, 150); // the list scrolls to it
        pane.refresh();
        QScrollBar* scroll = pane.view()->verticalScrollBar();
        const int position = scroll->value();
        QVERIFY(position > 0);
        // Reads the selection through IdRole, so the check follows the message and not its row
        // number, which shifts with inserts and removals.
        auto selectedIds = [&] {
            QList<qint64> ids;
            for (const QModelIndex& index : pane.view()->selectionModel()->selectedIndexes())
                ids << index.data(MessageListModel::IdRole).toLongLong();
            return ids;
        };
        QCOMPARE(selectedIds(), QList<qint64>{150});

        // The spies attach after the initial fill, so only signals from later refreshes are
        // counted.
        QSignalSpy resets(pane.model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(pane.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(pane.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(pane.model(), &QAbstractItemModel::rowsRemoved);
        // Painting now fixes which rows count as painted. The expected dataChanged signals cover
        // only those rows.
        pane.view()->viewport()->repaint();
        store.messages[50].setBool("is_read", false); // 150, in view
        pane.refresh();
        QCOMPARE(changes.count(), 1);
        // The single dataChanged spans exactly the row of id 150, as both its first and last
        // index.
        const int changedRow = pane.model()->rowOfMessage(150);
        QCOMPARE(changes[0][0].toModelIndex().row(), changedRow);
        QCOMPARE(changes[0][1].toModelIndex().row(), changedRow);
        pane.refresh(); // nothing changed since: nothing repainted
        QCOMPARE(changes.count(), 1);
        // Out of view: the row is painted as it is once scrolled to.
        store.messages[10].setBool("is_read", false);
        // Id 190 lies above the viewport, so this refresh is expected to emit no dataChanged.
        pane.refresh();
        QCOMPARE(changes.count(), 1);

        // Id 500 goes to the front of the store and is expected at model row 1, just below the
        // Today heading at row 0.
        store.messages.insert(store.messages.begin(), message(500, isoDaysAgo(0)));
        pane.refresh();
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(pane.model()->entry(1).record.integer("id"), 500);
        // Erasing store indexes 20 to 22 and then index 100 of the shortened list leaves two
        // separate runs. That gives the two rowsRemoved signals.
        store.messages.erase(store.messages.begin() + 20, store.messages.begin() + 23);
        store.messages.erase(store.messages.begin() + 100);
        pane.refresh();
        QCOMPARE(removals.count(), 2);
        // The count is one Today heading, plus 200 messages, plus 1 inserted, minus 4 removed,
        // which is 198 rows with no trailing row.
        QCOMPARE(pane.model()->rowCount(), 1 + 200 + 1 - 4);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(selectedIds(), QList<qint64>{150});
        QCOMPARE(scroll->value(), position);
        // A fresh build must match the incrementally updated model row for row, down to the same
        // record objects.
        const std::vector<ListEntry> rebuilt = listEntries(store, visible(store));
        QCOMPARE(size_t(pane.model()->rowCount()), rebuilt.size());
        for (size_t i = 0; i < rebuilt.size(); ++i)
            QVERIFY(pane.model()->entry(int(i)).record.sameObject(rebuilt[i].record));

        // A different query replaces the list, so exactly one model reset is expected.
        search(store, "Subject 1");
        pane.refresh();
        QCOMPARE(resets.count(), 1);
    }

    // The accessible sentence starts with the sender's name without the address, then the subject,
    // and ends with the states. Row 1 is read because row 0 is the day heading.
    void rowsReadAsOneSentence() {
        MailStore store;
        Record unread = message(7, isoDaysAgo(0), false);
        unread.setBool("flagged", true);
        store.messages = {unread};
        MessageListModel model(store);
        model.refresh(visible(store));
        const QString sentence = model.data(model.index(1), Qt::AccessibleTextRole).toString();
        QVERIFY2(sentence.startsWith("Sender 7, Subject 7, "), qPrintable(sentence));
        QVERIFY(sentence.endsWith(", unread, flagged"));
    }
};

QTEST_MAIN(TestMessageList)
#include "test_message_list.moc"
