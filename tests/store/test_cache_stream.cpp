/*
 * Checks the streaming cache reader against one whole-document simdjson parse, comparing the two
 * results as text, for valid, odd and broken JSON alike. Further tests go through MailStore on a
 * fake platform whose data folder is temporary. Saving then reloading 3000 messages must notify
 * once, with a first screen of the newest rows that the full list keeps. Damage after the first
 * rows, or in the sealed bytes, must leave none of the file's rows in the store. Device prepares
 * each store and its cache file, and textOf turns either reader's result into comparable text.
 */
#include "client/base/record_parse.h"
#include "client/store/cache_file.h"
#include "client/store/cache_store.h"
#include "client/store/cache_stream.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <simdjson.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One fixed 32-byte key, used both to seal and to open in the comparison test, so the stream
// always sees exactly the plaintext it is given.
const QByteArray kKey(32, 'k');

// The snapshot as one whole-document parse reads it: the reference the stream must match.
std::optional<CacheSnapshot> parseWhole(const QByteArray& plaintext) {
    simdjson::dom::parser parser;
    simdjson::dom::object root;
    // The third argument lets simdjson copy the text into a padded buffer, since a QByteArray
    // promises no padding past its end; a parse error or a top-level value that is not an object
    // (the "a list" row) gives nullopt.
    if (parser.parse(plaintext.constData(), size_t(plaintext.size()), true).get_object().get(root))
        return std::nullopt;
    try {
        CacheSnapshot snapshot;
        // Pointers and names line up by index, so pass i fills the list named names[i]; a key that
        // is absent leaves its list empty, which is how "missing lists" still parses.
        RecordList* lists[] = {&snapshot.boxes, &snapshot.messages, &snapshot.drafts};
        const char* names[] = {"boxes", "messages", "drafts"};
        for (int i = 0; i < 3; ++i) {
            simdjson::dom::element value;
            // Every lookup result except a missing field goes to rowsFromElement, and any
            // std::exception it throws is caught below, so one bad list turns the whole parse into
            // nullopt.
            if (root[names[i]].get(value) != simdjson::NO_SUCH_FIELD)
                *lists[i] = rowsFromElement(value);
        }
        return snapshot;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Joins the three lists' JSON with newlines, or gives a fixed marker for nullopt, so a refusal
// only matches a refusal and a mismatch shows which list differs.
QByteArray textOf(const std::optional<CacheSnapshot>& snapshot) {
    if (!snapshot)
        return "(unreadable)";
    return toJsonText(snapshot->boxes) + '\n' + toJsonText(snapshot->messages) + '\n' +
           toJsonText(snapshot->drafts);
}

// A message whose texts hold what a scanner of string bounds can trip over.
QByteArray awkwardMessage(int i) {
    const QByteArray n = QByteArray::number(i);
    return "{\"id\":" + n + ",\"subject\":\"a \\\"quoted\\\" } ] { [ , : word " + n +
           "\",\"body\":\"ends in a backslash \\\\\",\"path\":\"C:\\\\dir\\\\\\\"x\\\\\"," +
           "\"html\":\"<p class=\\\"x\\\">caf\\u00e9 \\ud83d\\ude00 مرحبا</p>\"," +
           "\"nested\":{\"list\":[1,-2.5e300,{\"deep\":[[],{}]}],\"text\":\"}\"}," +
           "\"labels\":[],\"n\":-" + n + "}";
}

// Many records, so that they straddle the decryption pieces and the parse batches.
QByteArray manyMessages(int count) {
    // One box, `count` messages and one draft; at 30000 messages the text passes 6 MiB, as the
    // late-byte test asserts.
    QByteArray out = "{\"boxes\":[{\"id\":1,\"address\":\"a@x.test\"}],\"messages\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += awkwardMessage(i);
        // Pads each record with 0 to 6 spaces (i % 7), shifting record edges to varied offsets
        // against piece and batch boundaries.
        out += QByteArray(i % 7, ' ');
    }
    return out + "],\"drafts\":[{\"id\":\"d-1\",\"html\":\"<b>x</b>\"}]}";
}

// A store on a fake vault whose cache file lives in a folder of its own.
struct Device {
    // Members are built in order, store included, before the constructor body sets XDG_DATA_HOME
    // to this folder; QTemporaryDir removes the folder when the Device is destroyed.
    QTemporaryDir dataHome;
    FakePlatform fakes;
    MailStore store;

    Device() { qputenv("XDG_DATA_HOME", dataHome.path().toUtf8()); }
    // Seals `plaintext` under the store's own key into its cache file.
    void writeFile(const QByteArray& plaintext) {
        // The key is the store's own for its active profile, so loadCache can open what is written
        // here; mkpath creates the cache folder, which may not exist yet.
        const QByteArray key = await(store.cacheKey(store.activeProfile()));
        QDir().mkpath(QFileInfo(store.cacheFile()).absolutePath());
        QFile file(store.cacheFile());
        // On failure QVERIFY records it and returns from writeFile only; the calling test carries
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(sealCache(key, plaintext));
    }
};

} // namespace

