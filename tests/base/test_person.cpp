/*
 * Tests that parsePerson splits one address text into a display name and an address, that
 * Person::toString writes it back, and that parsePeople splits a comma-separated list into people.
 * Each _data method adds one row per case, and Qt Test runs the matching test once per row,
 * reading the columns with QFETCH and QTEST. describe flattens a list into name|address strings,
 * so a whole list compares as one QStringList.
 */
#include "client/base/person.h"

#include <QtTest>

using namespace tarnwick;

namespace {

// People written as "name|address" entries, so a table row can state a whole list.
QStringList describe(const QList<Person>& people) {
    QStringList parts;
    for (const Person& person : people)
        parts << person.name + u'|' + person.address;
    return parts;
}

} // namespace

class TestPerson : public QObject {
    Q_OBJECT
private slots:
    void parsesOnePerson_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("written");
        QTest::newRow("name and address") << "Ann Lee <ann@x.org>"
                                          << "Ann Lee"
                                          << "ann@x.org"
                                          << "Ann Lee <ann@x.org>";
        // Outer spaces and the quotes are dropped from the name, and toString writes it back
        // unquoted even though it holds a comma.
        QTest::newRow("quoted name with comma") << " \"Lee, Ann\"  <ann@x.org> "
                                                << "Lee, Ann"
                                                << "ann@x.org"
                                                << "Lee, Ann <ann@x.org>";
        // Inside quotes, backslash-quote reads as a quote and a double backslash as one backslash;
        // the written form shows them plainly, with no quotes or escapes.
        QTest::newRow("quoted name with escaped quotes and backslash")
            << "\"Big \\\"B\\\" \\\\ Co\" <b@x.org>"
            << "Big \"B\" \\ Co"
            << "b@x.org"
            << "Big \"B\" \\ Co <b@x.org>";
        QTest::newRow("address in brackets alone") << "<ann@x.org>"
                                                   << ""
                                                   << "ann@x.org"
                                                   << "ann@x.org";
        // A name that only repeats the address is dropped, so the result matches a bare address.
        QTest::newRow("name equal to the address") << "ann@x.org <ann@x.org>"
                                                   << ""
                                                   << "ann@x.org"
                                                   << "ann@x.org";
        QTest::newRow("bare address") << "ann@x.org"
                                      << ""
                                      << "ann@x.org"
                                      << "ann@x.org";
        QTest::newRow("single word") << "Ann"
                                     << "Ann"
                                     << ""
                                     << "Ann";
        // Text with an address followed by more words is not an address: all of it becomes the
        // name.
        QTest::newRow("address and more words") << "ann@x.org is away"
                                                << "ann@x.org is away"
                                                << ""
                                                << "ann@x.org is away";
        // A space inside the brackets makes the whole text the name, with no address.
        QTest::newRow("space inside brackets") << "Ann <ann @x.org>"
                                               << "Ann <ann @x.org>"
                                               << ""
                                               << "Ann <ann @x.org>";
        QTest::newRow("non-ASCII name") << "Zoë Ørsted <zoe@x.org>"
                                        << "Zoë Ørsted"
                                        << "zoe@x.org"
                                        << "Zoë Ørsted <zoe@x.org>";
        // Text of only spaces gives an empty name, an empty address and an empty written form.
        QTest::newRow("empty") << "  "
                               << ""
                               << ""
                               << "";
    }
    void parsesOnePerson() {
        QFETCH(QString, text);
        const Person person = parsePerson(text);
        QTEST(person.name, "name");
        QTEST(person.address, "address");
        QTEST(person.toString(), "written");
    }

    void parsesLists_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("people");
        // A comma within quotes stays part of the name instead of splitting the list.
        QTest::newRow("comma inside quotes") << "\"Lee, Ann\" <ann@x.org>, bob@x.org"
                                             << QStringList{"Lee, Ann|ann@x.org", "|bob@x.org"};
        QTest::newRow("two bare addresses")
            << "ann@x.org,bob@x.org" << QStringList{"|ann@x.org", "|bob@x.org"};
        // Pieces that are empty or only spaces between commas give no person.
        QTest::newRow("empty pieces dropped") << " , ann@x.org,, " << QStringList{"|ann@x.org"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void parsesLists() {
        QFETCH(QString, text);
        QTEST(describe(parsePeople(text)), "people");
    }
};

QTEST_GUILESS_MAIN(TestPerson)
#include "test_person.moc"
