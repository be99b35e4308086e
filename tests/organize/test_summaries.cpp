// Summaries and translations asked of the service and kept on the message, and the reader's
// summary bar and translation pane drawn from them.
#include "client/organize/preferences.h"
#include "client/organize/summaries.h"
#include "client/reader/ui/summary_bar.h"
#include "client/reader/ui/translation_pane.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

// Both paths name message 7, the one message the Fixture stores, so the fake server's canned
// replies match calls for that message alone.
const std::string summaryPath = "/api/native/messages/7/summary/";
const std::string translatePath = "/api/native/messages/7/translate/";

// A store holding message 7, whose body has `length` characters.
struct Fixture : StoreFixture {
    // Tests read their results from this record after calls that act through the store by message
    // id.
    Record message;
    // The default length of 900 is above the 700-character line drawn by the worthSummarizing
    // rows, so the bar treats the message as long unless a test passes a shorter length.
    explicit Fixture(qsizetype length = 900) {
        QJsonObject json = messageJson(7);
        json.insert("body", QString(length, u'a'));
        message = Record::fromJson(json);
        store.messages.push_back(message);
    }
    // Sets the fields of a shown Greek translation, including a translated summary, so a later
    // summarize call is made in that language.
    void showGreekTranslation() {
        message.setText("translation", "Γεια");
        message.setText("translation_html", "");
        message.setText("translation_language", "Greek");
        message.setText("translated_summary", "• Γεια");
        message.setBool("show_translation", true);
    }
};

// Canned translation answer; its subject, text, summary and language end up on the message as
// translation_subject, translation_text, translated_summary and translation_language.
const char* translationReply = R"({"language":"Spanish","from":"English","subject":"Hola",
  "text":"Hola a todos","translation":"Hola a todos","html":"","summary":"• Hola"})";

} // namespace