class TestCacheStream : public QObject {
    Q_OBJECT
private slots:
    // The rows before the comment must read identically; the rows after it must be refused by both
    // readers.
    void readsExactlyWhatAWholeParseReads_data() {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::newRow("empty lists") << QByteArray(R"({"boxes":[],"messages":[],"drafts":[]})");
        QTest::newRow("missing lists") << QByteArray(R"({"messages":[{"id":1}]})");
        QTest::newRow("whitespace everywhere")
            << QByteArray(" \n{ \"boxes\" :\t[ { \"id\" : 1 } , {\"id\":2} ] ,\r\n"
                          "\"messages\" : [ ] , \"drafts\":[{\"id\":\"d\"}] }\n ");
        // Includes 2^53+1, 2^64-1 and the largest double, so both readers must render numbers
        // beyond exact double or signed range the same way.
        QTest::newRow("numbers") << QByteArray(
            R"({"messages":[{"id":-7,"big":9007199254740993,"huge":18446744073709551615,)"
            R"("d":1.7976931348623157e308,"e":-1E-5,"z":0,"t":true,"f":false,"n":null}]})");
        QTest::newRow("unicode and escapes")
            << QByteArray("{\"messages\":[" + awkwardMessage(3) + "]}");
        // Unrelated keys hold brackets inside strings and nested values, and "messages" appears
        // twice; whichever occurrence the whole parse keeps, the stream must keep too.
        QTest::newRow("other keys, and a list key twice")
            << QByteArray("{\"version\":3,\"x\":\"}]\",\"y\":{\"a\":[1,{\"b\":\"]\"}]},"
                          "\"messages\":[{\"id\":1}],\"messages\":[{\"id\":2}],\"z\":null}");
        QTest::newRow("escaped key") << QByteArray(R"({"\u0062oxes":[{"id":1}]})");
        QTest::newRow("straddling pieces and batches") << manyMessages(30000);
        // 9 << 20 is 9 MiB in one string ending in an escaped quote, so a single record outgrows a
        // decryption piece.
        QTest::newRow("one record larger than a piece") << QByteArray(
            "{\"drafts\":[{\"id\":1,\"html\":\"" + QByteArray(9 << 20, 'h') + "\\\"\"}]}");
        // What both must refuse.
        QTest::newRow("not JSON") << QByteArray("{\"messages\":[{\"id\":1}");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("list of lists") << QByteArray(R"({"messages":[[1]]})");
        QTest::newRow("list key holds a map") << QByteArray(R"({"boxes":{}})");
        QTest::newRow("missing comma") << QByteArray(R"({"messages":[{"id":1}{"id":2}]})");
        QTest::newRow("trailing comma") << QByteArray(R"({"messages":[{"id":1},]})");
        QTest::newRow("bad record inside") << QByteArray(R"({"messages":[{"id":1,}]})");
        QTest::newRow("text after the map") << QByteArray(R"({"messages":[]} x)");
        QTest::newRow("bad other value") << QByteArray(R"({"x":tru,"messages":[]})");
        QTest::newRow("bad UTF-8") << QByteArray("{\"messages\":[{\"s\":\"\xff\"}]}");
        // Record 29990 of 30000 loses its id value, putting the syntax error in the last records
        // after many batches have already parsed.
        QTest::newRow("damaged late") << manyMessages(30000).replace("\"id\":29990,", "\"id\":");
    }
    void readsExactlyWhatAWholeParseReads() {
        QFETCH(QByteArray, plaintext);
        const std::optional<CacheSnapshot> whole = parseWhole(plaintext);
        // Sealing and opening with the same key leaves parsing as the only thing that can make the
        // two results differ.
        const std::optional<CacheSnapshot> streamed = openCache(sealCache(kKey, plaintext), kKey);
        QCOMPARE(textOf(streamed), textOf(whole));
    }

