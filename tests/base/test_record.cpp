/*
 * Exercises Record, a JSON object type: parsing text, writing it back as text or as a Qt JSON
 * object, typed reads and writes by key, and how copies and edits behave. Record::parse gives a
 * result that tests false for anything but a valid JSON object, so each test checks it before use.
 * Copies of a Record refer to one shared object, while copy() makes an independent one, and edits
 * are counted per record and in a total read by recordEdits. The last tests cover rows, which
 * reads a list of objects under a key, and messageWindowArguments.
 */
#include "client/base/record.h"
#include "client/base/window_arguments.h"

#include <QJsonArray>
#include <QtTest>

using namespace tarnwick;

class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void largeIdsSurviveRoundTrips() {
        // 4294967297 is 2^32+1 and 9007199254740993 is 2^53+1, which a double cannot hold, so each
        // later check fails if the value passes through a double in parsing, toJsonText, toJson or
        // fromJson.
        auto record = Record::parse(R"({"id":4294967297,"big":9007199254740993,"neg":-5})");
        QVERIFY(record);
        QCOMPARE(record->integer("id"), 4294967297LL);
        QCOMPARE(record->integer("big"), 9007199254740993LL);
        auto again = Record::parse(record->toJsonText());
        QCOMPARE(again->integer("big"), 9007199254740993LL);
        QCOMPARE(record->toJson().value("big").toInteger(), 9007199254740993LL);
        Record fromQt = Record::fromJson(record->toJson());
        QCOMPARE(fromQt.integer("big"), 9007199254740993LL);
    }

    void serialisesExactly_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("scalars") << QByteArray(
            R"({"a":null,"b":true,"c":false,"d":1.5,"e":-0.25})");
        QTest::newRow("escapes") << QByteArray(
            "{\"s\":\"quote \\\" slash \\\\ nl \\n tab \\t ctl \\u0001\"}");
        QTest::newRow("escapes after long runs") << QByteArray(
            "{\"s\":\"" + QByteArray(17, 'a') + "\\u001f" + QByteArray(31, 'b') + "\\\"" +
            QString(20, QChar(0xE9)).toUtf8() + "\\\\" + QByteArray(15, 'c') + "\x7f\\n\"}");
        QTest::newRow("unicode") << QByteArray(R"({"s":"مرحبا — 日本語 😀"})");
        QTest::newRow("nested") << QByteArray(R"({"m":{"x":[1,{"y":"z"}]},"l":[]})");
        QTest::newRow("empty") << QByteArray("{}");
    }
    void serialisesExactly() {
        QFETCH(QByteArray, json);
        auto record = Record::parse(json);
        QVERIFY(record);
        // The written text must match the input byte for byte, keeping key order, number forms and
        // escapes; the second check confirms Qt's own parser reads the same meaning from it.
        QCOMPARE(record->toJsonText(), json);
        QCOMPARE(QJsonDocument::fromJson(record->toJsonText()).object(),
                 QJsonDocument::fromJson(json).object());
    }

    // Whatever a record holds, the text it writes reads back as the same record.
    void numbersReadBackAsWritten_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("fraction") << QByteArray(R"({"n":1.5})") << QByteArray(R"({"n":1.5})");
        QTest::newRow("whole double") << QByteArray(R"({"n":4.0})") << QByteArray(R"({"n":4.0})");
        // A whole double is written in plain digits with a trailing .0, and the written text must
        // read back to the same text.
        QTest::newRow("beyond 64 bits, shortest form all digits")
            << QByteArray(R"({"n":9.007399909007399e+20})")
            << QByteArray(R"({"n":900739990900739932160.0})");
        // 12345678901234567890 exceeds the largest signed 64-bit integer, 9223372036854775807, so
        // it is held as the nearest double, 12345678901234567168, and written with .0.
        QTest::newRow("beyond signed 64 bits") << QByteArray(R"({"n":12345678901234567890})")
                                               << QByteArray(R"({"n":12345678901234567168.0})");
        QTest::newRow("huge") << QByteArray(R"({"n":1e300})") << QByteArray(R"({"n":1e+300})");
    }
    void numbersReadBackAsWritten() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        auto record = Record::parse(json);
        QVERIFY(record);
        QCOMPARE(record->toJsonText(), written);
        auto again = Record::parse(record->toJsonText());
        QVERIFY(again);
        QCOMPARE(again->toJsonText(), written);
    }

    void copiesShareOneObject() {
        Record message = *Record::parse(R"({"id":1,"is_read":false,"subject":"Hi"})");
        RecordList messages{message};
        // Copying a Record copies a handle: selected, the list entry and message are one object,
        // so the edit made through the list shows through selected.
        Record selected = messages.front();
        messages.front().setBool("is_read", true);
        QVERIFY(selected.isTrue("is_read"));
        QVERIFY(selected.sameObject(message));
        // copy() makes an independent object, so editing it leaves message untouched.
        Record separate = message.copy();
        separate.setText("subject", "Changed");
        QCOMPARE(message.text("subject"), QStringLiteral("Hi"));
        QVERIFY(!separate.sameObject(message));
    }

    void editsKeepOrderAndValues() {
        Record record;
        record.setText("subject", "first");
        record.setInteger("id", 7);
        for (int i = 0; i < 2000; ++i) // rewrites leave garbage that must be reclaimed
            record.setText("subject", QString(100, QChar(u'a' + i % 26)));
        record.setText("subject", "last");
        record.remove("id");
        record.set("flags", QJsonArray{1, 2});
        // Rewriting an existing key keeps its place, removing one drops it, and a new key goes
        // last, giving subject then flags.
        QCOMPARE(record.keys(), (QStringList{"subject", "flags"}));
        QCOMPARE(record.toJsonText(), QByteArray(R"({"subject":"last","flags":[1,2]})"));
        // sameContent compares keys and values regardless of their order, unlike the written text.
        QVERIFY(record.sameContent(*Record::parse(R"({"flags":[1,2],"subject":"last"})")));
    }

    // Records of one shape share where their keys sit; every way of changing a record's keys
    // must leave each key finding its own value, and a record beyond what a shared table
    // holds must still find every key.
    void keysFindTheirValuesAfterEveryChangeOfShape() {
        Record a = *Record::parse(R"({"id":1,"subject":"one","is_read":false})");
        // Both records hold the same keys in different orders, and each must read its own values.
        Record b = *Record::parse(R"({"subject":"two","id":2,"is_read":true})");
        QCOMPARE(a.integer("id"), 1);
        QCOMPARE(b.integer("id"), 2);
        QCOMPARE(b.text("subject"), QStringLiteral("two"));
        a.setText("snoozed_until", "2030-01-01T00:00:00Z"); // a new key
        a.remove("subject");                                // a key gone from the middle
        QVERIFY(!a.contains("subject"));
        QCOMPARE(a.integer("id"), 1);
        QVERIFY(a.isFalse("is_read"));
        QCOMPARE(a.text("snoozed_until"), QStringLiteral("2030-01-01T00:00:00Z"));
        QCOMPARE(a.toJsonText(),
                 QByteArray(R"({"id":1,"is_read":false,"snoozed_until":"2030-01-01T00:00:00Z"})"));
        // Setting a value on the copy changes only the copy, and b, parsed with the same starting
        // keys, never gains a's new key.
        Record c = a.copy();
        c.setBool("is_read", true);
        QVERIFY(c.isTrue("is_read"));
        QVERIFY(a.isFalse("is_read"));
        QVERIFY(!b.contains("snoozed_until"));

        Record wide;
        for (int i = 0; i < 300; ++i)
            wide.setInteger(Key(QStringLiteral("wide_key_%1").arg(i)), i);
        // After 300 distinct keys with one removed, 299 remain and each must still return the
        // number it was set with.
        wide.remove("wide_key_0");
        QCOMPARE(wide.size(), 299);
        for (int i = 1; i < 300; ++i)
            QCOMPARE(wide.integer(Key(QStringLiteral("wide_key_%1").arg(i))), i);
        QVERIFY(!wide.contains("wide_key_0"));
        QVERIFY(!wide.contains("id"));
    }

    void editsAreCountedPerRecordAndInAll() {
        Record record = *Record::parse(R"({"id":1,"is_read":false})");
        Record other = *Record::parse(R"({"id":2})");
        const quint32 before = record.editCount();
        const quint64 allBefore = recordEdits();
        record.setBool("is_read", true);
        record.remove("id");
        // Removing an absent key changes nothing and is not counted, so the two real edits add
        // exactly 2 to both counters.
        record.remove("absent"); // nothing to change
        QCOMPARE(record.editCount(), before + 2);
        // recordEdits is a total over all records, so this relies on no other record being edited
        // between the two reads.
        QCOMPARE(recordEdits(), allBefore + 2);
        // A record that was only parsed has an edit count of zero.
        QCOMPARE(other.editCount(), quint32(0));
        QCOMPARE(record.copy().integer("id"), std::nullopt);
    }

    void rowsReadListsOfMaps() {
        auto reply = Record::parse(R"({"items":[{"id":1},{"id":2}],"bad":[[1]],"word":"x"})");
        QCOMPARE(rows(*reply, "absent").size(), size_t(0));
        RecordList items = rows(*reply, "items");
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[1].integer("id"), 2);
        // A list whose items are not objects, a value that is not a list, a top level that is not
        // a list and broken JSON each throw RowsError.
        QVERIFY_THROWS_EXCEPTION(RowsError, rows(*reply, "bad"));
        QVERIFY_THROWS_EXCEPTION(RowsError, rows(*reply, "word"));
        QVERIFY_THROWS_EXCEPTION(RowsError, rowsFromJson("{\"a\":1}"));
        QVERIFY_THROWS_EXCEPTION(RowsError, rowsFromJson("[1,2"));
    }

    void parseRejectsNonMaps_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("text") << QByteArray("\"x\"");
        QTest::newRow("broken") << QByteArray("{\"a\":");
        QTest::newRow("bad utf-8") << QByteArray("{\"a\":\"\xff\"}");
        QTest::newRow("empty") << QByteArray("");
    }
    void parseRejectsNonMaps() {
        QFETCH(QByteArray, json);
        // Anything but a complete JSON object in valid UTF-8, including empty input, gives an
        // empty result.
        QVERIFY(!Record::parse(json));
    }

    void windowArguments_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("messageWindow");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not json") << "tarnwick-message" << false;
        QTest::newRow("empty object") << "{}" << false;
        QTest::newRow("list") << "[]" << false;
        QTest::newRow("wrong kind") << R"({"kind":"other","message":{"id":1}})" << false;
        QTest::newRow("message is a list")
            << R"({"kind":"tarnwick-message","message":[1]})" << false;
        // Only an object whose kind is tarnwick-message and whose message is an object yields
        // arguments.
        QTest::newRow("message") << R"({"kind":"tarnwick-message","message":{"id":3}})" << true;
    }
    void windowArguments() {
        QFETCH(QString, argument);
        QFETCH(bool, messageWindow);
        QCOMPARE(messageWindowArguments(argument).has_value(), messageWindow);
    }

    void windowArgumentsKeepFolderOnlyWhenAMap() {
        auto withFolder = messageWindowArguments(
            R"({"kind":"tarnwick-message","message":{"id":3},"folder":{"id":"INBOX"}})");
        QVERIFY(withFolder && withFolder->folder);
        QCOMPARE(withFolder->folder->text("id"), QStringLiteral("INBOX"));
        QCOMPARE(withFolder->message.integer("id"), 3);
        auto withoutFolder = messageWindowArguments(
            R"({"kind":"tarnwick-message","message":{"id":3},"folder":"INBOX"})");
        // A folder that is not an object is left out, while the arguments are still returned.
        QVERIFY(withoutFolder && !withoutFolder->folder);
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "test_record.moc"
