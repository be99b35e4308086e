/*
 * Tests how the store decides which view shows each message, what it counts, and how it orders the
 * visible list, against a fake clock that every test starts at noon UTC. Cases are built from JSON
 * messages. They check that the counts and the visible list the store keeps between changes always
 * equal a fresh recount. Other cases check the selection tied to a local or live list, lookup
 * across those lists, and whether view names survive being written out and read back.
 */
#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/store/combined_views.h"
#include "client/store/mail_store.h"
#include "client/views/mail_counts.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "client/views/visible_memo.h"
#include "tests/support/fakes.h"
#include "tests/support/message_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QStringList kViews{"All inboxes", "Unread", "Flagged",         "Sent",
                         "Snoozed",     "Drafts", "ann@example.com", "Ann@Example.com"};

} // namespace

// The fake platform's clock is what the snooze rules compare against, so each case depends on the
// time that init sets.
class TestViews : public QObject {
    Q_OBJECT
    FakePlatform fakes;

private slots:
    // Runs before every test function, so a clock moved by one test never leaks into the next.
    void init() { fakes.clock->current = QDateTime(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC); }

    // Each row is one message, the views expected to show it, and the store-wide unread and
    // flagged counts it should produce.
    void viewsAndCountsOfOneMessage_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("shownIn");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("flagged");
        const QStringList inbox{"All inboxes", "ann@example.com"};
        // With neither key present the message still counts as inbox mail, so it shows in the
        // combined inbox and its own mailbox, but adds nothing to the counts.
        QTest::newRow("no folder key is inbox, no is_read is read")
            << QByteArray(R"({"id":1,"address":"ann@example.com"})") << inbox << 0 << 0;
        QTest::newRow("null folder is inbox")
            << QByteArray(R"({"id":1,"address":"ann@example.com","folder":null})") << inbox << 0
            << 0;
        QTest::newRow("unread flagged inbox")
            << QByteArray(R"({"id":1,"address":"ann@example.com","folder":"inbox",)"
                          R"("is_read":false,"flagged":true})")
            << (inbox + QStringList{"Unread", "Flagged"}) << 1 << 1;
        // The is_read and flagged fields are set, yet the folder alone decides: sent mail shows
        // only in Sent and adds zero to both counts.
        QTest::newRow("sent mail is never unread or flagged")
            << QByteArray(R"({"id":1,"address":"ann@example.com","folder":"sent",)"
                          R"("is_read":false,"flagged":true})")
            << QStringList{"Sent"} << 0 << 0;
        QTest::newRow("another folder is in no local view")
            << QByteArray(R"({"id":1,"address":"ann@example.com","folder":"archive",)"
                          R"("is_read":false})")
            << QStringList{} << 0 << 0;
        // The wake time is one second after the fixed noon, so the message is still snoozed: it
        // leaves every inbox view and drops out of the counts.
        QTest::newRow("snoozed mail is only in Snoozed")
            << QByteArray(R"({"id":1,"address":"ann@example.com","is_read":false,)"
                          R"("flagged":true,"snoozed_until":"2025-06-10T12:00:01Z"})")
            << QStringList{"Snoozed"} << 0 << 0;
        // The wake time equals now exactly, and that already counts as woken, so the message is
        // back in the inbox, Unread and Flagged views.
        QTest::newRow("woken mail is back in the inbox views")
            << QByteArray(R"({"id":1,"address":"ann@example.com","is_read":false,)"
                          R"("flagged":true,"snoozed_until":"2025-06-10T12:00:00Z"})")
            << (inbox + QStringList{"Unread", "Flagged"}) << 1 << 1;
        // 13:30 at +02:00 is 11:30 UTC, half an hour before now, so the message has woken and
        // shows as plain inbox mail.
        QTest::newRow("snooze time with a zone offset")
            << QByteArray(R"({"id":1,"address":"ann@example.com",)"
                          R"("snoozed_until":"2025-06-10T13:30:00+02:00"})")
            << inbox << 0 << 0;
        // A snooze time that cannot be parsed leaves the message unsnoozed rather than hidden.
        QTest::newRow("unreadable snooze time is not snoozed")
            << QByteArray(R"({"id":1,"address":"ann@example.com","snoozed_until":"soon"})") << inbox
            << 0 << 0;
    }
    void viewsAndCountsOfOneMessage() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, shownIn);
        MailStore store;
        store.messages = {message(json.constData())};
        for (const QString& view : kViews) {
            chooseFolder(store, View::fromName(view));
            // Pairing each size with the view name makes a failure report which view was wrong;
            // the expected size is 1 if the row lists the view, else 0.
            QCOMPARE(std::pair(view, visible(store).size()),
                     std::pair(view, size_t(shownIn.contains(view))));
        }
        QTEST(unreadCount(store), "unread");
        // The per-address count must agree with the store-wide count for the one mailbox, while
        // the same address in other case finds nothing.
        QTEST(unreadCount(store, QStringLiteral("ann@example.com")), "unread");
        QCOMPARE(unreadCount(store, QStringLiteral("Ann@Example.com")), 0);
        QTEST(flaggedCount(store), "flagged");
    }

    // Message 4 arrived days earlier but woke at 11:00, so it sorts at its wake time above message
    // 1 (10:00) and message 3 (09:00). Message 5's times are both before message 3's. Message 2's
    // unreadable date puts it last.
    void wokenMailSortsAtItsWakeTimeAndUnreadableDatesLast() {
        MailStore store;
        store.messages = {
            message(R"({"id":1,"received_at":"2025-06-10T10:00:00Z"})"),
            message(R"({"id":2,"received_at":"yesterday"})"),
            message(R"({"id":3,"received_at":"2025-06-10T09:00:00Z"})"),
            message(R"({"id":4,"received_at":"2025-06-01T08:00:00Z",)"
                    R"("snoozed_until":"2025-06-10T11:00:00Z"})"),
            message(R"({"id":5,"received_at":"2025-06-09T08:00:00Z",)"
                    R"("snoozed_until":"2025-06-08T11:00:00Z"})"),
        };
        QCOMPARE(idsOf(visible(store)), (QList<qint64>{4, 1, 3, 5, 2}));
    }

    // Message 2 is newer, yet with no snooze time anywhere the list comes back in store order.
    void withoutSnoozeTimesTheListKeepsItsOrder() {
        MailStore store;
        store.messages = {message(R"({"id":1,"received_at":"2025-01-01T00:00:00Z"})"),
                          message(R"({"id":2,"received_at":"2025-06-01T00:00:00Z"})")};
        QCOMPARE(idsOf(visible(store)), (QList<qint64>{1, 2}));
    }

    // Message 4's snooze ended before now, so it is left out. The rest run by wake time, earliest
    // first: 2, 3, then 1.
    void snoozedViewListsSoonestWakingFirst() {
        MailStore store;
        store.messages = {
            message(R"({"id":1,"snoozed_until":"2025-07-01T08:00:00Z"})"),
            message(R"({"id":2,"snoozed_until":"2025-06-11T08:00:00Z"})"),
            message(R"({"id":3,"snoozed_until":"2025-06-20T08:00:00Z"})"),
            message(R"({"id":4,"snoozed_until":"2025-06-01T08:00:00Z"})"),
        };
        chooseFolder(store, ViewKind::Snoozed);
        QCOMPARE(idsOf(visible(store)), (QList<qint64>{2, 3, 1}));
    }

    // While a live folder is chosen, the list is its loaded messages as they came. Nothing is
    // filtered or sorted: the sent, snoozed message -2 still shows after the older -1. The counts
    // come only from the stored messages, so the unread live -2 adds nothing.
    void serverSideViewShowsItsMessagesAsLoaded() {
        MailStore store;
        store.messages = {message(R"({"id":1,"is_read":false,"flagged":true})")};
        store.liveFolder = message(R"({"id":"__JUNK__","name":"Junk"})");
        store.liveMessages = {
            message(R"({"id":-1,"folder":"junk","received_at":"2020-01-01T00:00:00Z"})"),
            message(R"({"id":-2,"folder":"sent","snoozed_until":"2030-01-01T00:00:00Z",)"
                    R"("received_at":"2025-01-01T00:00:00Z","is_read":false})")};
        QCOMPARE(idsOf(visible(store)), (QList<qint64>{-1, -2}));
        QCOMPARE(unreadCount(store), 1);
        QCOMPARE(flaggedCount(store), 1);
    }

    // A selection is an id looked up in whichever list is current. Once a live folder is set, id 7
    // is no longer found.
    void selectionBelongsToTheListItWasMadeIn() {
        MailStore store;
        store.messages = {message(R"({"id":7})")};
        QSignalSpy notified(&store, &MailStore::storeChanged);
        choose(store, 7);
        QCOMPARE(notified.size(), 1);
        // sameObject checks that the selection is the stored record itself, not an equal copy.
        QVERIFY(selected(store) && selected(store)->sameObject(store.messages[0]));

        store.liveFolder = message(R"({"id":"__TRASH__"})");
        store.liveMessages = {message(R"({"id":-3})")};
        QVERIFY(!selected(store));
        choose(store, -3);
        QCOMPARE(selected(store)->integer("id"), -3);

        // Choosing a local view drops the live folder, its messages and the selection together.
        chooseFolder(store, ViewKind::AllInboxes);
        QVERIFY(!store.liveFolder && store.liveMessages.empty() && !store.selectedId);
        choose(store, 7);
        // Choosing the view already shown still clears the selection.
        chooseFolder(store, ViewKind::AllInboxes);
        QVERIFY(!selected(store));
    }

    // Each row gives the marker id of a combined view, and whether a message found only in its
    // live list should be found.
    void lookupFindsLiveMessagesOnlyInArchive_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("found");
        QTest::newRow("archive") << markerOf(CombinedView::Archive) << true;
        QTest::newRow("junk") << markerOf(CombinedView::Junk) << false;
        QTest::newRow("search") << markerOf(CombinedView::Search) << false;
    }
    void lookupFindsLiveMessagesOnlyInArchive() {
        QFETCH(QString, marker);
        MailStore store;
        store.messages = {message(R"({"id":1})")};
        store.liveFolder = Record();
        store.liveFolder->setText("id", marker);
        store.liveMessages = {message(R"({"id":-1})"), message(R"({"id":1,"live":true})")};
        QVERIFY(findMessage(store, 1)->sameObject(store.messages[0]));
        QTEST(findMessage(store, -1).has_value(), "found");
        // An id in neither list gives an empty result.
        QVERIFY(!findMessage(store, 2));
    }

    // The counts are kept between changes and shared: after every kind of change they must be
    // what counting afresh gives, including changes no notification announced (a snooze that
    // ended, a record replaced by another in its place).
    void countsFollowEveryChange() {
        // At the start, unread is 2 (messages 1 and 3; the sent message 4 is left out), flagged is
        // 2 (messages 2 and 3), and each address has one unread message.
        MailStore store;
        store.messages = {
            message(R"({"id":1,"address":"ann@x.org","folder":"inbox","is_read":false})"),
            message(R"({"id":2,"address":"ann@x.org","is_read":true,"flagged":true})"),
            message(R"({"id":3,"address":"bob@x.org","is_read":false,"flagged":true})"),
            message(R"({"id":4,"address":"bob@x.org","folder":"sent","is_read":false})"),
        };
        store.drafts = {message(R"({"id":"a","local":true})")};
        const Record arrival =
            message(R"({"id":5,"address":"bob@x.org","is_read":false,"flagged":true})");
        const Record readCopy =
            message(R"({"id":5,"address":"bob@x.org","is_read":true,"flagged":true})");
        auto byId = [&](qint64 id) { return *findMessage(store, id); };
        struct Step {
            const char* name;
            std::function<void()> change;
            // Figures expected after the step's change: unread, flagged, snoozed, drafts, then
            // unread mail of ann and of bob.
            int unread, flagged, snoozed, drafts, ann, bob;
        };
        // Each step builds on the state the ones before it left; for example, moving message 3 out
        // only zeroes bob because message 2 was already archived.
        const std::vector<Step> steps{
            {"start", [] {}, 2, 2, 0, 1, 1, 1},
            {"read", [&] { byId(1).setBool("is_read", true); }, 1, 2, 0, 1, 0, 1},
            {"unread", [&] { byId(2).setBool("is_read", false); }, 2, 2, 0, 1, 1, 1},
            {"unflagged", [&] { byId(3).setBool("flagged", false); }, 2, 1, 0, 1, 1, 1},
            {"archived", [&] { byId(2).setText("folder", "archive"); }, 1, 0, 0, 1, 0, 1},
            {"moved out", [&] { store.messages.erase(store.messages.begin() + 2); }, 0, 0, 0, 1, 0,
             0},
            {"arrived", [&] { store.messages.insert(store.messages.begin(), arrival); }, 1, 1, 0, 1,
             0, 1},
            {"draft saved", [&] { store.drafts.push_back(message(R"({"id":"b"})")); }, 1, 1, 0, 2,
             0, 1},
            {"snoozed", [&] { byId(5).setText("snoozed_until", "2025-06-10T13:00:00Z"); }, 0, 0, 1,
             2, 0, 0},
            {"woken by the clock",
             [&] { fakes.clock->current = QDateTime(QDate(2025, 6, 10), QTime(13, 0), Qt::UTC); },
             1, 1, 0, 2, 0, 1},
            {"clock turned back", [&] { fakes.clock->current = fakes.clock->current.addSecs(-1); },
             0, 0, 1, 2, 0, 0},
            {"replaced in place", [&] { store.messages[0] = readCopy; }, 0, 1, 0, 2, 0, 0},
        };
        for (const Step& step : steps) {
            step.change();
            // kept is the store's maintained tally. fresh recounts from scratch at the fake
            // clock's time, so any drift between the two fails at the step that caused it.
            const MailCounts& kept = mailCounts(store);
            const MailCounts fresh = countMail(store.messages, store.drafts, nowMs());
            const auto figures = [&](const MailCounts& counts) {
                return QList<int>{counts.unread,
                                  counts.flagged,
                                  counts.snoozed,
                                  counts.drafts,
                                  counts.unreadOf("ann@x.org"),
                                  counts.unreadOf("bob@x.org")};
            };
            const QList<int> expected{step.unread, step.flagged, step.snoozed,
                                      step.drafts, step.ann,     step.bob};
            // Naming the step in each comparison shows which change broke the counts.
            QCOMPARE(std::pair(QString(step.name), figures(fresh)),
                     std::pair(QString(step.name), expected));
            QCOMPARE(std::pair(QString(step.name), figures(kept)),
                     std::pair(QString(step.name), expected));
            QCOMPARE(unreadCount(store), step.unread);
            QCOMPARE(flaggedCount(store), step.flagged);
        }
    }

    // The visible list is computed once per change: every reader shares it until the mail, the
    // view, the search text or the clock (across a snooze's end) moves on.
    void visibleListIsSharedUntilItsSourcesChange() {
        MailStore store;
        store.messages = {message(R"({"id":1,"is_read":false,"subject":"Plans"})"),
                          message(R"({"id":2,"snoozed_until":"2025-06-10T12:30:00Z"})")};
        // Comparing the returned handles checks that repeated reads give the same list object, not
        // a new one with equal contents.
        auto first = visibleNow(store);
        QCOMPARE(visibleNow(store), first);
        QCOMPARE(idsOf(*first), (QList<qint64>{1}));
        store.changed(); // a notification alone changes nothing
        QCOMPARE(visibleNow(store), first);

        // Thirty minutes on is 12:30, message 2's wake time. It leaves Snoozed and sorts at that
        // time, above message 1, which has no received time.
        fakes.clock->current = fakes.clock->current.addSecs(30 * 60);
        auto woken = visibleNow(store);
        QCOMPARE(idsOf(*woken), (QList<qint64>{2, 1}));

        chooseFolder(store, ViewKind::Unread);
        QCOMPARE(idsOf(*visibleNow(store)), (QList<qint64>{1}));
        // Changing a stored record with no notification still has to drop message 1 from Unread.
        store.messages[0].setBool("is_read", true);
        QVERIFY(visibleNow(store)->empty());

        chooseFolder(store, ViewKind::AllInboxes);
        // "plans" matches the subject "Plans", so search ignores case.
        search(store, "plans");
        QCOMPARE(idsOf(*visibleNow(store)), (QList<qint64>{1}));
        // The shared list must agree with a direct computation of the same view.
        QCOMPARE(idsOf(*visibleNow(store)), idsOf(visible(store)));
    }

    void countsUnsyncedDrafts() {
        MailStore store;
        store.drafts = {message(R"({"id":"a","local":true})"), message(R"({"id":5})"),
                        message(R"({"id":"b","local":true})"),
                        message(R"({"id":6,"local":false})")};
        // Only drafts with local set to true count, here "a" and "b". A missing or false local
        // flag does not.
        QCOMPARE(store.unsyncedDraftCount(), 2);
    }

    // A view's stable name is what a view that returns to another keeps: every view must come
    // back from it unchanged, and no address may be mistaken for another kind of view.
    void viewNamesRoundTrip_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("mailboxId");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Adds one row. text is what viewText shows for the view, which can differ from its stable
        // name.
        auto row = [](const char* tag, ViewKind kind, QString address, qint64 box, QString id,
                      QString name, QString text) {
            QTest::newRow(tag) << int(kind) << address << box << id << name << text;
        };
        row("all inboxes", ViewKind::AllInboxes, {}, 0, {}, "All inboxes", "All inboxes");
        row("drafts", ViewKind::Drafts, {}, 0, {}, "Drafts", "Drafts");
        row("junk", ViewKind::Junk, {}, 0, {}, "Junk", "Junk");
        row("search everywhere", ViewKind::AllFolders, {}, 0, {}, "All folders", "All folders");
        row("mailbox", ViewKind::MailboxInbox, "ann@x.org", 0, {}, "ann@x.org", "ann@x.org");
        // "drafts" in lower case must come back as a mailbox address, not as the Drafts view, so
        // view names are matched with case.
        row("address in other case", ViewKind::MailboxInbox, "drafts", 0, {}, "drafts", "drafts");
        // The folder id holds colons and a slash, and must still come back whole from a name that
        // also uses colons.
        row("server folder", ViewKind::ServerFolder, {}, 7, "INBOX/a:b", "live:7:INBOX/a:b",
            "INBOX/a:b");
        // "live:" without a mailbox number is read as an ordinary address.
        row("live without a mailbox id", ViewKind::MailboxInbox, "live:x", 0, {}, "live:x",
            "live:x");
    }
    void viewNamesRoundTrip() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        View view{ViewKind(kind)};
        QFETCH(QString, address);
        QFETCH(qint64, mailboxId);
        QFETCH(QString, folderId);
        view.address = address;
        view.mailboxId = mailboxId;
        view.folderId = folderId;
        QCOMPARE(view.name(), name);
        // Reading the name back must rebuild a view equal to the one that wrote it, every field
        // included.
        QVERIFY(View::fromName(name) == view);
        QTEST(viewText(view), "text");
    }

    void sortTimeFollowsTheClock() {
        Record woke = message(R"({"received_at":"2025-06-01T08:00:00Z",)"
                              R"("snoozed_until":"2025-06-10T11:00:00Z"})");
        // At noon the 11:00 snooze has ended, so the message sorts at its wake time and is not
        // snoozed.
        QCOMPARE(sortTime(woke), QDateTime(QDate(2025, 6, 10), QTime(11, 0), Qt::UTC));
        QVERIFY(!isSnoozed(woke));
        fakes.clock->current = QDateTime(QDate(2025, 6, 10), QTime(10, 0), Qt::UTC);
        // With the clock at 10:00 the same message is snoozed again: it sorts at its received time
        // and leaves the inbox.
        QCOMPARE(sortTime(woke), QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC));
        QVERIFY(isSnoozed(woke));
        QVERIFY(!isInbox(woke));
        // A message with no times sorts at the epoch.
        QCOMPARE(sortTime(message("{}")), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(TestViews)
#include "test_views.moc"