    void firstRowsAreTheNewestAndTheRestKeepsThem() {
        Device device;
        RecordList written;
        // Ids fall from 3000 and times step back a minute each, so the written order is newest
        // first.
        for (int i = 0; i < 3000; ++i) {
            Record message;
            message.setInteger("id", 3000 - i);
            message.setText(
                "received_at",
                QDateTime::fromSecsSinceEpoch(1700000000 - i * 60, Qt::UTC).toString(Qt::ISODate));
            written.push_back(message);
        }
        device.store.messages = written;
        device.store.boxes = {*Record::parse("{\"id\":1}")};
        device.store.drafts = {*Record::parse("{\"id\":\"d-1\"}")};
        await(device.store.saveCache());

        // XDG_DATA_HOME still names device's folder here.
        MailStore reopened;
        std::vector<RecordList> seen;
        bool boxesAtFirst = false;
        // Copies messages at each notification and notes whether the single box was already loaded
        // at the first one.
        QObject::connect(&reopened, &MailStore::storeChanged, [&] {
            seen.push_back(reopened.messages);
            boxesAtFirst = boxesAtFirst || (seen.size() == 1 && reopened.boxes.size() == 1);
        });
        await(reopened.loadCache());

        QCOMPARE(seen.size(), std::size_t(1)); // the first screen; the caller notifies the rest
        QVERIFY(boxesAtFirst);
        const RecordList& first = seen.front();
        // At least 100 rows but fewer than all 3000, so loading went on after the first screen.
        QVERIFY(first.size() >= 100 && first.size() < written.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            QCOMPARE(first[i].integer("id"), written[i].integer("id"));
            // Besides equal ids, each shown row must pass sameObject against the row at the same
            // index of the final list.
            QVERIFY(first[i].sameObject(reopened.messages[i]));
        }
        QCOMPARE(reopened.messages.size(), written.size());
        QCOMPARE(toJsonText(reopened.messages), toJsonText(written));
        QCOMPARE(reopened.drafts.size(), std::size_t(1));
        QVERIFY(reopened.offline);
    }

    // Damage after the first screen, in a file whose tag is right (as a faulty writer would
    // leave it), still leaves nothing of it behind, not even the rows shown first.
    void damageAfterTheFirstRowsFailsWhole() {
        Device device;
        // A row in memory before loading; after the failure it must be the only message left.
        device.store.messages = {*Record::parse("{\"id\":99}")};
        // writeFile seals the damaged text with a correct tag, so only parsing can fail, and
        // record 2990 lies past the first screen.
        device.writeFile(manyMessages(3000).replace("\"id\":2990,", "\"id\":"));

        std::size_t shownFirst = 0;
        QObject::connect(&device.store, &MailStore::storeChanged,
                         [&] { shownFirst = std::max(shownFirst, device.store.messages.size()); });
        await(device.store.loadCache());

        // More than the one prior row was shown at some notification, so file rows reached the
        // screen before the damage was found.
        QVERIFY(shownFirst > 1);
        QCOMPARE(device.store.statusMessage, texts::cacheUnreadable);
        QCOMPARE(device.store.messages.size(), std::size_t(1));
        QCOMPARE(device.store.messages[0].integer("id"), 99);
        QVERIFY(device.store.boxes.empty() && device.store.drafts.empty());
        QVERIFY(!device.store.offline);
    }

    // A flipped byte near the end of a large file fails authentication before anything shows.
    void aByteChangedLateFailsBeforeAnyRowShows() {
        Device device;
        device.writeFile(manyMessages(30000));
        const QString path = device.store.cacheFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 6 << 20); // the byte lies beyond the first pieces decrypted
        // Flips bit 0x20 of the byte 100 bytes before the end and writes it back in place, keeping
        // the file size.
        file.seek(file.size() - 100);
        QByteArray byte = file.read(1);
        byte[0] = char(byte[0] ^ 0x20);
        file.seek(file.size() - 100);
        file.write(byte);
        file.close();

        int notified = 0;
        QObject::connect(&device.store, &MailStore::storeChanged, [&] { ++notified; });
        await(device.store.loadCache());

        // No notification at all: the whole file fails authentication before any row reaches the
        // store.
        QCOMPARE(notified, 0);
        QCOMPARE(device.store.statusMessage, texts::cacheUnreadable);
        QVERIFY(device.store.messages.empty() && device.store.boxes.empty());
    }
};

QTEST_GUILESS_MAIN(TestCacheStream)
#include "test_cache_stream.moc"
