// The service's building blocks that need no running server: time texts, Base64, address
// parsing, password hashes, signed links, options, demo files and the demo generator.
#include "app/options.h"
#include "auth/password_hash.h"
#include "db/database.h"
#include "demo/demo_files.h"
#include "demo/demo_generator.h"
#include "http/json_text.h"
#include "mail/accounts.h"
#include "mail/attachment_links.h"
#include "util/crypto_util.h"
#include "util/text_util.h"
#include "util/time_util.h"

#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace tarnwick::service;

// Checks the service's helper functions directly, with no server: JSON text output, ISO time
// parsing and printing, strict Base64, address extraction, previews, scrypt password hashes,
// signed download links, command-line options, generated PDF, PNG and CSV files, and the demo
// account generator. Most slots are data-driven, pairing an input with an expected value or an
// accept-or-refuse flag. The demo test fills fresh databases in a temporary folder through
// fillAndSummarise. That function reads the tables back into a DemoSummary of counts and a subject
// fingerprint, so one seed can be checked for content and compared with another run.
class ServiceUnits : public QObject {
    Q_OBJECT

private slots:
    void isoTimes_data();
    void isoTimes();
    void base64Strict_data();
    void base64Strict();
    void addresses_data();
    void addresses();
    void previewKeepsUtf8Whole();
    void jsonTextPrintsWhatJsonValuesPrint_data();
    void jsonTextPrintsWhatJsonValuesPrint();
    void passwordHashes();
    void signedLinks();
    void options_data();
    void options();
    void demoFilesAreWellFormed();
    void demoAccountIsRealisticAndRepeatable();
};

// Rows cover escapes, control bytes, an embedded NUL and well-formed UTF-8, then malformed UTF-8:
// lone continuation bytes, cut, overlong and surrogate sequences, and code points past U+10FFFF.
void ServiceUnits::jsonTextPrintsWhatJsonValuesPrint_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray("Quarterly update");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("quotes and backslashes") << QByteArray("a \"b\" \\ c\\");
    QTest::newRow("control characters") << QByteArray("\b\f\n\r\t\x01\x1f\x7f end");
    // The explicit length 3 keeps the NUL; without it the text would stop at a.
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3);
    QTest::newRow("UTF-8 of every length") << QByteArray("é € 😀 مرحبا");
    QTest::newRow("lone continuation byte") << QByteArray("a\x80"
                                                          "b");
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82");
    QTest::newRow("cut sequence inside") << QByteArray("a\xe2\x82"
                                                       "b");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf \xe0\x80\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80 \xff");
}

