// The one-line description of a rule and the rule "Make a rule" starts from.
#include "client/actions/rule_template.h"
#include "client/organize/rules.h"
#include "tests/support/store_fixture.h"

#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Dereferences the parsed value without a check, so each JSON literal handed to it in these tests
// has to be valid.
Record recordOf(const QString& json) {
    return *Record::parse(json.toUtf8());
}

} // namespace

class TestRuleTexts : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a stored rule, written as JSON, with the sentence describeRule should give
    // for it: the field label, the quoted match text, the account, then an arrow and the action
    // label.
    void describeRule_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::newRow("any account, move with folder name")
            << R"({"mailbox_id":null,"field":"subject","contains":"invoice","action":"move","folder":"7","folder_name":"Receipts"})"
            << "Subject contains “invoice” in any account → move to Receipts";
        QTest::newRow("move without folder name shows the folder id")
            << R"({"field":"from","contains":"a","action":"move","folder":"INBOX/Old"})"
            << "From contains “a” in any account → move to INBOX/Old";
        QTest::newRow("known mailbox by its address")
            << R"({"mailbox_id":2,"field":"to","contains":"team@","action":"read"})"
            << "To or Cc contains “team@” in box2@example.com → mark as read";
        // Mailbox 99 is not among the two mailboxes the test loads, so the account part falls back
        // to the generic wording instead of an address.
        QTest::newRow("removed mailbox")
            << R"({"mailbox_id":99,"field":"any","contains":"sale","action":"delete"})"
            << "Anywhere contains “sale” in an account → delete";
        QTest::newRow("flag and archive labels in lower case")
            << R"({"field":"from","contains":"boss","action":"flag"})"
            << "From contains “boss” in any account → flag";
        // A field and an action with no label leave their slots empty while the words around them
        // stay, which is why the expected text starts with a space and ends right after the arrow.
        QTest::newRow("unknown action and field stay empty")
            << R"({"field":"body","contains":"x","action":"explode"})"
            << " contains “x” in any account → ";
    }
    void describeRule() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        StoreFixture f;
        // Loads two mailboxes, so mailbox_id 2 resolves to an address and 99 does not.
        f.store.boxes = rowsFromJson(QJsonDocument(mailboxesJson(2)).toJson());
        QCOMPARE(tarnwick::describeRule(f.store, recordOf(rule)), text);
    }

    // The template uses the sender's bare address as the from match, dropping any display name,
    // and keeps the message's mailbox with archive as the action.
    void templateFromAMessage_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("rule");
        QTest::newRow("named sender")
            << R"({"id":4,"mailbox_id":3,"sender":"Bob Stone <bob@example.com>","subject":"Hi"})"
            << R"({"mailbox_id":3,"field":"from","contains":"bob@example.com","action":"archive"})";
        QTest::newRow("bare address")
            << R"({"id":5,"mailbox_id":1,"sender":"news@shop.example"})"
            << R"({"mailbox_id":1,"field":"from","contains":"news@shop.example","action":"archive"})";
    }
    void templateFromAMessage() {
        QFETCH(QString, message);
        QFETCH(QString, rule);
        Record made = ruleTemplateFor(recordOf(message));
        // Comparing the serialized JSON checks every key and value, so an extra key in the
        // template fails the row.
        QCOMPARE(made.toJson(), recordOf(rule).toJson());
        QVERIFY(!made.contains("id")); // saving it creates a rule
    }
};

QTEST_GUILESS_MAIN(TestRuleTexts)
#include "test_rule_texts.moc"
