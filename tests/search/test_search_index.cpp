#include "bench/search/mail_generator.h"
#include "client/base/message_time.h"
#include "client/search/haystack.h"
#include "client/search/normalize.h"
#include "client/search/search_indexer.h"
#include "client/search/search_match.h"
#include "client/search/trigram_index.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "tests/support/fakes.h"
#include "tests/support/message_fixtures.h"

#include <QThreadPool>
#include <QtTest>

#include <random>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A body longer than the searched start, whose copy for the worker is cut: "tailword" lies
// inside the first 4000 characters, "afterword" beyond them.
QByteArray longBody() {
    QByteArray body(3990, 'x');
    body += " tailword ";
    body += QByteArray(500, 'y');
    body += " afterword ";
    body += QByteArray(9000, 'z');
    return body;
}

RecordList fixture() {
    RecordList messages{
        message(R"({"id":1,"sender":"Ann Lee <ann@x.org>","recipients":"bob@y.org",
                    "subject":"Invoice 12","body":"Please pay the invoice","is_read":true})"),
        message(R"({"id":2,"sender":"Bob <bob@y.org>","recipients":"ann@x.org","cc":"carl@z.org",
                    "subject":"Lunch","body":"no invoice, just lunch","is_read":false,
                    "has_attachments":true})"),
        message(R"({"id":3,"sender":"Carl <carl@z.org>","recipients":"ann@x.org",
                    "subject":"Weekly report","body":"budget review attached; ends in zq",
                    "flagged":true,"is_read":true})"),
        message(R"({"id":4,"sender":"منى <mona@x.org>","recipients":"ann@x.org",
                    "subject":"الاجتماع الأسبوعي","body":"شُكْرًا جَزِيلًا عَلَى الرِّسَالَةِ","is_read":true})"),
        message(R"({"id":5,"sender":"ΣΟΦΙΑ <sofia@gr.example>","recipients":"ann@x.org",
                    "subject":"ΟΔΟΣ","preview":"Only a preview here","is_read":true})"),
        message(R"({"id":6,"sender":"Dan <dan@x.org>","recipients":"me@x.org",
                    "subject":"a","body":"q","is_read":false})")};
    Record longMessage = message(R"({"id":7,"sender":"Eve <eve@x.org>","subject":"Long",
                                     "is_read":true})");
    longMessage.setText("body", QString::fromUtf8(longBody()));
    messages.push_back(longMessage);
    return messages;
}

// The messages of the list that the query finds: through the index when one is given (every
// message must then be held by it), else by the plain scan.
QList<qint64> found(const RecordList& messages, const QString& text,
                    std::shared_ptr<const SearchIndex> index = {}) {
    const bool indexed = index != nullptr;
    const SearchMatcher matcher(SearchQuery::parse(text), nowMs(), {}, std::move(index));
    RecordList shown;
    for (const Record& m : messages)
        if (matcher.matches(m))
            shown.push_back(m);
    if (indexed && matcher.unindexed() != 0)
        qFatal("the index did not hold every message of the list");
    return idsOf(shown);
}

// The store's index once it holds the store's list (lists of any length get one here).
std::shared_ptr<const SearchIndex> indexed(MailStore& store) {
    SearchIndexer& indexer = store.viewCaches().searchIndexer;
    indexer.setMinimumMessages(1);
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto index = indexer.indexFor(store.messages);
        if (index && !indexer.building())
            return index;
        if (!QTest::qWaitFor([&] { return !indexer.building(); }))
            break;
    }
    qFatal("the index was not built");
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT
    FakePlatform fakes;

