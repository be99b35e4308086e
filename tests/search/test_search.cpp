/*
 * Tests mail search from end to end: turning typed text into a query of terms, field filters and
 * flags; normalising text (case, trimming, Greek final sigma, Arabic marks and letter forms);
 * matching records against a query; the block-wise byte substring scanner; the normalised field
 * texts kept for each record object; and the store's search, which filters the visible list.
 * Table-driven slots pair a _data function with the slot of the same name. The typing tests
 * compare each follow-up search with a search in a brand-new store built on copies, so any reuse
 * of earlier results must give identical lists.
 */
#include "client/search/haystack.h"
#include "client/search/normalize.h"
#include "client/search/search_match.h"
#include "client/search/substring.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"
#include "tests/support/fakes.h"
#include "tests/support/message_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The parsed query written as one line, so a table row can state all of it.
QString describe(const SearchQuery& q) {
    // Lists appear in a fixed order (terms, from, to, subject), then the three flags. Empty lists
    // are left out and each list is joined with "|". For example, "from:ann invoice" becomes
    // "terms[invoice] from[ann]". An empty query gives an empty string, which the parse test ties
    // to isEmpty().
    QStringList parts;
    auto add = [&](const char* name, const QStringList& list) {
        if (!list.isEmpty())
            parts << QStringLiteral("%1[%2]").arg(QLatin1String(name), list.join(u'|'));
    };
    add("terms", q.terms);
    add("from", q.from);
    add("to", q.to);
    add("subject", q.subject);
    if (q.hasAttachment)
        parts << QStringLiteral("attachment");
    if (q.unread)
        parts << QStringLiteral("unread");
    if (q.flagged)
        parts << QStringLiteral("flagged");
    return parts.join(u' ');
}

// A record holding only a body, used by the body-length rows.
Record withBody(const QString& body) {
    Record record;
    record.setText("body", body);
    return record;
}

} // namespace

namespace {

// Four inbox messages whose texts share beginnings of words.
RecordList narrowingFixture() {
    // Ids 1 and 3 share a sender. Id 4's subject starts with "inv" like "invoice". Only id 2 is
    // unread. These overlaps are what the typing tests narrow and widen across.
    return {message(R"({"id":1,"sender":"Ann Lee <ann@x.org>","subject":"Invoice 12",
                        "body":"Please pay","is_read":true})"),
            message(R"({"id":2,"sender":"Bob <bob@y.org>","subject":"Lunch",
                        "body":"no invoice, just lunch","is_read":false})"),
            message(R"({"id":3,"sender":"Ann Lee <ann@x.org>","subject":"Budget review",
                        "body":"the invoice for the budget","is_read":true})"),
            message(R"({"id":4,"sender":"Carl <carl@z.org>","subject":"Invitation",
                        "body":"you are invited","is_read":true})")};
}