// Pages of messages are written as text directly; a client must read the same values.
void ServiceUnits::jsonTextPrintsWhatJsonValuesPrint() {
    QFETCH(QByteArray, text);
    // The size is taken from the QByteArray, so embedded NULs survive into the std::string.
    const std::string value(text.constData(), static_cast<std::size_t>(text.size()));
    JsonText out;
    out.beginObject();
    out.key("list");
    out.beginArray();
    // The same value is written as an array element and, below, as an object key, so both escape
    // paths are checked.
    out.string(value);
    // A negative integer beyond the exact range of a double, which must be printed digit for
    // digit.
    out.integer(-9007199254740993);
    out.boolean(true);
    out.null();
    out.beginObject();
    out.endObject();
    out.endArray();
    out.key("map");
    out.beginObject();
    out.key(value);
    out.boolean(false);
    out.endObject();
    out.endObject();
    const nlohmann::json expected = {
        {"list", {value, -9007199254740993, true, nullptr, nlohmann::json::object()}},
        {"map", {{value, false}}}};
    // The reference is nlohmann's compact dump without ASCII escaping, which replaces invalid
    // UTF-8 instead of throwing. JsonText must give the same bytes, including for the malformed
    // rows.
    QCOMPARE(QByteArray::fromStdString(out.take()),
             QByteArray::fromStdString(
                 expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

void ServiceUnits::isoTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: must be refused
    QTest::newRow("utc") << "2024-02-29T13:45:10Z" << qint64(1709214310000);
    QTest::newRow("fraction") << "2024-02-29T13:45:10.250Z" << qint64(1709214310250);
    // 15:45 at +02:00 is 13:45 UTC, so it gives the same instant as the utc row.
    QTest::newRow("offset") << "2024-02-29T15:45:10+02:00" << qint64(1709214310000);
    QTest::newRow("epoch") << "1970-01-01T00:00:00Z" << qint64(0);
    QTest::newRow("no zone") << "2024-02-29T13:45:10" << qint64(-1);
    QTest::newRow("bad month") << "2024-13-01T00:00:00Z" << qint64(-1);
    QTest::newRow("trailing") << "2024-02-29T13:45:10Zx" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void ServiceUnits::isoTimes() {
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const auto parsed = parseIso(text.toStdString());
    if (ms < 0) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(*parsed, ms);
    // Printing with milliseconds and parsing back must return the same value.
    QCOMPARE(parseIso(isoMillis(ms)), std::optional<std::int64_t>(ms));
    // The seconds form drops the fraction, so 1709214310250 comes back as 1709214310000.
    QCOMPARE(parseIso(isoSeconds(ms)), std::optional<std::int64_t>(ms / 1000 * 1000));
}

void ServiceUnits::base64Strict_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two pads") << "YQ==" << true << QByteArray("a");
    QTest::newRow("one pad") << "YWI=" << true << QByteArray("ab");
    QTest::newRow("none") << "YWJj" << true << QByteArray("abc");
    // Empty text is valid and decodes to no bytes.
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("bad length") << "YWJ" << false << QByteArray();
    QTest::newRow("bad char") << "YW*j" << false << QByteArray();
    QTest::newRow("pad inside") << "Y=Jj" << false << QByteArray();
    // An embedded line break is refused, not skipped.
    QTest::newRow("line break") << "YWJj\nYWJj" << false << QByteArray();
}

void ServiceUnits::base64Strict() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto decoded = base64Decode(text.toStdString());
    QCOMPARE(bool(decoded), valid);
    if (valid) {
        QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
        // Re-encoding the decoded bytes must reproduce the input text exactly.
        QCOMPARE(QString::fromStdString(base64Encode(*decoded)), text);
    }
}

void ServiceUnits::addresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Addresses come back lower-cased, each once, in order of first appearance. A comma inside a
    // quoted name does not split, a semicolon also separates, and a domain without a dot yields
    // nothing.
    QTest::newRow("quoted name with comma") << R"("Doe, Jane" <Jane@Example.com>, bob@x.org)"
                                            << QStringList{"jane@example.com", "bob@x.org"};
    QTest::newRow("plain") << "a@b.co" << QStringList{"a@b.co"};
    QTest::newRow("repeated") << "a@b.co; A@B.CO" << QStringList{"a@b.co"};
    QTest::newRow("no domain dot") << "root@localhost" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void ServiceUnits::addresses() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QStringList actual;
    for (const auto& address : extractAddresses(text.toStdString())) {
        actual << QString::fromStdString(address);
    }
    QCOMPARE(actual, found);
}

void ServiceUnits::previewKeepsUtf8Whole() {
    const std::string arabic = "مرحبا بالعالم مرحبا بالعالم مرحبا بالعالم";
    for (std::size_t limit = 1; limit < 40; ++limit) {
        const std::string preview = makePreview(arabic, limit);
        // For each limit from 1 to 39, the preview must survive a UTF-8 decode and re-encode
        // unchanged. This shows no cut falls inside an Arabic letter, each of which takes two
        // bytes.
        QVERIFY(QString::fromUtf8(preview.data(), qsizetype(preview.size())).toUtf8() ==
                QByteArray::fromStdString(preview));
    }
    // Runs of spaces, tabs and newlines collapse to one space, and the ends are trimmed.
    QCOMPARE(makePreview("  Hello\n\n  world\t! "), std::string("Hello world !"));
}

