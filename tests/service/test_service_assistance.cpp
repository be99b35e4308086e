// Summaries and translations from the real service: the extractive summary of a long
// message, translation through the installed Apertium pairs in both directions, and the
// refusals that name what the service can do instead.
#include "tests/support/service_process.h"

#include <QTest>

using tarnwick::testing::Reply;
using tarnwick::testing::ServiceProcess;

namespace {

// End-to-end tests of the summary and translate endpoints against a service started with one user.
// initTestCase logs in and delivers three messages whose ids the tests share: a long English
// message, a short English one with HTML, and a Russian one, so it must run before the tests that
// read those ids. Replies are checked for content as well as status: summaries must be the
// message's own sentences as bullet lines, translations must keep the HTML markup, and refusals
// must name what the service can offer instead.
const std::string kAnn = "ann@tarnwick.test";

// Only a few sentences speak of the budget review; the greeting, small talk, sign-off and the
// signature after "-- " must all stay out of the summary.
const std::string kLongBody =
    "Hi Ann,\n\n"
    "I hope your week is going well.\n"
    "The quarterly budget review meeting moves to Thursday at ten in the large meeting room.\n"
    "Please bring the revised budget figures for the marketing team, because the finance "
    "director wants to compare them with last quarter.\n"
    "The weather has been lovely lately.\n"
    "We will also decide on the travel budget for the spring conference.\n"
    "Lunch will be provided after the meeting.\n"
    "Remember that the parking garage is closed for repairs this week, so take the train.\n"
    "The new coffee machine on the third floor finally works.\n\n"
    "Thanks,\nBob\n-- \nBob Example, Finance";

// Splits on newlines and keeps empty pieces: "a\nb" gives "a" and "b", "a\n" gives "a" and "", and
// an empty text gives one empty string, because the loop runs while start is at most the text
// size.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        // find returns npos when no newline is left, and min clamps that to the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

std::size_t characters(const std::string& text) {
    // Counts code points rather than bytes, so the three-byte bullet "•" counts as one character
    // against the length limit.
    return static_cast<std::size_t>(QString::fromStdString(text).toUcs4().size());
}

// False for anything that is not a JSON string, so a missing or null field never matches.
bool contains(const nlohmann::json& value, const std::string& part) {
    return value.is_string() && value.get<std::string>().find(part) != std::string::npos;
}

} // namespace

class ServiceAssistance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void summaryKeepsTheMessagesBestSentences();
    void summaryOfHtmlOnlyMail();
    void translationIntoSpanishAndBack();
    void summaryInTheLanguageOfATranslation();
    void refusals_data();
    void refusals();

private:
    // The html field is always sent, as an empty string when no HTML part is given.
    std::int64_t deliver(const std::string& subject, const std::string& body,
                         const std::string& html = {});
    std::string path(std::int64_t id, const std::string& what) const {
        return "/api/native/messages/" + std::to_string(id) + "/" + what + "/";
    }

    ServiceProcess service_;
    std::string token_;
    // Ids of the messages delivered in initTestCase; zero until then.
    std::int64_t longMessage_ = 0;
    std::int64_t englishMessage_ = 0;
    std::int64_t russianMessage_ = 0;
};

void ServiceAssistance::initTestCase() {
    QVERIFY(service_.start(
        {"--user", QString::fromStdString(kAnn + ":ann-password-1"), "--test-controls"}));
    token_ = service_.login(kAnn, "ann-password-1");
    QVERIFY(!token_.empty());
    longMessage_ = deliver("Quarterly budget review", kLongBody);
    englishMessage_ = deliver("Invoice", "I will send the invoice tomorrow.",
                              "<p>I will send the <b>invoice</b> tomorrow.</p>");
    russianMessage_ = deliver("Поставка", "Поставщик обещает доставку к пятнадцатому числу.");
    // A zero id would mean a delivery failed, which every later test would then trip over.
    QVERIFY(longMessage_ > 0 && englishMessage_ > 0 && russianMessage_ > 0);
}

