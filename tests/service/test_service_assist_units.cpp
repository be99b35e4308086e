// The pieces behind summaries and translations that need no running service: sentences and
// the extractive summary, the text of HTML mail, the reading of installed translation modes,
// and the child process runner with its deadline.
#include "assist/child_process.h"
#include "assist/html_text.h"
#include "assist/summary.h"
#include "assist/translation_modes.h"
#include "assist/translator.h"
#include "assist/words.h"

#include <QTest>

#include <signal.h>

#include <fstream>
#include <thread>

using namespace tarnwick::service;

namespace {

// Unit tests, run in-process without a service, for the text helpers behind summaries and
// translations and for the child process runner. Sentence splitting is checked against a table of
// inputs; the summariser for which sentences it keeps and for its size limits; HTML-to-text and
// UTF-8 repair for their output; mode parsing for which installed names become language pairs; and
// runChild for passing input, exit codes, stderr, start failure and the deadline. The helpers in
// the anonymous namespace turn vectors into QStringList so QCOMPARE can print them, and read /proc
// to see whether a process has ended.
QStringList toList(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) {
        list << QString::fromStdString(item);
    }
    return list;
}

// True when the process is gone or only waits to be reaped.
bool processEnded(const std::string& pid) {
    // If the stat file cannot be read, the pid no longer exists, which counts as ended.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The command name sits in parentheses and may itself contain ')', so the last ')' is used;
    // the state letter follows it after one space, and 'Z' marks a process that has exited but not
    // yet been reaped.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

class ServiceAssistUnits : public QObject {
    Q_OBJECT

private slots:
    // A child that exits without reading its stdin would make the runner's write raise SIGPIPE,
    // which would otherwise end the whole test process.
    void initTestCase() { signal(SIGPIPE, SIG_IGN); } // as the service does
    void sentences_data();
    void sentences();
    void summaryPicksCoveringSentencesInOrder();
    void summaryStaysWithinItsLength();
    void htmlText();
    void invalidUtf8IsReplaced();
    void modesFromInstalledNames();
    void childGetsLargeInputOnStdin();
    void childGroupIsKilledAtTheDeadline();
    void childOutcomes();
};

// Each row pairs a text with the exact sentences expected, in order; quoted lines, signatures and
// reply history must produce nothing.
void ServiceAssistUnits::sentences_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("full stops, questions, exclamations")
        << "One thing here. Another one? Yes!"
        << QStringList{"One thing here.", "Another one?", "Yes!"};
    QTest::newRow("abbreviations and initials")
        << "Mr. Smith met J. Doe at 3.5 p.m. today. Then they left."
        << QStringList{"Mr. Smith met J. Doe at 3.5 p.m. today.", "Then they left."};
    QTest::newRow("lower case after a full stop")
        << "It costs approx. five euros. Fine."
        << QStringList{"It costs approx. five euros.", "Fine."};
    QTest::newRow("wrapped lines are joined, greetings stand alone")
        << "Hi Ann,\nthe report that we discussed last week is now finished and\nready for you "
           "to read.\n\nBest,\nBob"
        << QStringList{"Hi Ann,",
                       "the report that we discussed last week is now finished and ready for you "
                       "to read.",
                       "Best,", "Bob"};
    QTest::newRow("quotes, signature and history are not the message's own")
        << "Sounds good to me.\n> Shall we meet on Monday?\n-- \nBob\nFinance"
        << QStringList{"Sounds good to me."};
    QTest::newRow("reply history")
        << "Yes, Monday works.\n\nOn Mon, 3 Mar 2025, Ann wrote:\nShall we meet?"
        << QStringList{"Yes, Monday works."};
    QTest::newRow("list items")
        << "Agenda for the day:\n- budget figures for the next quarter\n- hiring plans"
        << QStringList{"Agenda for the day:", "- budget figures for the next quarter",
                       "- hiring plans"};
    QTest::newRow("closing quotes stay with their sentence")
        << "She said \"we are done.\" Then silence."
        << QStringList{"She said \"we are done.\"", "Then silence."};
    QTest::newRow("Japanese full stops need no blank")
        << "会議は木曜日です。資料を持ってきてください。"
        << QStringList{"会議は木曜日です。", "資料を持ってきてください。"};
    // Whitespace and blank lines alone give no sentences at all.
    QTest::newRow("empty") << "  \n\n " << QStringList{};
}