class TestSummaries : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the rule: a body over 700 characters or any HTML part is worth a summary,
    // exactly 700 is not, and a message in the sent folder or marked live is refused even when it
    // is long or has HTML.
    void worthSummarizing_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("worth");
        const QString long700 = QString(700, u'x');
        QTest::newRow("700 characters") << QStringLiteral(R"({"body":"%1"})").arg(long700) << false;
        QTest::newRow("701 characters") << QStringLiteral(R"({"body":"%1x"})").arg(long700) << true;
        QTest::newRow("short with HTML") << R"({"body":"hi","has_html":true})" << true;
        QTest::newRow("sent") << QStringLiteral(R"({"folder":"sent","body":"%1x"})").arg(long700)
                              << false;
        QTest::newRow("server folder")
            << QStringLiteral(R"({"live":true,"has_html":true,"body":"%1x"})").arg(long700)
            << false;
    }
    void worthSummarizing() {
        QFETCH(QString, message);
        QFETCH(bool, worth);
        QCOMPARE(tarnwick::worthSummarizing(*Record::parse(message.toUtf8())), worth);
    }

    void summaryIsKeptOnTheMessage() {
        Fixture f;
        f.server.reply("POST", summaryPath,
                       {200, R"({"summary":"• One\n• Two"})", "application/json", 100ms});
        // Records the summarizing flag at each store change, showing that it is set while the
        // request is out and cleared once the answer arrives.
        QList<bool> running;
        QObject::connect(&f.store, &MailStore::storeChanged,
                         [&] { running << f.message.isTrue("summarizing"); });
        await(Organizing::summarize(f.store, 7));
        QCOMPARE(running, (QList<bool>{true, false}));
        QCOMPARE(f.message.text("summary"), QStringLiteral("• One\n• Two"));
        // A summary of the original sends an empty body; only a shown translation adds a language,
        // as the next test checks.
        QCOMPARE(f.server.requestsTo(summaryPath).at(0).body, std::string());
    }

    void summaryOfAShownTranslationIsAskedInItsLanguage() {
        Fixture f;
        f.showGreekTranslation();
        f.server.reply("POST", summaryPath,
                       {200, R"({"summary":"• Περίληψη","language":"Greek"})"});
        await(Organizing::summarize(f.store, 7));
        QCOMPARE(f.server.requestsTo(summaryPath).at(0).body,
                 std::string(R"({"language":"Greek"})"));
        // The result goes into translated_summary and summary stays absent, so a summary in
        // another language never takes the place of the original's.
        QCOMPARE(f.message.text("translated_summary"), QStringLiteral("• Περίληψη"));
        QVERIFY(!f.message.contains("summary"));
    }

    // Each row picks summary or translation, a status and whether the reply is dropped: a reply
    // carrying an error sentence shows that sentence, and a dropped one shows the fixed retry text
    // for its kind.
    void failuresAreKeptOnTheMessage_data() {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("text");
        QTest::newRow("summary: service's sentence")
            << true << 422 << false << "This message has no sentences to summarise.";
        QTest::newRow("summary: no answer")
            << true << 200 << true << "Could not summarise this message. Try again.";
        // For a translation the service's error sentence is also shown word for word, whatever it
        // says.
        QTest::newRow("translation: service's sentence")
            << false << 400 << false << "This message has no sentences to summarise.";
        QTest::newRow("translation: no answer")
            << false << 200 << true << "Could not translate this message. Try again.";
    }
    void failuresAreKeptOnTheMessage() {
        QFETCH(bool, summary);
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(QString, text);
        Fixture f;
        CannedReply answer{status, R"({"error":"This message has no sentences to summarise."})"};
        answer.drop = drop;
        f.server.reply("POST", summary ? summaryPath : translatePath, answer);
        if (summary)
            await(Organizing::summarize(f.store, 7));
        else
            await(Organizing::translate(f.store, 7, "Spanish"));
        QCOMPARE(f.message.text(summary ? "summary_error" : "translation_error"), text);
        // After a failure the in-progress flags are removed entirely, not just set to false.
        QVERIFY(!f.message.contains("summarizing") && !f.message.contains("translating"));
    }

    // showOriginal only hides the translation; translating again into the same language reuses the
    // stored fields and turns show_translation back on without a second request, as the request
    // count of one shows.
    void translatingTwiceIntoOneLanguageAsksOnce() {
        Fixture f;
        f.server.reply("POST", translatePath, {200, translationReply});
        await(Organizing::translate(f.store, 7, "Spanish"));
        QCOMPARE(f.message.text("translation_subject"), QStringLiteral("Hola"));
        QCOMPARE(f.message.text("translation_text"), QStringLiteral("Hola a todos"));
        QCOMPARE(f.message.text("translated_summary"), QStringLiteral("• Hola"));
        QCOMPARE(f.message.text("translation_language"), QStringLiteral("Spanish"));
        QVERIFY(f.message.isTrue("show_translation"));
        Organizing::showOriginal(f.store, 7);
        QVERIFY(f.message.isFalse("show_translation"));
        await(Organizing::translate(f.store, 7, "Spanish"));
        QVERIFY(f.message.isTrue("show_translation"));
        QCOMPARE(f.server.requestsTo(translatePath).size(), std::size_t(1));
        QCOMPARE(f.server.requestsTo(translatePath).at(0).body,
                 std::string(R"({"language":"Spanish"})"));
    }

    // The folded state is kept on the store and written to the device vault as "1" or "0".
    void foldingIsKeptOnTheDevice() {
        Fixture f;
        await(Organizing::foldSummaries(f.store, true));
        QVERIFY(f.store.summaryFolded);
        QCOMPARE(f.fakes.vault->values.value("summary_folded"), QStringLiteral("1"));
        await(Organizing::foldSummaries(f.store, false));
        QCOMPARE(f.fakes.vault->values.value("summary_folded"), QStringLiteral("0"));
    }

    // The rows set the headline order: an error text comes first, then a folded summary shown as
    // one line, then Summary, then an offer for long messages, and otherwise Translation alone.
    void theBarsHeadline_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("offersSummarize");
        QTest::newRow("short: translation only") << 700 << "{}" << false << "Translation" << false;
        QTest::newRow("long: offers a summary") << 701 << "{}" << false << "Long message?" << true;
        QTest::newRow("summary shown")
            << 900 << R"({"summary":"• One\n• Two"})" << false << "Summary" << false;
        // When folded, the bullets are stripped, each point is trimmed and the points are joined,
        // so "• One\n•  Two " becomes "One · Two".
        QTest::newRow("summary folded")
            << 900 << R"({"summary":"• One\n•  Two "})" << true << "One · Two" << false;
        QTest::newRow("error first") << 900 << R"({"summary":"• One","translation_error":"Busy."})"
                                     << true << "Busy." << false;
    }
    void theBarsHeadline() {
        QFETCH(int, length);
        QFETCH(QString, keys);
        QFETCH(bool, folded);
        QFETCH(QString, headline);
        QFETCH(bool, offersSummarize);
        Fixture f(length);
        const Record extra = *Record::parse(keys.toUtf8());
        // Copies each key from the row's JSON onto the message before the bar is built, so the bar
        // sees them when it is constructed.
        for (const QString& key : extra.keys())
            f.message.set(key, extra.value(key));
        f.store.summaryFolded = folded;
        // No parent and never shown: headline and summarizeButton are read directly from the
        // widget.
        Summary bar(f.store, f.message, nullptr);
        QCOMPARE(bar.headline(), headline);
        QCOMPARE(bar.summarizeButton() != nullptr, offersSummarize);
    }

    // At a width of 700 or more the button names the default language; at 699 it says only
    // Translate.
    void theTranslateButtonNamesTheDefaultInWideWindows_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::newRow("699") << 699 << "Translate";
        QTest::newRow("700") << 700 << "Translate to Spanish";
    }
    void theTranslateButtonNamesTheDefaultInWideWindows() {
        QFETCH(int, width);
        QFETCH(QString, label);
        Fixture f;
        f.store.preferences.setText("translate_to", "Spanish");
        f.store.preferences.set("translate_languages", QJsonArray{"Greek", "Spanish", "French"});
        QWidget window;
        window.resize(width, 400);
        // Parented to the window, which owns and deletes it; the label is polled with QTRY_COMPARE
        // because it depends on the width once the window is shown.
        auto* bar = new Summary(f.store, f.message, &window);
        window.show();
        QTRY_COMPARE(bar->translateButton()->text(), label);
        // The menu puts the default language first, then the other chosen languages in their
        // stored order.
        QCOMPARE(bar->menuLanguages(), (QStringList{"Spanish", "Greek", "French"}));
    }

    void aChosenMenuLanguageIsTranslated() {
        Fixture f;
        // The 50 ms delay keeps the request open long enough to see the translating flag before
        // the reply.
        f.server.reply("POST", translatePath, {200, translationReply, "application/json", 50ms});
        Summary bar(f.store, f.message, nullptr);
        bar.chooseMenuEntry(QStringLiteral("Spanish"));
        QVERIFY(f.message.contains("translating"));
        QTRY_VERIFY(f.message.isTrue("show_translation"));
        QVERIFY(!Summary::otherLanguage.isEmpty() && Summary::otherLanguage.at(0) == QChar(0));
    }

    // With no default language set, clicking Translate opens a chooser; picking a language saves
    // it with a single preferences PATCH and then translates.
    void theFirstTranslationChoosesTheDefault() {
        Fixture f;
        f.server.reply("PATCH", "/api/native/preferences/",
                       {200, R"({"preferences":{"translate_to":"Spanish",
                                "translate_languages":["Spanish"]}})"});
        f.server.reply("POST", translatePath, {200, translationReply});
        QWidget window;
        window.resize(900, 400);
        auto* bar = new Summary(f.store, f.message, &window);
        window.show();
        bar->translateButton()->click();
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<QDialog*>()) != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Translate messages to"));
        QAbstractButton* spanish = nullptr;
        // Rows are matched by accessible name, which is how the test tells the language buttons
        // apart.
        for (QAbstractButton* row : dialog->findChildren<QAbstractButton*>()) {
            if (row->accessibleName() == QStringLiteral("Spanish"))
                spanish = row;
        }
        QVERIFY(spanish);
        QTest::mouseClick(spanish, Qt::LeftButton);
        QTRY_VERIFY(f.message.isTrue("show_translation"));
        const auto saved = f.server.requestsTo("/api/native/preferences/");
        QCOMPARE(saved.size(), std::size_t(1));
        // The saved body is compared as a string, so it depends on translate_languages coming
        // before translate_to.
        QCOMPARE(saved[0].body,
                 std::string(R"({"translate_languages":["Spanish"],"translate_to":"Spanish"})"));
        QCOMPARE(Organizing::translateTo(f.store), QStringLiteral("Spanish"));
    }

    // Plain translated text becomes a page only for a right-to-left language, wrapped in a
    // dir="rtl" div; a left-to-right language gives no page, and translated HTML is used as it is
    // given.
    void translationPageKeepsTheDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("page");
        QTest::newRow("Hebrew text becomes a right-to-left page") << "Hebrew"
                                                                  << ""
                                                                  << "<div dir=\"rtl\">";
        QTest::newRow("French text stays text") << "French"
                                                << ""
                                                << "";
        QTest::newRow("translated HTML as given") << "Arabic"
                                                  << "<p>x</p>"
                                                  << "<p>x</p>";
    }
    void translationPageKeepsTheDirection() {
        QFETCH(QString, language);
        QFETCH(QString, html);
        QFETCH(QString, page);
        Record message;
        message.setText("translation", "שלום");
        message.setText("translation_html", html);
        message.setText("translation_language", language);
        std::optional<QString> made = Translation::bodyHtml(message);
        // An empty expected page means bodyHtml must return no value at all.
        QCOMPARE(made.has_value(), !page.isEmpty());
        if (made)
            QVERIFY2(made->startsWith(page), qPrintable(*made));
    }
};

QTEST_MAIN(TestSummaries)
#include "test_summaries.moc"