void ServiceUnits::passwordHashes() {
    const std::string stored = hashPassword("correct horse");
    // The stored hash starts with scrypt$ and does not contain the password.
    QVERIFY(stored.rfind("scrypt$", 0) == 0);
    QVERIFY(stored.find("correct horse") == std::string::npos);
    QVERIFY(verifyPassword("correct horse", stored));
    // Changing the case of one letter fails.
    QVERIFY(!verifyPassword("correct horsE", stored));
    QVERIFY(hashPassword("correct horse") != stored); // a fresh salt each time
    // A scrypt string with empty fields and a string without the scheme both fail instead of
    // matching.
    QVERIFY(!verifyPassword("x", "scrypt$1$8$1$$"));
    QVERIFY(!verifyPassword("x", "plain-text"));
}

void ServiceUnits::signedLinks() {
    // Each AttachmentLinks gets a random 32-byte key; a link signed under one key fails under
    // another, as the last check shows.
    const AttachmentLinks links(randomBytes(32));
    const std::int64_t issued = 1'700'000'000'000;
    const std::string path = links.path(42, issued, "report 1.pdf");
    // /download/ROW/EXPIRES/SIGNATURE/NAME
    QVERIFY(path.rfind("/download/42/", 0) == 0);
    // The space in the file name is percent-encoded.
    QVERIFY(path.ends_with("/report%201.pdf"));
    const std::int64_t expires = issued + AttachmentLinks::kLifetimeMs;
    // Splitting /download/42/EXPIRES/SIGNATURE/NAME on / gives an empty first part, so the
    // signature is part 4.
    const auto parts = QString::fromStdString(path).split('/');
    const std::string signature = parts[4].toStdString();
    // verify takes the row, the expiry, the signature and the current time.
    QVERIFY(links.verify(42, expires, signature, issued + 1));
    // Expiry is exclusive: a check at exactly expires already fails.
    QVERIFY(!links.verify(42, expires, signature, expires));       // expired
    QVERIFY(!links.verify(43, expires, signature, issued));        // another attachment
    // The signature covers the expiry, so a later one does not verify.
    QVERIFY(!links.verify(42, expires + 1000, signature, issued)); // stretched expiry
    QVERIFY(!AttachmentLinks(randomBytes(32)).verify(42, expires, signature, issued));
}

void ServiceUnits::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("defaults") << QStringList{} << true;
    // Sets every option at once, uses the --port=0 form, and passes a --user whose password itself
    // holds a colon.
    QTest::newRow("all") << QStringList{"--host",
                                        "127.0.0.1",
                                        "--port=0",
                                        "--db",
                                        "x.db",
                                        "--demo-email",
                                        "a@b.co",
                                        "--demo-password",
                                        "pw",
                                        "--demo-messages",
                                        "100000",
                                        "--demo-seed",
                                        "7",
                                        "--deliver-every",
                                        "30",
                                        "--test-controls",
                                        "--user",
                                        "c@d.co:p:w",
                                        "--wait-seconds",
                                        "2"}
                         << true;
    QTest::newRow("public origin and waiting polls")
        << QStringList{"--public-origin", "https://[::1]:8443/", "--max-waiting-polls", "4096"}
        << true;
    QTest::newRow("public origin with a path")
        << QStringList{"--public-origin", "https://mail.example.org/tarnwick"} << false;
    QTest::newRow("public origin without scheme")
        << QStringList{"--public-origin", "mail.example.org"} << false;
    QTest::newRow("public origin with a user")
        << QStringList{"--public-origin", "http://me@mail.example.org"} << false;
    // Zero waiting polls is refused, while 4096 in the row above is accepted.
    QTest::newRow("no waiting polls") << QStringList{"--max-waiting-polls", "0"} << false;
    QTest::newRow("demo email alone") << QStringList{"--demo-email", "a@b.co"} << false;
    // 200001 demo messages is refused while 100000 in the all row is accepted, so the cap lies
    // between them.
    QTest::newRow("too many messages")
        << QStringList{"--demo-email", "a@b.co",          "--demo-password",
                       "pw",           "--demo-messages", "200001"}
        << false;
    QTest::newRow("deliver without demo") << QStringList{"--deliver-every", "5"} << false;
    // 70000 is above the largest TCP port, 65535.
    QTest::newRow("bad port") << QStringList{"--port", "70000"} << false;
    QTest::newRow("user without password") << QStringList{"--user", "c@d.co"} << false;
    QTest::newRow("unknown") << QStringList{"--verbose"} << false;
    QTest::newRow("missing value") << QStringList{"--db"} << false;
}