std::int64_t ServiceAssistance::deliver(const std::string& subject, const std::string& body,
                                        const std::string& html) {
    return service_.deliver({{"to", kAnn},
                             {"sender", "Bob <bob@example.com>"},
                             {"subject", subject},
                             {"body", body},
                             {"html", html}});
}

void ServiceAssistance::summaryKeepsTheMessagesBestSentences() {
    // The app sends no body when no translation is shown.
    const Reply reply = service_.postRaw(path(longMessage_, "summary"), "", token_);
    QCOMPARE(reply.status, 200);
    const std::string summary = reply.json["summary"];
    // Checks the summary against a 700-character limit, counted in code points.
    QVERIFY(characters(summary) <= 700);
    std::vector<std::string> kept;
    for (const std::string& line : lines(summary)) {
        // Every summary line must start with a bullet and a space, which are then stripped to
        // compare the sentence with the body.
        QVERIFY2(line.rfind("• ", 0) == 0, line.c_str());
        kept.push_back(line.substr(std::string("• ").size()));
    }
    QCOMPARE(kept.size(), std::size_t(3));
    // The message's own sentences, word for word and in the message's order.
    std::size_t previous = 0;
    for (const std::string& sentence : kept) {
        const std::size_t at = kLongBody.find(sentence);
        QVERIFY2(at != std::string::npos && at >= previous, sentence.c_str());
        previous = at + sentence.size();
    }
    QCOMPARE(QString::fromStdString(kept.front()),
             "The quarterly budget review meeting moves to Thursday at ten in the large "
             "meeting room.");
    QVERIFY(summary.find("weather") == std::string::npos);
    QVERIFY(summary.find("Hi Ann") == std::string::npos);
    QVERIFY(summary.find("Finance") == std::string::npos); // the signature is not the message

    // The same request with a body naming no language is the same summary.
    QCOMPARE(service_.post(path(longMessage_, "summary"), {{"language", ""}}, token_).json,
             reply.json);
}

void ServiceAssistance::summaryOfHtmlOnlyMail() {
    const std::int64_t id =
        deliver("Newsletter", "",
                "<html><head><style>p{color:red}</style></head><body><h1>Garden news</h1>"
                "<p>Our spring garden market opens on Saturday with seedlings and garden "
                "tools.</p><p>Bring your own bags to the garden market, please.</p></body>"
                "</html>");
    const Reply reply = service_.postRaw(path(id, "summary"), "", token_);
    QCOMPARE(reply.status, 200);
    // The paragraph's text comes out with a bullet, while tags and style rules stay out.
    QVERIFY(contains(reply.json["summary"], "• Our spring garden market opens on Saturday"));
    QVERIFY(!contains(reply.json["summary"], "<"));
    QVERIFY(!contains(reply.json["summary"], "color"));
}

void ServiceAssistance::translationIntoSpanishAndBack() {
    const Reply spanish =
        service_.post(path(englishMessage_, "translate"), {{"language", "Spanish"}}, token_);
    QCOMPARE(spanish.status, 200);
    QCOMPARE(spanish.json["language"], "Spanish");
    QCOMPARE(spanish.json["from"], "English");
    // The subject is translated along with the body.
    QCOMPARE(spanish.json["subject"], "Factura");
    QCOMPARE(spanish.json["text"], "Enviaré la factura mañana.");
    // translation repeats text.
    QCOMPARE(spanish.json["translation"], spanish.json["text"]);
    // The markup survives: the word stays bold, the paragraph stays a paragraph.
    QVERIFY(contains(spanish.json["html"], "<b>factura</b>"));
    QVERIFY(contains(spanish.json["html"], "<p>"));
    QVERIFY(contains(spanish.json["html"], "mañana.</p>"));
    // The reply also carries a summary of the translated text.
    QCOMPARE(spanish.json["summary"], "• Enviaré la factura mañana.");

    // Delivers the Spanish text as a new plain message, with no HTML part, to translate it back.
    const std::int64_t back = deliver("Factura", spanish.json["text"]);
    // The code "en" is accepted and answered with the name "English".
    const Reply english = service_.post(path(back, "translate"), {{"language", "en"}}, token_);
    QCOMPARE(english.status, 200);
    QCOMPARE(english.json["language"], "English");
    QCOMPARE(english.json["from"], "Spanish");
    QCOMPARE(english.json["text"], "I will send the bill tomorrow.");
    // With no HTML part, html comes back as an empty string.
    QCOMPARE(english.json["html"], "");

    // Mail already in the language comes back as it is, without a round trip.
    const Reply same = service_.post(path(back, "translate"), {{"language", "Spanish"}}, token_);
    QCOMPARE(same.status, 200);
    QCOMPARE(same.json["text"], spanish.json["text"]);
}

