// The counts and the visible list kept current change by change must always equal a fresh
// count and a fresh computation; arrivals merged into the held list must take the places a
// full sort gives them.

#include "client/base/json_keys.h"
#include "client/base/message_order.h"
#include "client/base/message_time.h"
#include "client/store/arrivals.h"
#include "client/store/mail_store.h"
#include "client/views/mail_counts.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "client/views/visible_memo.h"
#include "tests/support/fakes.h"
#include "tests/support/message_fixtures.h"

#include <QtTest>

#include <random>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The flag key, set on generated messages and toggled by the random steps.
const Key flaggedKey("flagged");

// init() resets the fake clock to this time before every slot.
const QDateTime kStart(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);
// Passed to View::fromName. The last entry is a single address.
const QStringList kViews{"All inboxes", "Unread", "Flagged",        "Sent",
                         "Snoozed",     "Drafts", "ann@example.com"};
// Typed on, one often narrows the one before; taken back, it widens it.
const QStringList kSearches{
    "",           "",        "",         "is:unread",          "top", "topic", "is:unread topic",
    "is:flagged", "from:bo", "from:bob", "from:bob is:flagged"};

// Produces ISO text such as 2025-06-10T12:00:00Z.
QString isoAt(const QDateTime& time) {
    return time.toString(Qt::ISODate);
}

// Few distinct times, so that many messages tie on them and the tie order is tested.
class MessageMaker {
public:
    // A seeded mt19937 yields the same sequence on every run, so a failing step repeats the same
    // way.
    explicit MessageMaker(quint32 seed) : m_random(seed) {}

    // Takes the value modulo n, giving 0 to n-1. For example, below(3) gives 0, 1 or 2.
    int below(int n) { return int(m_random() % quint32(n)); }

    Record make() {
        static const QStringList addresses{"ann@example.com", "bob@example.com", "cy@example.com"};
        static const QStringList folders{"inbox", "inbox", "inbox", "sent", "archive", ""};
        Record message;
        // Ids rise from 1, so each maker's messages have distinct ids.
        message.setInteger(jsonKeys::id, ++m_lastId);
        message.setText(jsonKeys::address, addresses[below(3)]);
        // The empty entry leaves out the folder key, which happens for one draw in six.
        if (const QString folder = folders[below(folders.size())]; !folder.isEmpty())
            message.setText(jsonKeys::folder, folder);
        message.setText("sender", below(2) ? "Bob <bob@x.org>" : "Dee <dee@x.org>");
        message.setText("subject", below(3) ? "On topic" : "Elsewhere");
        // Times fall on whole hours from 0 to 39 back from kStart. With only 40 distinct times,
        // 300 messages share them heavily.
        message.setText(jsonKeys::receivedAt, isoAt(kStart.addSecs(-3600LL * below(40))));
        // About two in three messages are read, one in five is flagged and one in six is snoozed.
        message.setBool(jsonKeys::isRead, below(3) != 0);
        message.setBool(flaggedKey, below(5) == 0);
        if (below(6) == 0)
            snooze(message);
        return *Record::parse(message.toJsonText());
    }

    // A snooze ending some minutes before or after the clock's time.
    void snooze(Record& message, const QDateTime& now = kStart) {
        // below(120) - 40 ranges from -40 to 79, so a snooze ends between 40 minutes before and 79
        // minutes after now.
        message.setText(jsonKeys::snoozedUntil, isoAt(now.addSecs(60LL * (below(120) - 40))));
    }

private:
    std::mt19937 m_random;
    qint64 m_lastId = 0;
};

} // namespace

class TestStoreChange : public QObject {
    Q_OBJECT
    FakePlatform fakes;

private slots:
    void init() { fakes.clock->current = kStart; }