// The list a brand-new store shows for this text, on copies of the messages.
QList<qint64> freshSearch(const RecordList& messages, const QString& text) {
    // Uses copy() so that any per-object search state left on the original records cannot feed
    // into the reference result.
    MailStore fresh;
    for (const Record& message : messages)
        fresh.messages.push_back(message.copy());
    search(fresh, text);
    return idsOf(visible(fresh));
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
    FakePlatform fakes;

private slots:
    // Keys are matched in any case, and cc: values join to:. Values and terms are lower-cased,
    // while a quoted phrase keeps its inner double space. has: is recognised only for attach and
    // attachments, and is: only for unread, starred and flagged; any other key:value stays a term
    // with its colon. Empty values add nothing. Quotes inside a word are dropped, so x"a b" splits
    // into xa and b. An unclosed quote is ignored.
    void parsesTheQueryLanguage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("white space") << " \t  "
                                     << "";
        QTest::newRow("key and word") << "from:ann invoice"
                                      << "terms[invoice] from[ann]";
        QTest::newRow("keys in any case") << "From:Ann TO:bob Cc:Carl SUBJECT:Hi"
                                          << "from[ann] to[bob|carl] subject[hi]";
        QTest::newRow("quoted key value") << "subject:\"Weekly Report\""
                                          << "subject[weekly report]";
        QTest::newRow("quoted phrase") << "\"quarterly  report\" draft"
                                       << "terms[quarterly  report|draft]";
        QTest::newRow("has attach") << "has:attach"
                                    << "attachment";
        QTest::newRow("has attachments") << "HAS:Attachments"
                                         << "attachment";
        QTest::newRow("has pdf is a term") << "has:pdf"
                                           << "terms[has:pdf]";
        QTest::newRow("is unread in capitals") << "is:UNREAD"
                                               << "unread";
        QTest::newRow("is starred") << "is:starred"
                                    << "flagged";
        QTest::newRow("is flagged") << "is:flagged"
                                    << "flagged";
        QTest::newRow("is read is a term") << "is:read"
                                           << "terms[is:read]";
        QTest::newRow("unknown key keeps its colon") << "foo:Bar"
                                                     << "terms[foo:bar]";
        QTest::newRow("leading colon") << ":x"
                                       << "terms[:x]";
        QTest::newRow("empty value adds nothing") << "from: to:\"\""
                                                  << "";
        QTest::newRow("lone double quote") << "\""
                                           << "";
        QTest::newRow("quotes inside a word") << "x\"a b\""
                                              << "terms[xa|b]";
        QTest::newRow("unclosed quote") << "\"weekly report"
                                        << "terms[weekly|report]";
        QTest::newRow("arabic is folded") << "from:أحمد"
                                          << "from[احمد]";
    }
    void parsesTheQueryLanguage() {
        QFETCH(QString, text);
        const SearchQuery query = SearchQuery::parse(text);
        QTEST(describe(query), "parsed");
        // An empty description must mean exactly an empty query, so no row may parse into hidden
        // state that describe() leaves out.
        QCOMPARE(query.isEmpty(), describe(query).isEmpty());
    }

    // Only the last sigma of a word becomes final: "ΟΔΟΣΣ" gives "οδοσς". Combining marks after
    // the sigma are skipped when finding the word's end. A sigma with no letter before it stays σ.
    // The byte-order mark survives trimming, Unicode spaces do not, and trimming happens again
    // after Arabic marks are removed.
    void normalises_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case and trimming") << "  Hello WORLD \n"
                                           << "hello world";
        QTest::newRow("every ASCII letter and its neighbours")
            << "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[`abcdefghijklmnopqrstuvwxyz{ 0123456789"
            << "@abcdefghijklmnopqrstuvwxyz[`abcdefghijklmnopqrstuvwxyz{ 0123456789";
        QTest::newRow("ASCII runs around other letters")
            << QString::fromUtf8("ABCDEFGÄHIJKLMNOPQRSTÖ")
            << QString::fromUtf8("abcdefgähijklmnopqrstö");
        QTest::newRow("full lower-casing")
            << QString::fromUtf8("İstanbul") << QString::fromUtf8("i\u0307stanbul");
        QTest::newRow("final sigma") << QString::fromUtf8("ΟΔΟΣ") << QString::fromUtf8("οδος");
        QTest::newRow("sigma inside a word")
            << QString::fromUtf8("ΣΟΦΙΑ ΟΔΟΣΣ") << QString::fromUtf8("σοφια οδοσς");
        QTest::newRow("final sigma before punctuation and at a word's end")
            << QString::fromUtf8("ΟΔΟΣ, ΚΑΙ ΟΔΟΣ") << QString::fromUtf8("οδος, και οδος");
        QTest::newRow("final sigma past a combining mark")
            << QString::fromUtf8("ΟΔΟ\u0301Σ\u0301") << QString::fromUtf8("οδο\u0301ς\u0301");
        QTest::newRow("sigma without a letter before is not final")
            << QString::fromUtf8("Σ ΣΑ") << QString::fromUtf8("σ σα");
        QTest::newRow("byte-order mark kept")
            << QChar(0xFEFF) + QStringLiteral("Abc") << QChar(0xFEFF) + QStringLiteral("abc");
        QTest::newRow("sharp s") << QString::fromUtf8("STRAẞE") << QString::fromUtf8("straße");
        QTest::newRow("outside the BMP")
            << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428x");
        QTest::newRow("unicode spaces trimmed")
            << QString::fromUtf8("\u00A0\u3000Ab\u2009") << "ab";
        QTest::newRow("diacritics removed")
            << QString::fromUtf8("مُحَمَّدٌ") << QString::fromUtf8("محمد");
        QTest::newRow("tatweel and dagger alef")
            << QString::fromUtf8("كـتـاب رحمٰن") << QString::fromUtf8("كتاب رحمن");
        QTest::newRow("alef forms") << QString::fromUtf8("أإآٱا") << QString::fromUtf8("ااااا");
        QTest::newRow("yeh, heh, waw") << QString::fromUtf8("ىئةؤ") << QString::fromUtf8("ييهو");
        QTest::newRow("trimmed after removal") << QString::fromUtf8(" \u064B") << "";
        QTest::newRow("emoji kept") << QString::fromUtf8("Hi 😀") << QString::fromUtf8("hi 😀");
    }
    void normalises() {
        QFETCH(QString, text);
        QTEST(normalizeSearch(text), "expected");
    }

    // The UTF-8 path must lower-case every character exactly as QString::toLower does.
    void lowerCasesEveryCharacterLikeQt() {
        // Checks every code point up to 0x2FFFF against QString::toLower followed by trimmed,
        // since normalizeSearch also trims. Lone surrogates are skipped because they are not
        // characters, and the Arabic block U+0600 to U+06FF is skipped because normalizeSearch
        // folds it beyond lower-casing. A failure names the code point in hex.
        for (char32_t c = 1; c < 0x30000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0x0600 && c <= 0x06FF))
                continue;
            const QString text = QString::fromUcs4(&c, 1);
            const QString expected = text.toLower().trimmed();
            if (normalizeSearch(text) != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        }
    }

    // A bare term searches every field, sender included, while from: looks only at the sender. to:
    // and cc: both search recipients and cc. is:unread never matches sent mail. The preview is
    // searched only when there is no body key at all, so an empty body hides it.
    void matchesMessages_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        const QByteArray ann = R"({"sender":"Ann Lee <ann@x.org>","recipients":"bob@x.org",)"
                               R"("cc":"Carl <carl@x.org>","subject":"The Weekly Report",)"
                               R"("body":"Please pay the invoice.","is_read":false,)"
                               R"("has_attachments":true})";
        QTest::newRow("empty query") << QByteArray("{}") << "" << true;
        QTest::newRow("sender and body") << ann << "from:ann invoice" << true;
        QTest::newRow("term in the sender") << ann << "lee" << true;
        QTest::newRow("sender word not in sender") << ann << "from:invoice" << false;
        QTest::newRow("all terms must occur") << ann << "invoice missing" << false;
        QTest::newRow("phrase in subject") << ann << "subject:\"weekly report\"" << true;
        QTest::newRow("phrase needs its space") << ann << "subject:\"weeklyreport\"" << false;
        QTest::newRow("to finds recipients") << ann << "to:bob" << true;
        QTest::newRow("cc finds copy recipients") << ann << "cc:carl" << true;
        QTest::newRow("cc finds recipients") << ann << "cc:bob" << true;
        QTest::newRow("to is not the sender") << ann << "to:ann" << false;
        QTest::newRow("attachment") << ann << "has:attachment" << true;
        QTest::newRow("no attachment") << QByteArray("{}") << "has:attachment" << false;
        QTest::newRow("unread inbox") << ann << "is:unread" << true;
        QTest::newRow("unread sent mail is not unread")
            << QByteArray(R"({"folder":"sent","is_read":false})") << "is:unread" << false;
        QTest::newRow("starred") << QByteArray(R"({"flagged":true})") << "is:starred" << true;
        QTest::newRow("not starred") << ann << "is:starred" << false;
        QTest::newRow("plain alef finds hamza")
            << QByteArray(R"({"subject":"رسالة من أحمد"})") << "احمد" << true;
        QTest::newRow("no diacritics finds diacritics")
            << QByteArray(R"({"body":"قال مُحَمَّدٌ"})") << "محمد" << true;
        QTest::newRow("preview when no body")
            << QByteArray(R"({"preview":"Lunch on Friday"})") << "friday" << true;
        QTest::newRow("body preferred to preview")
            << QByteArray(R"({"body":"","preview":"Lunch on Friday"})") << "friday" << false;
        QTest::newRow("colon term") << QByteArray(R"({"body":"see foo:bar"})") << "foo:bar" << true;
    }
    void matchesMessages() {
        QFETCH(QByteArray, json);
        QFETCH(QString, query);
        QTEST(matchesSearch(message(json.constData()), SearchQuery::parse(query)), "matches");
    }

    // Only the first 4000 string units of the body are searched. 3995 x's, a space and "word" end
    // exactly at 4000 and match; one more x cuts the word. Each emoji is a surrogate pair, so 3992
    // + 4 + 5 = 4001 misses. Arabic letters are one unit each, so 3995 of them still match.
    void searchesOnlyTheStartOfALongBody_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("matches");
        QTest::newRow("word ends at 4000") << QString(3995, u'x') + " word" << true;
        QTest::newRow("word cut at 4000") << QString(3996, u'x') + " word" << false;
        QTest::newRow("wide characters count as two")
            << QString(3992, u'x') + QString::fromUcs4(U"\U0001F600\U0001F600") + " word" << false;
        QTest::newRow("arabic counts per character")
            << QString(3995, QChar(0x0628)) + " word" << true;
    }
    void searchesOnlyTheStartOfALongBody() {
        QFETCH(QString, body);
        QTEST(matchesSearch(withBody(body), SearchQuery::parse("word")), "matches");
    }

    // The vector scan must agree with a plain search at every position, including matches
    // that straddle or end a 16- or 32-byte block and texts shorter than one block.
    void substringAgreesWithPlainSearch() {
        // Needle lengths 2, 3, 4 and 7 fall inside one block, the Arabic word has multi-byte
        // UTF-8, and the 41-byte needle is longer than a 32-byte block.
        const QByteArray needles[] = {"ab",      "abc",    "abcd",
                                      "invoice", "اجتماع", QByteArray(40, 'a') + 'b'};
        for (const QByteArray& needle : needles) {
            const Substring substring(needle);
            for (int size = 0; size <= 100; ++size) {
                // Plants the needle at every position of an all-'a' text of each size from 0 to
                // 100, including at the very start and flush with the end.
                for (int at = 0; at + needle.size() <= size; ++at) {
                    QByteArray text(size, 'a');
                    text.replace(at, needle.size(), needle);
                    QVERIFY2(substring.isIn(text),
                             qPrintable(needle + " at " + QByteArray::number(at)));
                }
                QByteArray text(size, 'a');
                if (size >= 1)
                    text[size - 1] = needle.back(); // last byte alone is no match
                // The expected answer comes from std::string_view::find, so both matching and
                // non-matching texts are checked. The needles contain no zero byte, so find's
                // C-string overload sees each needle whole.
                const bool expected = std::string_view(text.constData(), size_t(text.size()))
                                          .find(needle.constData()) != std::string_view::npos;
                QCOMPARE(substring.isIn(text), expected);
            }
        }
    }

    void haystackStaysWithTheRecordObject() {
        Record record = message(R"({"subject":"Old"})");
        // The computed texts are tied to the record object: a second call returns the same
        // pointer, and the stored subject is already lower-cased.
        auto first = internal::haystack(record);
        QCOMPARE(internal::haystack(record).get(), first.get());
        QCOMPARE(QString::fromUtf8(first->subject()), QStringLiteral("old"));

        record.setText("subject", "New"); // edited in place: the computed texts stay
        QVERIFY(matchesSearch(record, SearchQuery::parse("subject:old")));
        Record replaced = record.copy(); // a new object from synchronisation: computed afresh
        QVERIFY(matchesSearch(replaced, SearchQuery::parse("subject:new")));
        QVERIFY(!matchesSearch(replaced, SearchQuery::parse("subject:old")));
    }

    // Each field is normalised and trimmed on its own (" Ann " becomes "ann"). to() joins
    // recipients and cc with a space. all() joins from, to, subject and then the body, or the
    // preview when there is no body, with newlines. ofAll must give one haystack per source, in
    // order, equal to what of() gives.
    void haystackFieldsAreSeparate() {
        const Record first = message(R"({"sender":" Ann ","recipients":"Bob",)"
                                     R"("subject":"Hi","body":"Text"})");
        const Record second = message(R"({"sender":"Carl","recipients":"Dora","cc":"Eve",)"
                                      R"("subject":"Über","preview":"Kurz"})");
        const auto together =
            Haystack::ofAll({HaystackSource::of(first), HaystackSource::of(second)});
        QCOMPARE(together.size(), size_t(2));
        const struct {
            std::shared_ptr<const Haystack> haystack;
            const char *from, *to, *subject, *all;
        } cases[] = {
            {Haystack::of(first), "ann", "bob", "hi", "ann\nbob\nhi\ntext"},
            {together[0], "ann", "bob", "hi", "ann\nbob\nhi\ntext"},
            {together[1], "carl", "dora eve", "über", "carl\ndora eve\nüber\nkurz"},
        };
        for (const auto& c : cases) {
            QCOMPARE(QString::fromUtf8(c.haystack->from()), QString::fromUtf8(c.from));
            QCOMPARE(QString::fromUtf8(c.haystack->to()), QString::fromUtf8(c.to));
            QCOMPARE(QString::fromUtf8(c.haystack->subject()), QString::fromUtf8(c.subject));
            QCOMPARE(QString::fromUtf8(c.haystack->all()), QString::fromUtf8(c.all));
        }
    }

    // One search must send exactly one storeChanged. The sent message is not in the default view.
    // Equal buffer pointers show that searchQuery hands back the stored parse instead of parsing
    // again. After the view moves to Sent, clearing the search leaves that view's single message.
    void storeFiltersTheViewAndParsesEachTextOnce() {
        MailStore store;
        store.messages = {message(R"({"id":1,"subject":"Invoice 12"})"),
                          message(R"({"id":2,"subject":"Lunch"})"),
                          message(R"({"id":3,"folder":"sent","subject":"Invoice 13"})")};
        QSignalSpy notified(&store, &MailStore::storeChanged);
        search(store, QStringLiteral("invoice"));
        QCOMPARE(notified.size(), 1);
        QCOMPARE(idsOf(visible(store)), QList<qint64>{1});
        QCOMPARE(searchQuery(store).terms.constData(), searchQuery(store).terms.constData());
        chooseFolder(store, ViewKind::Sent); // the text survives a change of view
        QCOMPARE(idsOf(visible(store)), QList<qint64>{3});
        search(store, QString());
        QCOMPARE(visible(store).size(), size_t(1));
    }

    // Typing on skips messages an earlier search ruled out; whatever the order of searches,
    // the list must be the one a fresh search of the same text gives.
    void typingOnFindsWhatAFreshSearchFinds_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("typing a word") << QStringList{"i", "in", "inv", "invo", "invoice"};
        QTest::newRow("backspace") << QStringList{"invoice", "invoic", "invo", "in"};
        QTest::newRow("cleared, then another word") << QStringList{"inv", "", "lunch", "l"};
        QTest::newRow("a word becomes a field")
            << QStringList{"ann", "from:ann", "from:ann budget", "budget"};
        QTest::newRow("two words join") << QStringList{"in vo", "invo", "in vo"};
        QTest::newRow("same start, other word") << QStringList{"invit", "invoice", "invit"};
        QTest::newRow("phrase") << QStringList{"budget revie", "\"budget review\"", "review"};
    }
    // Each text is checked twice, so a second run starting from state left by the first must also
    // agree with a fresh search.
    void typingOnFindsWhatAFreshSearchFinds() {
        QFETCH(QStringList, typed);
        MailStore store;
        store.messages = narrowingFixture();
        for (const QString& text : typed) {
            search(store, text);
            QCOMPARE(idsOf(visible(store)), freshSearch(store.messages, text));
            QCOMPARE(idsOf(visible(store)), freshSearch(store.messages, text)); // again
        }
    }
    // The two stores share record objects. Message 1 is excluded by "is:unread inv" and then
    // becomes unread, so the refined "is:unread invo" must bring it back even though the text only
    // grew. The other store's searches in between must not make either store skip records.
    void typingOnStillSeesChangedFlagsAndOtherStores() {
        MailStore store, other;
        store.messages = narrowingFixture();
        other.messages = store.messages; // the same record objects
        search(store, QStringLiteral("is:unread inv"));
        QCOMPARE(idsOf(visible(store)), QList<qint64>{2});
        search(other, QStringLiteral("lunch")); // marks the shared texts for its own run
        QCOMPARE(idsOf(visible(other)), QList<qint64>{2});
        store.messages[0].setBool("is_read", false);
        search(store, QStringLiteral("is:unread invo"));
        QCOMPARE(idsOf(visible(store)), (QList<qint64>{1, 2}));
        search(other, QStringLiteral("lunch b"));
        QCOMPARE(idsOf(visible(other)), QList<qint64>{2});
    }

    // The store is showing a search across all folders that was opened from Flagged. Searching the
    // same text with extra spaces must keep the server results unfiltered. A different text must
    // notify once, return to the Flagged view, drop the live folder and filter locally, where only
    // id 1's subject contains "invoice2".
    void leavesSearchEverywhereWhenTheTextChanges() {
        MailStore store;
        store.messages = {message(R"({"id":1,"flagged":true,"subject":"invoice2"})"),
                          message(R"({"id":2,"flagged":true,"subject":"invoice"})")};
        store.folder = ViewKind::AllFolders;
        store.liveFolder = message(R"({"id":"__SEARCH__","query":"invoice","back":"Flagged"})");
        store.liveMessages = {message(R"({"id":-1,"subject":"unrelated"})")};
        store.query = QStringLiteral("invoice");

        search(store, QStringLiteral(" invoice ")); // same text once trimmed: results stay
        QCOMPARE(store.folder, View(ViewKind::AllFolders));
        QCOMPARE(idsOf(visible(store)), QList<qint64>{-1}); // not filtered again

        QSignalSpy notified(&store, &MailStore::storeChanged);
        search(store, QStringLiteral("invoice2"));
        QCOMPARE(notified.size(), 1);
        QCOMPARE(store.folder, View(ViewKind::Flagged));
        QVERIFY(!store.liveFolder);
        QCOMPARE(idsOf(visible(store)), QList<qint64>{1});
    }
};

// QTEST_GUILESS_MAIN creates only a core application, since nothing here builds widgets.
QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