void ServiceAssistUnits::sentences() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(toList(splitSentences(text.toStdString())), expected);
}

void ServiceAssistUnits::summaryPicksCoveringSentencesInOrder() {
    const std::string text =
        "Hi team,\n\n"
        "I hope everyone had a restful weekend.\n"
        "The server migration starts on Friday night and the old servers go offline at "
        "midnight.\n"
        "The weather forecast says it will rain.\n"
        "During the migration the mail servers and the file servers cannot be reached.\n"
        "Please save your files to the new servers before Friday.\n"
        "The canteen serves pizza on Wednesday.\n\n"
        "Thanks,\nMaria";
    // Only the three sentences that share words with the subject are expected, in message order;
    // greeting, weather, canteen and sign-off are left out.
    const auto summary = summarize("Server migration on Friday", text);
    QCOMPARE(toList(summary),
             (QStringList{"The server migration starts on Friday night and the old servers go "
                          "offline at midnight.",
                          "During the migration the mail servers and the file servers cannot "
                          "be reached.",
                          "Please save your files to the new servers before Friday."}));
    // bulletList prefixes each sentence with "• " and joins them with newlines, leaving no newline
    // at the end.
    QCOMPARE(bulletList({"One.", "Two."}), std::string("• One.\n• Two."));
    // Only function words: the first sentence stands for the message.
    QCOMPARE(toList(summarize("", "Yes, we will. And you?")), QStringList{"Yes, we will."});
    QVERIFY(summarize("Subject", "").empty());
}

void ServiceAssistUnits::summaryStaysWithinItsLength() {
    std::string text;
    // Twelve long sentences that all match the subject give more than a summary may hold, so the
    // limits must cut them down.
    for (int i = 0; i < 12; ++i) {
        text += "Sentence number " + std::to_string(i) +
                " talks about budgets, invoices, contracts, deadlines and the long meeting "
                "about all of them with everyone from finance and legal, at great length. ";
    }
    const auto summary = summarize("Budgets", text);
    QVERIFY(!summary.empty());
    QVERIFY(summary.size() <= kSummarySentences);
    // The character limit applies to the finished bullet text, bullets and newlines included.
    QVERIFY(characterCount(bulletList(summary)) <= kSummaryCharacters);

    // One run-on sentence longer than a whole summary keeps its beginning.
    std::string runOn;
    // 200 repetitions make about 1800 characters with no sentence end, so the one sentence must be
    // shortened.
    for (int i = 0; i < 200; ++i) {
        runOn += "contract ";
    }
    const auto cut = summarize("", runOn);
    QCOMPARE(cut.size(), std::size_t(1));
    QVERIFY(characterCount(bulletList(cut)) <= kSummaryCharacters);
    // The shortened sentence ends with an ellipsis right after a whole word.
    QVERIFY(cut.front().ends_with("contract…"));
}

void ServiceAssistUnits::htmlText() {
    const std::string html =
        "<html><head><title>Hidden</title><style>p { color: red }</style></head><body>"
        "<p>Fish &amp; chips&#33; &#x263A;</p><SCRIPT>var x = '<p>no</p>';</SCRIPT>"
        "<div>Second<br>line</div><!-- note --></body></html>";
    // Title, style, script and comment text are dropped, entities are decoded, and both br and a
    // new div start a new line.
    QCOMPARE(toList(splitSentences(htmlToText(html))),
             (QStringList{"Fish & chips!", "☺", "Second", "line"}));
}

