// Where the signature goes in a body, and the compose window swapping it with the From
// mailbox.
#include "client/compose/signatures.h"
#include "client/compose/ui/compose_window.h"
#include "client/store/mail_store.h"
#include "tests/support/fakes.h"
#include "tests/support/store_fixture.h"

#include <QComboBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The "-- " line, with its trailing space, that the expected bodies put before each signature.
const QString rule = QStringLiteral("-- \n");

struct ComposeFixture {
    FakePlatform fakes;
    MailStore store;
    ComposeFixture() {
        store.persistCache = false;
        // Box 1's signature has a leading space and trailing newline that are trimmed; box 2's is
        // empty; box 3's has two lines.
        store.boxes = {recordOf(R"({"id": 1, "address": "me@home.org", "signature": " Ann\n"})"),
                       recordOf(R"({"id": 2, "address": "me@work.com", "signature": ""})"),
                       recordOf(R"({"id": 3, "address": "me@club.org",
                                    "signature": "Ann Lee\nChess club"})")};
    }
    // A window that is never shown, so nothing waits for a person.
    std::unique_ptr<Compose> open(std::optional<Record> draft, std::optional<Record> preset) {
        return std::make_unique<Compose>(store, std::move(draft), std::move(preset), nullptr);
    }
};

QString bodyOf(Compose& compose) {
    // Both helpers find the compose widgets by their object names "body" and "from".
    return compose.findChild<QTextEdit*>(QStringLiteral("body"))->toPlainText();
}

void chooseFrom(Compose& compose, const QString& id) {
    auto* from = compose.findChild<QComboBox*>(QStringLiteral("from"));
    // Selects the From entry whose item data is the mailbox id as text.
    from->setCurrentIndex(from->findData(id));
}

} // namespace

class TestSignatures : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("expected");
        // A whitespace-only signature leaves the body unchanged.
        QTest::newRow("blank signature adds nothing") << "Hello"
                                                      << " \n \n"
                                                      << "Hello";
        // The signature is trimmed: "  Ann\n" becomes "Ann" after two empty lines and the rule.
        QTest::newRow("empty body") << ""
                                    << "  Ann\n"
                                    << "\n\n" + rule + "Ann";
        // The block goes above the quote, reusing the body's two leading newlines.
        QTest::newRow("above a quote") << "\n\n____\nFrom: x"
                                       << "Ann"
                                       << "\n\n" + rule + "Ann\n\n____\nFrom: x";
        // Text on the first line is pushed below the block after a newline.
        QTest::newRow("a body on the first line starts on its own line")
            << "Hello"
            << "Ann"
            << "\n\n" + rule + "Ann\nHello";
    }
    void placement() {
        QFETCH(QString, body);
        QFETCH(QString, signature);
        QFETCH(QString, expected);
        QCOMPARE(withSignature(body, signature), expected);
    }

    void signatureOfMailbox() {
        ComposeFixture f;
        // Lookup is by mailbox id text; an empty signature and an unknown id both give an empty
        // string.
        QCOMPARE(Signatures::signatureFor(f.store, "3"), QStringLiteral("Ann Lee\nChess club"));
        QCOMPARE(Signatures::signatureFor(f.store, "2"), QString());
        QCOMPARE(Signatures::signatureFor(f.store, "9"), QString());
        QCOMPARE(signatureBlock(" \n"), QString());
    }

    // A new message starts with two empty lines and the block, the cursor at the start;
    // switching From swaps the block, removes it for a mailbox without one and puts it back.
    void newMessageFollowsFrom() {
        ComposeFixture f;
        Record preset;
        preset.setText("mailbox_id", "1");
        auto compose = f.open(std::nullopt, preset);
        // The cursor at 0 means typing starts above the block.
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann");
        QCOMPARE(compose->findChild<QTextEdit*>(QStringLiteral("body"))->textCursor().position(),
                 0);
        chooseFrom(*compose, "3");
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann Lee\nChess club");
        chooseFrom(*compose, "2");
        // Box 2 has no signature, so the block is removed and only the two empty lines stay.
        QCOMPARE(bodyOf(*compose), QStringLiteral("\n\n"));
        chooseFrom(*compose, "1");
        // Unlike the first block, the put-back block ends with a newline.
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann\n");
    }

    void replyKeepsQuoteUnderBlock() {
        ComposeFixture f;
        Record preset;
        // mailbox_id is an integer here but text in the test before; the window accepts both.
        preset.setInteger("mailbox_id", 2);
        preset.setText("body", "\n\n____\nquoted");
        auto compose = f.open(std::nullopt, preset);
        // Box 2 has no signature, so the reply body starts as the preset left it.
        QCOMPARE(bodyOf(*compose), QStringLiteral("\n\n____\nquoted"));
        chooseFrom(*compose, "3");
        // The block goes between the leading lines and the quote, ending in a newline.
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann Lee\nChess club\n____\nquoted");
        chooseFrom(*compose, "1");
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann\n____\nquoted");
    }

    void editedBlockStays() {
        ComposeFixture f;
        Record preset;
        preset.setInteger("mailbox_id", 3);
        auto compose = f.open(std::nullopt, preset);
        QTextEdit* body = compose->findChild<QTextEdit*>(QStringLiteral("body"));
        QTextCursor cursor(body->document());
        // Typing inside the block makes it differ from box 3's signature.
        cursor.setPosition(int(bodyOf(*compose).indexOf("Lee") + 3));
        cursor.insertText(QStringLiteral(" (captain)"));
        chooseFrom(*compose, "1");
        // The edited block is no longer replaced when From changes, so the body stays as typed.
        QCOMPARE(bodyOf(*compose), "\n\n" + rule + "Ann Lee (captain)\nChess club");
    }

    void continuedDraftNeverGainsOne() {
        ComposeFixture f;
        // A continued draft keeps its saved body as it is, whatever From is chosen.
        Record draft = recordOf(R"({"id": "local-1", "mailbox_id": 2, "body": "Half done"})");
        auto compose = f.open(draft, std::nullopt);
        QCOMPARE(bodyOf(*compose), QStringLiteral("Half done"));
        chooseFrom(*compose, "3");
        QCOMPARE(bodyOf(*compose), QStringLiteral("Half done"));
    }
};

QTEST_MAIN(TestSignatures)
#include "test_signatures.moc"