void ServiceUnits::options() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    std::vector<std::string> list;
    for (const QString& argument : arguments) {
        list.push_back(argument.toStdString());
    }
    const ParsedOptions parsed = parseOptions(list);
    QCOMPARE(parsed.error.empty(), accepted);
    if (accepted && arguments.contains("--user")) {
        QCOMPARE(parsed.options.users.at(0).password, std::string("p:w"));
        QCOMPARE(parsed.options.waitHold, std::chrono::milliseconds(2000));
    }
    if (accepted && arguments.contains("--public-origin")) {
        // The accepted origin is stored without its trailing slash; the bracketed IPv6 host and
        // the port stay.
        QCOMPARE(parsed.options.publicOrigin, std::string("https://[::1]:8443"));
    }
}

void ServiceUnits::demoFilesAreWellFormed() {
    const std::string pdf = demo::makePdf({"Invoice (copy)", "Total 12"});
    QVERIFY(pdf.rfind("%PDF-1.4", 0) == 0);
    // The number after the last startxref is a byte offset that must land on the xref keyword.
    const auto startxref = pdf.rfind("startxref\n");
    const auto offset = std::stoul(pdf.substr(startxref + 10));
    QCOMPARE(pdf.substr(offset, 4), std::string("xref"));
    // Parentheses inside PDF text strings are escaped with backslashes.
    QVERIFY(pdf.find("(Invoice \\(copy\\)) Tj") != std::string::npos);

    const std::string png = demo::makePng(4, 3, 255, 0, 0);
    // IHDR's type sits at byte 12, after the 8-byte signature and the chunk's 4-byte length.
    // IEND's type lies 8 bytes before the end, ahead of its 4-byte CRC.
    QCOMPARE(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.substr(12, 4), std::string("IHDR"));
    QCOMPARE(png.substr(png.size() - 8, 4), std::string("IEND"));

    // Fields with commas or quotes are quoted with inner quotes doubled, an empty last field
    // leaves a trailing comma, and rows end with CRLF.
    QCOMPARE(demo::makeCsv({{"a", "b,c"}, {"say \"hi\"", ""}}),
             std::string("a,\"b,c\"\r\n\"say \"\"hi\"\"\",\r\n"));
}