void ServiceAssistUnits::invalidUtf8IsReplaced() {
    // A valid two-byte character passes through unchanged, while invalid and truncated sequences
    // come back as replacement output.
    QCOMPARE(validUtf8("ok \xC3\xA9 \xFF end \xE2\x82"), std::string("ok é \xEF\xBF\xBD end "
                                                                     "\xEF\xBF\xBD\xEF\xBF\xBD"));
    QCOMPARE(validUtf8("\xED\xA0\x80"), std::string("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
}

void ServiceAssistUnits::modesFromInstalledNames() {
    // The modes Debian 12's pairs install, in directory order.
    const auto modes =
        modesFromNames({"spa-eng_US", "cat-eng", "eco-es-fr", "en-eo-bytecode", "en-eo",
                        "eng-cat_valencia", "eng-cat", "eng-spa", "eo-en-compounds", "eo-en",
                        "es-pt_BR", "fr-es", "pt-es", "spa-eng", "xx-yy", "es-pt"});
    QStringList found;
    for (const auto& mode : modes) {
        found << QString::fromStdString(mode.mode + " " + mode.from + ">" + mode.to);
    }
    QCOMPARE(found, (QStringList{"cat-eng Catalan>English", "en-eo English>Esperanto",
                                 "eng-cat English>Catalan", "eng-spa English>Spanish",
                                 "eo-en Esperanto>English", "es-pt Spanish>Portuguese",
                                 "fr-es French>Spanish", "pt-es Portuguese>Spanish",
                                 "spa-eng Spanish>English", "xx-yy xx>yy"}));
}

void ServiceAssistUnits::childGetsLargeInputOnStdin() {
    // Far beyond a pipe's buffer and the 128 KiB limit of one command-line argument.
    std::string input;
    // Grows the input until it reaches 3 MiB.
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i) {
        input += "line " + std::to_string(i) + "\n";
    }
    const auto result =
        runChild({"cat"}, input, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    QVERIFY(result.started);
    QVERIFY(!result.timedOut);
    QCOMPARE(result.exitCode, 0);
    // cat echoes its stdin, so the output must equal the input byte for byte.
    QVERIFY(result.out == input);
}

void ServiceAssistUnits::childGroupIsKilledAtTheDeadline() {
    const auto started = std::chrono::steady_clock::now();
    // The shell prints its background child's pid and waits: only killing the whole group
    // ends the grandchild.
    const auto result = runChild({"sh", "-c", "sleep 30 & echo $!; wait"}, "",
                                 started + std::chrono::milliseconds(400));
    QVERIFY(result.timedOut);
    // The deadline is 400 ms, so the runner must return long before the 30-second sleep ends.
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
    // The first output line is the pid the shell printed for its background sleep.
    const std::string grandchild = result.out.substr(0, result.out.find('\n'));
    QVERIFY(!grandchild.empty());
    // Polls for up to 3 seconds because the killed grandchild may take a moment to exit.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(grandchild), 3000);
}

void ServiceAssistUnits::childOutcomes() {
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // stderr is captured apart from stdout, and the exit code is passed through.
    const auto failed = runChild({"sh", "-c", "echo oops >&2; exit 3"}, "", later);
    QVERIFY(failed.started);
    QCOMPARE(failed.exitCode, 3);
    QCOMPARE(failed.err, std::string("oops\n"));
    // A child that never reads its input must not block the runner.
    const auto unread = runChild({"true"}, std::string(1024 * 1024, 'x'), later);
    QCOMPARE(unread.exitCode, 0);
    QVERIFY(!unread.timedOut);
    // A program that cannot be found is reported through started being false.
    QVERIFY(!runChild({"tarnwick-no-such-program"}, "", later).started);
}

QTEST_GUILESS_MAIN(ServiceAssistUnits)
#include "test_service_assist_units.moc"
