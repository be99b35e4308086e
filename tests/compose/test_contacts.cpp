// The contact list drawn from the user's mail, and the suggestions for a typed prefix.
#include "client/compose/contacts.h"
#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Fixed time that every test message's age is measured from; the fixture puts it on the fake clock
// so scores never depend on when the test runs.
const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// A received message, in inbox by default, dated daysOld days before now.
Record mail(const QString& sender, int daysOld, const QString& folder = QStringLiteral("inbox")) {
    Record record;
    record.setText("folder", folder);
    record.setText("sender", sender);
    record.setText("received_at", now.addDays(-daysOld).toString(Qt::ISODate));
    return record;
}

// A sent message from the account's own mailbox address; its To and Cc recipients are what the
// contact list should pick up.
Record sentMail(const QString& recipients, const QString& cc, int daysOld) {
    Record record = mail(QStringLiteral("me@home.org"), daysOld, QStringLiteral("sent"));
    record.setText("recipients", recipients);
    record.setText("cc", cc);
    return record;
}

// -1 marks an address with no contact, since every real score in these tests is positive.
double scoreOf(MailStore& store, const QString& address) {
    for (const Contact& contact : Contacts::contacts(store))
        if (contact.address == address)
            return contact.score;
    return -1;
}

QStringList addressesOf(const std::vector<Contact>& contacts) {
    QStringList addresses;
    for (const Contact& contact : contacts)
        addresses << contact.address;
    return addresses;
}

struct ContactsFixture {
    FakePlatform fakes;
    MailStore store;
    ContactsFixture() {
        fakes.clock->current = now;
        store.email = QStringLiteral("account@tarnwick.test");
        store.boxes = {recordOf(R"({"id": 1, "address": "Me@Home.org"})")};
    }
};

} // namespace