    void keptCountsAndListEqualFreshOnesAfterEveryChange() {
        MessageMaker maker(20251217);
        MailStore store;
        for (int i = 0; i < 300; ++i)
            store.messages.push_back(maker.make());
        sortNewest(store.messages, jsonKeys::receivedAt);
        // One draft, so the drafts count is compared against a value that is not zero.
        store.drafts = {message(R"({"id":"d1"})")};
        // Edits to this record must never change the kept counts.
        Record bystander = maker.make(); // edited, never in the store
        // A list a screen still holds, as it was handed out: changes never reach it.
        std::shared_ptr<const RecordList> held;
        QList<qint64> heldIds;

        for (int step = 0; step < 1500; ++step) {
            // op from 0 to 99 picks a change: 20 toggle read, 12 toggle the flag, 10 change a
            // snooze, 6 move a folder, and so on.
            const int op = maker.below(100);
            const auto anyMessage = [&]() -> Record& {
                return store.messages[size_t(maker.below(int(store.messages.size())))];
            };
            if (op < 20) {
                Record& message = anyMessage();
                message.setBool(jsonKeys::isRead, !message.isTrue(jsonKeys::isRead));
            } else if (op < 32) {
                Record& message = anyMessage();
                message.setBool(flaggedKey, !message.isTrue(flaggedKey));
            } else if (op < 42) {
                Record& message = anyMessage();
                if (maker.below(3) == 0)
                    message.remove(jsonKeys::snoozedUntil);
                else
                    maker.snooze(message, fakes.clock->current);
            } else if (op < 48) {
                anyMessage().setText(jsonKeys::folder, maker.below(2) ? "archive" : "inbox");
            } else if (op < 56 && store.messages.size() > 50) {
                store.messages.erase(store.messages.begin() +
                                     maker.below(int(store.messages.size())));
            } else if (op < 66) {
                RecordList fresh;
                // One batch in ten has 20 messages; the rest have 1 to 3.
                for (int n = maker.below(10) == 0 ? 20 : 1 + maker.below(3); n > 0; --n)
                    fresh.push_back(maker.make());
                mergeArrivals(store.messages, fresh);
            } else if (op < 74) {
                chooseFolder(store, View::fromName(kViews[maker.below(kViews.size())]));
            } else if (op < 80) {
                search(store, kSearches[maker.below(kSearches.size())]);
            } else if (op < 86) {
                // Time passes, snoozes end; now and then the clock is set back.
                fakes.clock->current =
                    fakes.clock->current.addSecs(60LL * (maker.below(10) == 0 ? -30 : 7));
            } else if (op < 88) {
                for (Record& message : store.messages) // more changes than are followed
                    message.setBool(jsonKeys::isRead, maker.below(2) == 0);
            } else if (op < 89) {
                Record& message = anyMessage();
                message.setBool(jsonKeys::isRead, !message.isTrue(jsonKeys::isRead));
                // 5000 edits to the bystander exceed the 4096 edits that the last slot shows push
                // a mark out of the remembered ones, so the read toggle above can no longer be
                // found among the recent edits.
                for (int n = 0; n < 5000; ++n) // pushes that change out of the remembered ones
                    bystander.setInteger("n", n);
            } else if (op < 92) {
                // The service's copy replaces a message's arrival time: it moves in the list.
                anyMessage().setText(jsonKeys::receivedAt,
                                     isoAt(kStart.addSecs(-3600LL * maker.below(40))));
                // Sorts again because the changed time can move the message.
                sortNewest(store.messages, jsonKeys::receivedAt);
            } else {
                bystander.setBool(jsonKeys::isRead, maker.below(2) == 0);
                Record& message = anyMessage();
                message.setBool(jsonKeys::isRead, maker.below(2) == 0);
                message.setBool(flaggedKey, maker.below(2) == 0);
            }

            const MailCounts& kept = mailCounts(store);
            // A count made from scratch, using the fake clock's time.
            const MailCounts fresh = countMail(store.messages, store.drafts, nowMs());
            const QString at = QStringLiteral("step %1, change %2").arg(step).arg(op);
            // The step and op travel inside each compared value, so a failure message shows where
            // it happened.
            QCOMPARE(std::tuple(at, kept.unread, kept.flagged, kept.snoozed, kept.drafts),
                     std::tuple(at, fresh.unread, fresh.flagged, fresh.snoozed, fresh.drafts));
            QCOMPARE(std::pair(at, kept.unreadByAddress), std::pair(at, fresh.unreadByAddress));
            QCOMPARE(std::pair(at, idsOf(*visibleNow(store))),
                     std::pair(at, idsOf(visible(store))));
            // The list held at the previous step must still show the ids it had when it was handed
            // out, despite this step's change.
            if (held)
                QCOMPARE(std::pair(at, idsOf(*held)), std::pair(at, heldIds));
            // Odd steps keep the list and even steps drop it, so both held and unheld cases are
            // exercised.
            held = step % 2 ? visibleNow(store) : nullptr; // every other list is held
            heldIds = held ? idsOf(*held) : QList<qint64>();
        }
    }