private slots:
    void findsWhatTheScanFinds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids");
        using Ids = QList<qint64>;
        QTest::newRow("word") << "invoice" << Ids{1, 2};
        QTest::newRow("part of a word, any case") << "NVOI" << Ids{1, 2};
        QTest::newRow("two words") << "invoice lunch" << Ids{2};
        QTest::newRow("quoted phrase") << "\"budget review\"" << Ids{3};
        QTest::newRow("phrase not as written") << "\"review budget\"" << Ids{};
        QTest::newRow("across fields") << "ann pay" << Ids{1};
        QTest::newRow("from:") << "from:ann" << Ids{1};
        QTest::newRow("to: reads cc") << "to:carl" << Ids{2};
        QTest::newRow("cc:") << "cc:ann" << Ids{2, 3, 4, 5};
        QTest::newRow("subject: phrase") << "subject:\"weekly report\"" << Ids{3};
        QTest::newRow("subject: not the body") << "subject:invoice" << Ids{1};
        QTest::newRow("switch and word") << "has:attachment invoice" << Ids{2};
        QTest::newRow("unread and word") << "is:unread invoice" << Ids{2};
        QTest::newRow("flagged alone") << "is:starred" << Ids{3};
        QTest::newRow("unknown key is a word") << "is:read" << Ids{};
        QTest::newRow("Arabic with hamza") << "الأسبوعي" << Ids{4};
        QTest::newRow("Arabic plain alef") << "الاسبوعي" << Ids{4};
        QTest::newRow("Arabic without diacritics") << "شكرا جزيلا" << Ids{4};
        QTest::newRow("Arabic teh marbuta folded") << "الرساله" << Ids{4};
        QTest::newRow("Greek final sigma") << QStringLiteral(u"\u03BF\u03B4\u03BF\u03C2") << Ids{5};
        QTest::newRow("preview when no body") << "preview" << Ids{5};
        QTest::newRow("one letter") << "q" << Ids{3, 6};
        QTest::newRow("one letter, a field") << "subject:a" << Ids{6};
        QTest::newRow("two letters at the end of a text") << "zq" << Ids{3};
        QTest::newRow("two letters") << "ca" << Ids{2, 3};
        QTest::newRow("two Arabic bytes") << "م" << Ids{4};
        QTest::newRow("start of a long body") << "tailword" << Ids{7};
        QTest::newRow("past the searched start") << "afterword" << Ids{};
        QTest::newRow("nowhere") << "zebra" << Ids{};
    }
    void findsWhatTheScanFinds() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        MailStore store;
        store.messages = fixture();
        const auto index = indexed(store);
        QVERIFY(index);
        QCOMPARE(found(store.messages, text, index), ids);
        QCOMPARE(found(store.messages, text), ids);
    }

    // Typing on searches only among what the search before found; any order of searches must
    // still give what a scan of the same text gives.
    void typingOnFindsWhatTheScanFinds_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("typing a word") << QStringList{"i", "in", "inv", "invo", "invoice"};
        QTest::newRow("backspace") << QStringList{"invoice", "invoic", "in", "i"};
        QTest::newRow("cleared, then another word") << QStringList{"inv", "", "lunch", "l"};
        QTest::newRow("a word becomes a field")
            << QStringList{"ann", "from:ann", "from:ann pay", "pay"};
        QTest::newRow("phrase") << QStringList{"budget revie", "\"budget review\"", "review"};
    }
    void typingOnFindsWhatTheScanFinds() {
        QFETCH(QStringList, typed);
        MailStore store;
        store.messages = fixture();
        QVERIFY(indexed(store));
        for (const QString& text : typed) {
            search(store, text);
            QCOMPARE(idsOf(visible(store)), found(store.messages, text));
            QCOMPARE(idsOf(visible(store)), found(store.messages, text)); // the same search again
        }
    }

    // The list changes under the index: messages arrive, leave, are replaced or change flags.
    // Each search must still give what a scan gives, and a list that moved on gets a new index.
    void staysRightAsTheListChanges() {
        MailStore store;
        store.messages = fixture();
        QVERIFY(indexed(store));
        auto shows = [&](const QString& text) {
            search(store, text);
            return idsOf(visible(store));
        };
        QCOMPARE(shows("invoice"), (QList<qint64>{1, 2}));

        store.messages.insert(store.messages.begin(),
                              message(R"({"id":8,"subject":"Another invoice"})"));
        QCOMPARE(shows("invoice"), (QList<qint64>{8, 1, 2}));

        store.messages.erase(store.messages.begin() + 1); // id 1 leaves
        QCOMPARE(shows("invoice"), (QList<qint64>{8, 2}));

        store.messages[1] = message(R"({"id":2,"subject":"Dinner","is_read":false})");
        QCOMPARE(shows("invoice"), QList<qint64>{8});
        QCOMPARE(shows("dinner"), QList<qint64>{2});

        store.messages[2].setBool("is_read", false); // id 3, in place
        QCOMPARE(shows("is:unread report"), QList<qint64>{3});

        // A full synchronisation replaces every record: the old index is let go, the scan
        // serves meanwhile, and the new index holds the new records.
        RecordList synced;
        for (const Record& m : store.messages)
            synced.push_back(m.copy());
        store.messages = synced;
        QCOMPARE(shows("report"), QList<qint64>{3});
        QVERIFY(!store.viewCaches().searchIndexer.indexFor(store.messages));
        const auto renewed = indexed(store);
        QCOMPARE(found(store.messages, "report", renewed), QList<qint64>{3});
        QCOMPARE(found(store.messages, "invoice", renewed), QList<qint64>{8});
    }

    // The worker's results arrive after their store is gone, and are dropped.
    void aStoreMayGoWhileItsIndexIsBuilt() {
        auto store = std::make_unique<MailStore>();
        store->messages = fixture();
        store->viewCaches().searchIndexer.setMinimumMessages(1);
        visible(*store);
        QVERIFY(store->viewCaches().searchIndexer.building());
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // A piece is kept as a bitmap or as a list of gaps of one to three bytes; in every form its
    // candidates are exactly the documents that hold it.
    void piecesKeepTheirDocumentsInEveryForm() {
        constexpr quint32 kDocuments = 40000;
        // Gaps of 0, 127, 128, 16383 and 16384 documents between the rare word's holders.
        const QList<quint32> rare{0, 128, 257, 16641, 33026, 39999};
        const std::vector<std::pair<QByteArray, std::function<bool(quint32)>>> words{
            {"qzx", [&](quint32 n) { return rare.contains(n); }},
            {"vwk", [](quint32 n) { return n % 20 == 7; }}, // a list of one-byte gaps
            {"jpb", [](quint32 n) { return n % 3 == 0; }}}; // a bitmap
        std::vector<std::shared_ptr<const Haystack>> documents;
        for (quint32 n = 0; n < kDocuments; ++n) {
            QByteArray body = "filler";
            for (const auto& [word, holds] : words)
                if (holds(n))
                    body += ' ' + word;
            documents.push_back(Haystack::of(HaystackSource{{}, {}, {}, {}, body}));
        }
        const TrigramIndex index(std::move(documents));
        for (const auto& [word, holds] : words)
            for (const QByteArray& needle : {word, word.first(2)}) {
                QList<quint32> found, expected;
                index.candidates(needle).forEach([&](quint32 n) { found.push_back(n); });
                for (quint32 n = 0; n < kDocuments; ++n)
                    if (holds(n))
                        expected.push_back(n);
                QCOMPARE(found, expected);
            }
    }

    // Generated mail and queries cut from its own texts, in every form the parser knows.
    void agreesWithTheScanOnGeneratedMail() {
        MailStore store;
        store.messages = bench::generateMessages(1500, 11);
        const auto index = indexed(store);
        QVERIFY(index);
        std::mt19937 random(5);
        auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const QStringList keys{
            "", "", "", "from:", "to:", "subject:", "is:unread ", "has:attachment "};
        for (int i = 0; i < 400; ++i) {
            const Record& source = store.messages[size_t(below(int(store.messages.size())))];
            const QString text = QString::fromUtf8(internal::haystack(source)->all());
            const qsizetype length = 1 + below(9);
            QString piece =
                text.mid(below(int(std::max<qsizetype>(1, text.size() - length))), length)
                    .simplified();
            if (below(4) == 0)
                piece = piece.toUpper();
            QString query = keys[below(int(keys.size()))];
            query += piece.contains(u' ') ? u'"' + piece + u'"' : piece;
            if (below(3) == 0)
                query += u' ' + text.mid(below(int(text.size())), 1 + below(4)).simplified();
            QCOMPARE(found(store.messages, query, index), found(store.messages, query));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "test_search_index.moc"