void ServiceAssistance::summaryInTheLanguageOfATranslation() {
    // Asking for a language makes the summary come back translated.
    const Reply reply =
        service_.post(path(longMessage_, "summary"), {{"language", "Spanish"}}, token_);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json["language"], "Spanish");
    const auto kept = lines(reply.json["summary"]);
    QCOMPARE(kept.size(), std::size_t(3));
    QVERIFY(contains(reply.json["summary"], "presupuesto")); // budget
    QVERIFY(!contains(reply.json["summary"], "budget"));
}

void ServiceAssistance::refusals_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // "english", "russian" or a missing one
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("named"); // texts the error sentence must contain
    // Rows with 422 name the languages that are possible, rows with 400 say the language field is
    // missing or not text, and the missing-message row only expects 404.
    QTest::newRow("no pair into German")
        << "translate" << QByteArray(R"({"language":"German"})") << "english" << 422
        << QStringList{"German", "Catalan, English, Esperanto, French, Portuguese and Spanish"};
    QTest::newRow("English has no pair into Portuguese")
        << "translate" << QByteArray(R"({"language":"Portuguese"})") << "english" << 422
        << QStringList{"Spanish, the only language", "into Portuguese"};
    QTest::newRow("a language no pair translates from")
        << "translate" << QByteArray(R"({"language":"Spanish"})") << "russian" << 422
        << QStringList{"English, French or Portuguese, the languages", "into Spanish"};
    QTest::newRow("unknown language") << "translate" << QByteArray(R"({"language":"Klingon"})")
                                      << "english" << 422 << QStringList{"Klingon", "Spanish"};
    QTest::newRow("summary into German") << "summary" << QByteArray(R"({"language":"German"})")
                                         << "english" << 422 << QStringList{"German"};
    QTest::newRow("no language") << "translate" << QByteArray("{}") << "english" << 400
                                 << QStringList{"language"};
    QTest::newRow("language not text") << "translate" << QByteArray(R"({"language":7})")
                                       << "english" << 400 << QStringList{"language"};
    QTest::newRow("missing message") << "translate" << QByteArray(R"({"language":"Spanish"})")
                                     << "missing" << 404 << QStringList{};
}

void ServiceAssistance::refusals() {
    QFETCH(QString, what);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QStringList, named);
    // Chooses the message named by the row; any other value uses the id 999999, which the
    // missing-message row expects to answer 404.
    const Reply reply = service_.postRaw(path(message == "english"   ? englishMessage_
                                              : message == "russian" ? russianMessage_
                                                                     : 999999,
                                              what.toStdString()),
                                         body.toStdString(), token_);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.json["error"].is_string());
    // Each named text must appear in the error, whose JSON dump is printed if it does not.
    for (const QString& part : named) {
        QVERIFY2(contains(reply.json["error"], part.toStdString()),
                 reply.json["error"].dump().c_str());
    }
}

QTEST_GUILESS_MAIN(ServiceAssistance)
#include "test_service_assistance.moc"
