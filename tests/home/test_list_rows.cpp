/*
 * Checks the message list's rows: RowLayout placing day headings among messages, MessageListModel
 * keeping its rows in step with a MailStore through model signals, and MessageListPane's view
 * placing, finding and paging through rows. Messages are built at fixed spacing back from a chosen
 * moment, so the expected day groups follow from the arithmetic. headedByDate is the reference the
 * layout is compared with when a row gives no hand-written expectation. describe turns rows into
 * short strings so whole lists compare in one QCOMPARE.
 */
#include "client/format/date_labels.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/message_row_layout.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace tarnwick;

using Change = std::function<void(MailStore&)>;
// Registering Change lets each test row carry a function that mutates the store.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(tarnwick::RecordList)

namespace {

// Sender and subject carry the id so rows can be told apart; subjects share "topic" and end in
// "topic N" with N = id mod 7, which the search rows narrow on.
Record message(qint64 id, const QDateTime& received, bool read = true) {
    Record record;
    record.setInteger("id", id);
    record.setText("address", "me@x.org");
    record.setText("sender", QStringLiteral("Sender %1 <s%1@x.org>").arg(id));
    record.setText("subject", QStringLiteral("Subject %1 topic %2").arg(id).arg(id % 7));
    // The time is converted to UTC and stored as ISO text in received_at.
    record.setText("received_at", received.toUTC().toString(Qt::ISODate));
    record.setBool("is_read", read);
    return record;
}

// Messages received `hoursApart` apart, newest first, from `newest` back.
RecordList messagesBack(int count, const QDateTime& newest, qint64 hoursApart, qint64 firstId) {
    RecordList list;
    // Each step goes back hoursApart hours and one id lower: messagesBack(3, noon, 2, 5) gives ids
    // 5, 4, 3 at 12:00, 10:00 and 08:00.
    for (int i = 0; i < count; ++i)
        list.push_back(message(firstId - i, newest.addSecs(-3600 * hoursApart * i)));
    return list;
}

QDateTime todayAt(int hour) {
    // In local time, so the hour falls on today's date as the machine sees it.
    return {QDate::currentDate(), QTime(hour, 0), Qt::LocalTime};
}

QString describe(const ListEntry& entry) {
    switch (entry.kind) {
    case EntryKind::Heading:
        return "# " + entry.heading;
    case EntryKind::Message:
    case EntryKind::Draft:
        // Messages and drafts are both shown by their id.
        return QString::number(*entry.record.integer("id"));
    case EntryKind::SearchAll:
        return "search all";
    case EntryKind::LoadMore:
        return "load more";
    }
    // Reached only for a kind outside the listed ones, giving an empty string.
    return {};
}

QStringList describe(const MessageListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << describe(model.entry(row));
    return rows;
}

// A heading wherever a message's day group differs from the one above it.
QStringList headedByDate(const RecordList& list) {
    QStringList rows;
    QString previous;
    for (const Record& record : list) {
        // Each message is labelled alone; a heading goes before the first message and at every
        // change of label.
        const QString group = dayGroup(record.text("received_at"));
        if (rows.isEmpty() || group != previous)
            rows << "# " + group;
        previous = group;
        rows << QString::number(*record.integer("id"));
    }
    return rows;
}

} // namespace

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    void headingsFallWhereTheDatesSay_data() {
        QTest::addColumn<RecordList>("list");
        QTest::addColumn<QStringList>("expected"); // empty: compared with the dates alone
        const QDateTime noon = todayAt(12);
        QTest::newRow("empty") << RecordList() << QStringList();
        QTest::newRow("one message") << RecordList{message(1, noon)} << QStringList{"# Today", "1"};
        QTest::newRow("one day") << messagesBack(5, noon, 2, 5)
                                 << QStringList{"# Today", "5", "4", "3", "2", "1"};
        QTest::newRow("several days")
            << RecordList{message(4, noon), message(3, noon.addDays(-1)),
                          message(2, noon.addDays(-400)), message(1, noon.addDays(-401))}
            << QStringList{"# Today", "4", "# Yesterday", "3", "# Older", "2", "1"};
        // Last year's first of January at 06:00; 48 messages two hours apart from the day after
        // reach back about four days, across the turn of the year.
        const QDateTime newYear(QDate(QDate::currentDate().year() - 1, 1, 1), QTime(6, 0),
                                Qt::LocalTime);
        QTest::newRow("year boundary")
            << messagesBack(48, newYear.addDays(1), 2, 48) << QStringList();
        // Every group, each long enough that its end is found by searching, not walking.
        QTest::newRow("two months hourly") << messagesBack(24 * 70, noon, 1, 5000) << QStringList();
        // Forty messages a day apart, each in a day group of its own.
        QTest::newRow("runs of one message") << messagesBack(40, noon, 24, 40) << QStringList();
    }
    void headingsFallWhereTheDatesSay() {
        QFETCH(RecordList, list);
        QFETCH(QStringList, expected);
        const RowLayout layout =
            RowLayout::messages(std::make_shared<const RecordList>(list), std::nullopt, true, {});
        QStringList rows;
        for (int row = 0; row < layout.rowCount(); ++row) {
            const ListEntry entry = layout.entry(row);
            // kind(row) must agree with the kind of the full entry for every row.
            QCOMPARE(layout.kind(row), entry.kind);
            rows << describe(entry);
        }
        QCOMPARE(rows, expected.isEmpty() ? headedByDate(list) : expected);
        // rowOfRecord maps each record index to the row that shows that very record.
        for (size_t i = 0; i < list.size(); ++i)
            QVERIFY(layout.entry(layout.rowOfRecord(i)).record.sameObject(list[i]));
    }

    // Every kind of change leaves the rows a model freshly built from the store would have,
    // reached through signals a model tester accepts; only another list resets the model.
    void rowsFollowEveryChange_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("anotherList"); // shown from its top
        QTest::newRow("arrival at the top") << Change([](MailStore& store) {
            store.messages.insert(store.messages.begin(), message(900, todayAt(23)));
        }) << false;
        QTest::newRow("arrival opening a new day") << Change([](MailStore& store) {
            // Dropping the first 24 messages, 120 hours, leaves a top five days old, so the 23:00
            // arrival needs a new heading; the changed() in between lets the model catch up with
            // the removal first.
            store.messages.erase(store.messages.begin(), store.messages.begin() + 24);
            store.changed();
            store.messages.insert(store.messages.begin(), message(901, todayAt(23)));
        }) << false;
        QTest::newRow("removals in the middle") << Change([](MailStore& store) {
            store.messages.erase(store.messages.begin() + 30, store.messages.begin() + 33);
            // After the first erase, index 200 is the message that was at 203.
            store.messages.erase(store.messages.begin() + 200);
        }) << false;
        QTest::newRow("first message of a day leaves") << Change([](MailStore& store) {
            store.messages.erase(store.messages.begin() + 5); // 21:00 yesterday
        }) << false;
        QTest::newRow("last message of a day") << Change([](MailStore& store) {
            // Three messages a day apart, so each day has one message and removing the middle one
            // must take its heading too.
            store.messages = messagesBack(3, todayAt(12), 24, 3);
            store.changed();
            store.messages.erase(store.messages.begin() + 1);
        }) << false;
        QTest::newRow("most of the list leaves") << Change([](MailStore& store) {
            // Keeps only two messages at each end.
            store.messages.erase(store.messages.begin() + 2, store.messages.end() - 2);
        }) << false;
        QTest::newRow("edit") << Change([](MailStore& store) {
            store.messages[5].setBool("is_read", false);
        }) << false;
        QTest::newRow("search narrowing") << Change([](MailStore& store) {
            // Each search is applied and announced before the next, so the model moves from one
            // list to the other.
            search(store, "topic");
            store.changed();
            search(store, "topic 3");
        }) << true;
        QTest::newRow("search widening") << Change([](MailStore& store) {
            search(store, "topic 3");
            store.changed();
            search(store, "topic");
        }) << true;
        QTest::newRow("view switch")
            << Change([](MailStore& store) { chooseFolder(store, View::fromName("Unread")); })
            << true;
    }
    void rowsFollowEveryChange() {
        QFETCH(Change, change);
        QFETCH(bool, anotherList);
        MailStore store;
        // 300 messages five hours apart from 22:00 today, with every ninth one unread so the
        // Unread view has rows.
        store.messages = messagesBack(300, todayAt(22), 5, 300);
        for (size_t i = 0; i < store.messages.size(); i += 9)
            store.messages[i].setBool("is_read", false);
        MessageListModel model(store);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.refresh(visible(store));
        QObject::connect(&store, &MailStore::storeChanged, &model,
                         [&] { model.refresh(visible(store)); });
        // The spy is armed after the initial refresh, so the first fill does not count as a reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        change(store);
        store.changed();
        // Only a different list may reset the model; every other change must reach the rows
        // without a reset.
        QCOMPARE(!resets.isEmpty(), anotherList);
        MessageListModel fresh(store);
        fresh.refresh(visible(store));
        // A model built from scratch is the reference: the updated model must show the same rows.
        QCOMPARE(describe(model), describe(fresh));
        // Rows must hold the same record objects as the fresh model, not just equal texts.
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(model.entry(row).record.sameObject(fresh.entry(row).record));
    }

    // The view places rows at the heights of their kinds without asking for each row's size,
    // finds rows where it placed them, and page keys land on messages.
    void rowsSitWhereTheViewPutsThem() {
        MailStore store;
        // 400 messages three hours apart span about 50 days, giving many headings and pages.
        store.messages = messagesBack(400, todayAt(22), 3, 400);
        MessageListPane pane(store, {});
        pane.resize(420, 700);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        MessageListView* view = pane.view();
        const MessageListModel* model = pane.model();
        int top = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect rect = view->visualRect(model->index(row));
            // Heights depend on the row kind alone, which is what lets the view place rows without
            // asking each row's size.
            const int height =
                model->kind(row) == EntryKind::Heading ? headingRowHeight : messageRowHeight;
            QCOMPARE(rect.top(), top);
            QCOMPARE(rect.height(), height);
            QCOMPARE(rect.width(), view->viewport()->width());
            top += height;
        }
        QScrollBar* scroll = view->verticalScrollBar();
        // Rows stack with no gaps, so the scroll range is the total height less the viewport's.
        QCOMPARE(scroll->maximum(), top - view->viewport()->height());
        scroll->setValue(scroll->maximum() / 2);
        // Probes down the viewport after scrolling halfway; each point must fall inside the rect
        // of the row found there.
        for (int y : {0, 35, 36, 400, view->viewport()->height() - 1}) {
            const QModelIndex index = view->indexAt(QPoint(10, y));
            QVERIFY(view->visualRect(index).contains(QPoint(10, y)));
        }
        // Just below the last row there is no row.
        QVERIFY(!view->indexAt(QPoint(10, top)).isValid());

        view->setFocus();
        const auto landsOnMessage = [&](Qt::Key key) {
            QTest::keyClick(view, key);
            // A key counts as landing only if the current row is a message, never a heading.
            return model->kind(view->currentIndex().row()) == EntryKind::Message;
        };
        QVERIFY(landsOnMessage(Qt::Key_Home));
        // Home passes over the heading at row 0.
        QCOMPARE(view->currentIndex().row(), 1); // under the first heading
        for (int page = 0; page < 20; ++page)
            QVERIFY(landsOnMessage(Qt::Key_PageDown));
        QVERIFY(landsOnMessage(Qt::Key_End));
        QCOMPARE(view->currentIndex().row(), model->rowCount() - 1);
        // Pressing past the top must still settle on row 1, not the heading above it.
        for (int page = 0; page < 80; ++page) // more than the list's pages
            QVERIFY(landsOnMessage(Qt::Key_PageUp));
        QCOMPARE(view->currentIndex().row(), 1);
    }
};

QTEST_MAIN(TestListRows)
#include "test_list_rows.moc"