namespace {

// Counts and flags read back from one generated demo database. fingerprint joins every subject in
// id order, so equal fingerprints mean the same subjects in the same order.
struct DemoSummary {
    std::set<std::string> providers, kinds, types;
    int mailboxes = 0, readOnly = 0, broken = 0, messages = 0, html = 0, arabic = 0;
    int quotedSenders = 0, plainSenders = 0, drafts = 0, scheduled = 0, threads = 0;
    int boxesWithJunkAndTrash = 0;
    bool timesInRange = true, idsFollowArrival = true;
    std::string fingerprint;
};

// Creates one user in its own committed transaction and fills 600 demo messages for it with the
// given seed at a fixed now. It then reads the tables back in a second transaction into a
// DemoSummary. The fixed now keeps runs with the same seed comparable.
DemoSummary fillAndSummarise(const QString& path, std::uint64_t seed) {
    Database db(path.toStdString());
    std::int64_t userId = 0;
    {
        Transaction tx(db);
        userId = createUser(tx, "alex@tarnwick.test", "x", "");
        tx.commit();
    }
    const std::int64_t now = 1'800'000'000'000;
    demo::fillDemoAccount(db, userId, {600, seed}, now);
    DemoSummary s;
    Transaction tx(db);
    auto boxes = tx.query("SELECT provider, can_modify, last_error FROM mailboxes");
    while (boxes.step()) {
        ++s.mailboxes;
        s.providers.insert(boxes.text(0));
        // can_modify false counts as read-only, and a non-empty last_error as broken.
        s.readOnly += !boxes.boolean(1);
        s.broken += !boxes.text(2).empty();
    }
    auto rows = tx.query("SELECT m.kind, m.sender, m.html, m.body, m.received_at, m.subject "
                         "FROM messages m ORDER BY m.id");
    std::int64_t previous = 0;
    while (rows.step()) {
        ++s.messages;
        s.kinds.insert(rows.text(0));
        const std::string sender = rows.text(1);
        // Senders starting with a quote count as quoted names; those without < count as bare
        // addresses.
        s.quotedSenders += sender.rfind("\"", 0) == 0;
        s.plainSenders += sender.find('<') == std::string::npos;
        s.html += !rows.text(2).empty();
        s.arabic += rows.text(3).find("\xD9\x85") != std::string::npos; // the letter meem
        const std::int64_t at = rows.integer(4);
        // The earliest allowed time is 19 * 31 days before now: 589 days, or 50'889'600'000 ms,
        // before 1'800'000'000'000.
        s.timesInRange = s.timesInRange && at <= now && at > now - 19LL * 31 * 24 * 3600 * 1000;
        // Rows come in id order, so received_at must never fall: a higher id arrived no earlier.
        s.idsFollowArrival = s.idsFollowArrival && at >= previous;
        previous = at;
        s.fingerprint += rows.text(5) + "|";
    }
    auto files = tx.query("SELECT DISTINCT type FROM attachments");
    while (files.step()) {
        s.types.insert(files.text(0));
    }
    auto drafts = tx.query("SELECT COUNT(*), COUNT(send_at) FROM drafts");
    drafts.step();
    s.drafts = int(drafts.integer(0));
    // COUNT(send_at) counts only drafts that have a send time.
    s.scheduled = int(drafts.integer(1));
    // Counts thread values shared by more than one message.
    auto threads = tx.query("SELECT COUNT(*) FROM (SELECT thread FROM messages "
                            "GROUP BY thread HAVING COUNT(*) > 1)");
    threads.step();
    s.threads = int(threads.integer(0));
    // Counts mailboxes holding at least one junk and at least one trash message.
    auto filed =
        tx.query("SELECT COUNT(*) FROM mailboxes b WHERE "
                 "EXISTS (SELECT 1 FROM messages WHERE mailbox_id = b.id AND kind = 'junk') "
                 "AND EXISTS (SELECT 1 FROM messages WHERE mailbox_id = b.id AND "
                 "kind = 'trash')");
    filed.step();
    s.boxesWithJunkAndTrash = int(filed.integer(0));
    return s;
}

} // namespace

void ServiceUnits::demoAccountIsRealisticAndRepeatable() {
    QTemporaryDir folder;
    // Each run uses its own database file in the temporary folder, so runs share no rows.
    const DemoSummary a = fillAndSummarise(folder.filePath("a.db"), 5);
    QCOMPARE(a.mailboxes, 6);
    QCOMPARE(a.providers, (std::set<std::string>{"google", "imap", "microsoft", "tarnwick"}));
    QCOMPARE(a.readOnly, 1);
    QCOMPARE(a.broken, 1);
    QCOMPARE(a.messages, 600);
    QCOMPARE(a.boxesWithJunkAndTrash, a.mailboxes); // the combined Junk and Trash show all
    QVERIFY(a.timesInRange);
    QVERIFY(a.idsFollowArrival);
    QCOMPARE(a.kinds,
             (std::set<std::string>{"archive", "custom", "inbox", "junk", "sent", "trash"}));
    QVERIFY(a.html > 0);
    QVERIFY(a.arabic > 0);
    QVERIFY(a.quotedSenders > 0);
    QVERIFY(a.plainSenders > 0);
    QVERIFY(a.threads > 10);
    QVERIFY(a.types.count("application/pdf") && a.types.count("image/png") &&
            a.types.count("text/csv"));
    QCOMPARE(a.drafts, 5);
    QCOMPARE(a.scheduled, 1);

    const DemoSummary same = fillAndSummarise(folder.filePath("b.db"), 5);
    // The same seed must give the same subjects in the same order, and seed 6 a different
    // sequence.
    QCOMPARE(same.fingerprint, a.fingerprint);
    const DemoSummary other = fillAndSummarise(folder.filePath("c.db"), 6);
    QVERIFY(other.fingerprint != a.fingerprint);
}

QTEST_GUILESS_MAIN(ServiceUnits)
#include "test_service_units.moc"