class TestContacts : public QObject {
    Q_OBJECT

private slots:
    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name and address")
            << "Ann Lee <Ann.Lee@X.org>" << QStringList{"ann.lee@x.org"} << QStringList{"Ann Lee"};
        QTest::newRow("quoted name")
            << "\"Ann Lee\" <ann@x.org>" << QStringList{"ann@x.org"} << QStringList{"Ann Lee"};
        QTest::newRow("bare addresses, left to right")
            << "bob@y.com; carl+tag@z.co.uk" << QStringList{"bob@y.com", "carl+tag@z.co.uk"}
            << QStringList{"", ""};
        // The split on commas ignores quotes: the "Lee piece has no address and is dropped, and
        // the rest leaves Ann as the name.
        QTest::newRow("a name cannot hold a comma")
            << "\"Lee, Ann\" <ann@x.org>, bob@y.com" << QStringList{"ann@x.org", "bob@y.com"}
            << QStringList{"Ann", ""};
        // Neither piece gives an address: a bare name has none and someone@localhost is not taken.
        QTest::newRow("no address")
            << "Ann Lee, someone@localhost" << QStringList{} << QStringList{};
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, names);
        QStringList gotAddresses, gotNames;
        for (const Contact& contact : parseContacts(text)) {
            gotAddresses << contact.address;
            gotNames << contact.name;
        }
        QCOMPARE(gotAddresses, addresses);
        QCOMPARE(gotNames, names);
    }

    void insertedText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain name") << "Ann Lee"
                                    << "Ann Lee <ann@x.org>";
        QTest::newRow("no name") << ""
                                 << "ann@x.org";
        // Each of these names holds a comma, semicolon, quote or angle bracket, so the name is
        // left out and only the address is inserted.
        for (const char* breaking : {"Lee, Ann", "Lee; Ann", "Ann \"A\" Lee", "Ann <A>"})
            QTest::newRow(breaking) << breaking << "ann@x.org";
    }
    void insertedText() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(contactText({QStringLiteral("ann@x.org"), name, 0}), expected);
    }

    void robots_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("robot");
        for (const char* robot :
             {"noreply@x.org", "no-reply@x.org", "No-Reply+news@x.org", "do-not-reply@x.org",
              "donotreply@x.org", "postmaster@x.org", "notifications@x.org",
              "notification.bot@x.org", "mailer-daemon@x.org", "bounce-42@x.org"})
            QTest::newRow(robot) << robot << true;
        // These only look alike: bounces is not bounce-NN, and noreply with more letters after it
        // or after a dot does not count.
        for (const char* person : {"bounces@x.org", "noreplyx@x.org", "ann.noreply@x.org"})
            QTest::newRow(person) << person << false;
    }
    void robots() {
        QFETCH(QString, address);
        QFETCH(bool, robot);
        QCOMPARE(isRobotAddress(address), robot);
    }

    // Today's sender 1.2, a month old 0.7, each recipient of today's sent mail 3.6, an
    // unreadable date as a year old; mixed case adds to one contact; own mailboxes and robots
    // never count; the newest name wins.
    void scoring() {
        ContactsFixture f;
        Record undated = mail(QStringLiteral("dee@x.org"), 0);
        undated.setText("received_at", QStringLiteral("not a date"));
        f.store.messages = {
            mail(QStringLiteral("\"Bob @ Work\" <bob@y.com>"), 0),
            mail(QStringLiteral("Ann Lee <Ann@X.org>"), 0),
            sentMail(QStringLiteral("ann@x.org, Bob <bob@y.com>"), QStringLiteral("carl@z.com"), 0),
            mail(QStringLiteral("Annie <ann@x.org>"), 30),
            mail(QStringLiteral("Me <me@home.org>"), 0),
            mail(QStringLiteral("No Reply <no-reply@shop.com>"), 0),
            undated,
        };
        const std::vector<Contact>& contacts = Contacts::contacts(f.store);
        QCOMPARE(addressesOf(contacts),
                 (QStringList{"ann@x.org", "bob@y.com", "carl@z.com", "dee@x.org"}));
        // The expected scores fit 1/(days/30 + 1) + 0.2 per received message, 1.2 at 0 days and
        // 0.7 at 30; each recipient of today's sent mail gets 3.6, and one address's messages add
        // up.
        QCOMPARE(scoreOf(f.store, "ann@x.org"), 1.2 + 3.6 + 0.7);
        QCOMPARE(scoreOf(f.store, "bob@y.com"), 1.2 + 3.6);
        QCOMPARE(scoreOf(f.store, "carl@z.com"), 3.6);
        // The unreadable date is scored as 365 days old: 1/(365/30 + 1) + 0.2, about 0.276.
        QCOMPARE(scoreOf(f.store, "dee@x.org"), 1 / (365.0 / 30 + 1) + 0.2);
        // Ann Lee comes from the newest named message, so the older Annie loses.
        QCOMPARE(contacts[0].name, QStringLiteral("Ann Lee"));
        QCOMPARE(contacts[1].name, QStringLiteral("Bob")); // a name holding "@" is none
        QCOMPARE(contacts[2].name, QString());
    }

    // The list is rebuilt when the message list changes length or is replaced, not for edits
    // inside it.
    void rebuiltOnlyWhenTheListChanges() {
        ContactsFixture f;
        f.store.messages = {mail(QStringLiteral("ann@x.org"), 0)};
        QCOMPARE(addressesOf(Contacts::contacts(f.store)), QStringList{"ann@x.org"});
        // An edit inside the list keeps its length, so the cached contacts still show ann.
        f.store.messages[0].setText("sender", QStringLiteral("bob@y.com"));
        QCOMPARE(addressesOf(Contacts::contacts(f.store)), QStringList{"ann@x.org"});
        // Adding a message changes the length, so the rebuild also picks up the earlier edit to
        // bob.
        f.store.messages.push_back(mail(QStringLiteral("carl@z.com"), 40));
        QCOMPARE(addressesOf(Contacts::contacts(f.store)),
                 (QStringList{"bob@y.com", "carl@z.com"}));
        // Replaced by two messages, listed with dee first since it is newer and scores higher.
        f.store.messages = {mail(QStringLiteral("dee@x.org"), 0),
                            mail(QStringLiteral("eve@x.org"), 1)};
        QCOMPARE(addressesOf(Contacts::contacts(f.store)), (QStringList{"dee@x.org", "eve@x.org"}));
    }

    void suggestions_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a single letter") << "z" << QStringList{"zed@widgets.io"};
        QTest::newRow("blank") << "  " << QStringList{};
        QTest::newRow("address start") << "ann" << QStringList{"ann@x.org"};
        // Matches a word of the name (Lee) or the start of an address (lena), ordered by score.
        QTest::newRow("name word") << "Le" << QStringList{"ann@x.org", "lena@q.org"};
        QTest::newRow("domain") << "wi" << QStringList{"zed@widgets.io"};
        QTest::newRow("whole name with a space") << "Ann L" << QStringList{"ann@x.org"};
        // Case folding covers accented letters too, so ÉM finds Émile.
        QTest::newRow("a name word in another case") << "ÉM" << QStringList{"emile@q.org"};
        // Seven crowd.org contacts match; only the six highest scored come back.
        QTest::newRow("at most six")
            << "cr" << QStringList{"c1@crowd.org", "c2@crowd.org", "c3@crowd.org",
                                   "c4@crowd.org", "c5@crowd.org", "c6@crowd.org"};
    }
    void suggestions() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        ContactsFixture f;
        f.store.messages = {mail(QStringLiteral("Ann Lee <ann@x.org>"), 0),
                            mail(QStringLiteral("Lena Park <lena@q.org>"), 1),
                            mail(QStringLiteral("zed@widgets.io"), 2),
                            mail(QStringLiteral("Émile Roy <emile@q.org>"), 3)};
        // c1 is 4 days old and c7 10 days, so c7 scores lowest and is the one cut.
        for (int i = 1; i <= 7; ++i)
            f.store.messages.push_back(mail(QStringLiteral("c%1@crowd.org").arg(i), 3 + i));
        QCOMPARE(addressesOf(Contacts::suggestContacts(f.store, query)), expected);
    }
};

QTEST_GUILESS_MAIN(TestContacts)
#include "test_contacts.moc"
