// The address field's suggestions driven from the keyboard, offscreen.
#include "client/compose/ui/address_input.h"
#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

Record mail(const QString& sender) {
    Record record;
    record.setText("sender", sender);
    record.setText("received_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return record;
}

// A dialog holding one address field, over a store whose mail knows a few people.
struct FieldFixture {
    FakePlatform fakes;
    MailStore store;
    QDialog dialog;
    AddressInput* field;

    FieldFixture() {
        store.messages = {mail(QStringLiteral("Ann Lee <ann@x.org>")),
                          mail(QStringLiteral("Andy Roe <andy@y.org>")),
                          mail(QStringLiteral("\"Lee, Tom\" <tom@lee.net>")),
                          mail(QStringLiteral("noreply@ann.org"))};
        Contacts::contacts(store); // built now; building between events has its own test
        field = new AddressInput(store, &dialog);
        auto* column = new QVBoxLayout(&dialog);
        column->addWidget(field);
        column->addStretch(1);
        dialog.resize(500, 400);
        dialog.show();
        field->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    QStringList shown() const {
        QStringList addresses;
        if (!field->suggestionsShown())
            return addresses;
        for (const Contact& contact : field->suggestions())
            addresses << contact.address;
        return addresses;
    }
    QString highlighted() const {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("suggestions"));
        return list->currentItem()->data(Qt::UserRole + 1).toString();
    }
};

} // namespace

class TestAddressInput : public QObject {
    Q_OBJECT

private slots:
    void token_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        QTest::newRow("whole text") << "  ann"
                                    << "ann";
        QTest::newRow("after a comma") << "bob@y.org,  an"
                                       << "an";
        QTest::newRow("after a semicolon") << "a@b.c, bob@y.org; le"
                                           << "le";
        QTest::newRow("nothing typed yet") << "bob@y.org, "
                                           << "";
    }
    void token() {
        QFETCH(QString, text);
        QFETCH(QString, token);
        QCOMPARE(AddressInput::current(text), token);
    }

    // Two letters open the list; Down moves the highlight; Enter takes the contact after the
    // earlier text, and it is not offered again in that field. Robots never show.
    void typeChooseWithEnter() {
        FieldFixture f;
        QTest::keyClicks(f.field, "bob@y.org;a");
        QCOMPARE(f.shown(), QStringList{});
        QTest::keyClick(f.field, Qt::Key_N);
        QCOMPARE(f.shown(), (QStringList{"ann@x.org", "andy@y.org"}));
        QCOMPARE(f.highlighted(), QStringLiteral("ann@x.org"));
        QTest::keyClick(f.field, Qt::Key_Down);
        QTest::keyClick(f.field, Qt::Key_Down);
        QCOMPARE(f.highlighted(), QStringLiteral("andy@y.org"));
        QTest::keyClick(f.field, Qt::Key_Up);
        QTest::keyClick(f.field, Qt::Key_Return);
        QCOMPARE(f.field->text(), QStringLiteral("bob@y.org; Ann Lee <ann@x.org>, "));
        QVERIFY(!f.field->suggestionsShown());
        QTest::keyClicks(f.field, "an");
        QCOMPARE(f.shown(), QStringList{"andy@y.org"});
    }

    // Tab takes the highlighted contact and keeps the focus; a domain finds its people.
    void tabChooses() {
        FieldFixture f;
        QTest::keyClicks(f.field, "le");
        QCOMPARE(f.shown(), (QStringList{"ann@x.org", "tom@lee.net"}));
        QTest::keyClick(f.field, Qt::Key_Down);
        QTest::keyClick(f.field, Qt::Key_Tab);
        QCOMPARE(f.field->text(), QStringLiteral("Tom <tom@lee.net>, "));
        QVERIFY(f.field->hasFocus());
    }

    // Escape closes the list and leaves the window open.
    void escapeClosesOnlyTheList() {
        FieldFixture f;
        QTest::keyClicks(f.field, "an");
        QVERIFY(f.field->suggestionsShown());
        QTest::keyClick(f.field, Qt::Key_Escape);
        QVERIFY(!f.field->suggestionsShown());
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(f.field->text(), QStringLiteral("an"));
    }

    // While the contact list of new mail is still being built, the field waits for it and
    // then suggests for the text as it is.
    void suggestsOnceTheListIsBuilt() {
        FieldFixture f;
        f.store.messages.push_back(mail(QStringLiteral("Anna Berg <anna@z.org>")));
        QVERIFY(!Contacts::contactsReady(f.store));
        QTest::keyClicks(f.field, "an");
        QVERIFY(!f.field->suggestionsShown());
        QTRY_COMPARE(f.shown(), (QStringList{"ann@x.org", "andy@y.org", "anna@z.org"}));
    }

    void noSuggestionsWhileEditingEarlierAddresses() {
        FieldFixture f;
        QTest::keyClicks(f.field, "an, bob@y.org");
        f.field->setCursorPosition(2);
        QTest::keyClick(f.field, Qt::Key_D);
        QCOMPARE(f.shown(), QStringList{});
    }
};

QTEST_MAIN(TestAddressInput)
#include "test_address_input.moc"