    void arrivalsTakeTheirSortedPlaces_data() {
        QTest::addColumn<QByteArray>("arriving");
        QTest::addColumn<QList<qint64>>("order");
        QTest::newRow("newest goes first")
            << QByteArray(R"({"id":90,"received_at":"2025-06-10T13:00:00Z"})")
            << QList<qint64>{90, 40, 30, 20, 10};
        QTest::newRow("between two times")
            << QByteArray(R"({"id":90,"received_at":"2025-06-10T09:30:00Z"})")
            << QList<qint64>{40, 30, 90, 20, 10};
        QTest::newRow("on an equal time by id, larger first")
            << QByteArray(R"({"id":35,"received_at":"2025-06-10T10:00:00Z"})")
            << QList<qint64>{40, 35, 30, 20, 10};
        QTest::newRow("oldest goes last")
            << QByteArray(R"({"id":5,"received_at":"2025-06-10T09:00:00Z"})")
            << QList<qint64>{40, 30, 20, 10, 5};
        // "soon" does not parse, so it sorts as the oldest time and goes last.
        QTest::newRow("an unreadable time counts as 1970")
            << QByteArray(R"({"id":90,"received_at":"soon"})") << QList<qint64>{40, 30, 20, 10, 90};
        // Id 30 is already present, so the list is left unchanged.
        QTest::newRow("a message held already is not added twice")
            << QByteArray(R"({"id":30,"received_at":"2025-06-10T10:00:00Z"})")
            << QList<qint64>{40, 30, 20, 10};
    }
    void arrivalsTakeTheirSortedPlaces() {
        QFETCH(QByteArray, arriving);
        QFETCH(QList<qint64>, order);
        // 40 and 30 share 10:00, and 20 and 10 share 09:00, so ties are resolved by id.
        RecordList messages{message(R"({"id":40,"received_at":"2025-06-10T10:00:00Z"})"),
                            message(R"({"id":30,"received_at":"2025-06-10T10:00:00Z"})"),
                            message(R"({"id":20,"received_at":"2025-06-10T09:00:00Z"})"),
                            message(R"({"id":10,"received_at":"2025-06-10T09:00:00Z"})")};
        mergeArrivals(messages, {message(arriving.constData())});
        QCOMPARE(idsOf(messages), order);
    }

    void manyArrivalsAtOnceEqualTheSameOneByOne() {
        MessageMaker maker(7);
        RecordList held;
        for (int i = 0; i < 200; ++i)
            held.push_back(maker.make());
        sortNewest(held, jsonKeys::receivedAt);
        RecordList fresh;
        for (int i = 0; i < 40; ++i)
            fresh.push_back(maker.make());
        // The size check expects exactly 40 more messages, so the repeated message must be added
        // only once.
        fresh.push_back(fresh[5]); // a page that repeats a message

        RecordList atOnce = held;
        mergeArrivals(atOnce, fresh);
        RecordList oneByOne = held;
        for (const Record& message : fresh)
            mergeArrivals(oneByOne, {message});
        QCOMPARE(idsOf(oneByOne), idsOf(atOnce));
        QCOMPARE(atOnce.size(), held.size() + 40);
    }

    void editsSinceAMarkNameEachRecordOnceUntilForgotten() {
        Record a = message(R"({"id":1})");
        Record b = message(R"({"id":2})");
        // The mark is the current position in the edit log; only edits after it are reported.
        const quint64 mark = recordEdits();
        a.setBool(jsonKeys::isRead, true);
        b.setBool(jsonKeys::isRead, true);
        a.setBool(flaggedKey, true);
        {
            // This record is destroyed before the query, and it is not listed.
            Record dropped = message(R"({"id":3})");
            dropped.setBool(jsonKeys::isRead, true);
        }
        const std::optional<RecordList> edited = recordsEditedSince(mark);
        QVERIFY(edited);
        // a was edited twice yet appears once. The list gives 2 before 1.
        QCOMPARE(idsOf(*edited), (QList<qint64>{2, 1}));
        // A mark taken just now names no records.
        QVERIFY(recordsEditedSince(recordEdits())->empty());

        // 4096 edits after the mark make it too old, so the query gives nullopt rather than a
        // partial list.
        for (int n = 0; n < 4096; ++n)
            b.setInteger("n", n);
        QVERIFY(!recordsEditedSince(mark));
    }
};

QTEST_GUILESS_MAIN(TestStoreChange)
#include "test_store_change.moc"
