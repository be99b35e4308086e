/*
 * Checks how a QTextDocument from the compose editor becomes the two bodies a message can carry.
 * plainBody gives the text with trailing blanks trimmed. htmlBody gives HTML only when the
 * document holds character or list formatting that the message carries, and otherwise an empty
 * string. Each test builds a document with setPlainText, applies formats or lists through
 * QTextCursor, and compares the outputs with exact strings.
 */
#include "client/compose/ui/body_text.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace tarnwick;

namespace {

// Formats the first occurrence of `word` in the document.
void format(QTextDocument& document, const QString& word, const QTextCharFormat& change) {
    // find returns a null cursor when the word is absent, so the check stops here instead of
    // formatting nothing; mergeCharFormat adds the change to the word's existing format.
    QTextCursor found = document.find(word);
    QVERIFY(!found.isNull());
    found.mergeCharFormat(change);
}

} // namespace

class TestBodyText : public QObject {
    Q_OBJECT

private slots:
    void plainTextHasNoHtml() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Hello <there> & you\n\nSecond  \n \n"));
        // Trailing spaces and blank lines at the end are dropped while the inner blank line stays,
        // and <, > and & pass through unescaped in plain text.
        QCOMPARE(plainBody(document), QStringLiteral("Hello <there> & you\n\nSecond"));
        // With no formatting at all, htmlBody gives an empty string.
        QCOMPARE(htmlBody(document), QString());
    }

    // One bold word makes the whole body go out as HTML, escaped and without a style block.
    void oneBoldWord() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Fish & chips <today>\nsee you"));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        format(document, "chips", bold);
        QCOMPARE(htmlBody(document),
                 QStringLiteral("<p>Fish &amp; <b>chips</b> &lt;today&gt;</p><p>see you</p>"));
        QCOMPARE(plainBody(document), QStringLiteral("Fish & chips <today>\nsee you"));
    }

    void everyKindOfFormatting_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("html");
        QTest::newRow("italic") << 0 << "<p>a <i>word</i></p>";
        QTest::newRow("underline") << 1 << "<p>a <u>word</u></p>";
        QTest::newRow("strikethrough") << 2 << "<p>a <s>word</s></p>";
        // The link row expects target and rel attributes added and the & in the href escaped; the
        // underline set together with the anchor in case 3 yields no <u>.
        QTest::newRow("link") << 3
                              << "<p>a <a href=\"https://x.test/?a=1&amp;b=2\" target=\"_blank\" "
                                 "rel=\"noopener noreferrer\">word</a></p>";
        QTest::newRow("bold italic") << 4 << "<p>a <b><i>word</i></b></p>";
    }
    void everyKindOfFormatting() {
        QFETCH(int, kind);
        QFETCH(QString, html);
        QTextDocument document;
        document.setPlainText(QStringLiteral("a word"));
        QTextCharFormat change;
        switch (kind) {
        case 0:
            change.setFontItalic(true);
            break;
        case 1:
            change.setFontUnderline(true);
            break;
        case 2:
            change.setFontStrikeOut(true);
            break;
        case 3:
            change.setAnchor(true);
            change.setAnchorHref(QStringLiteral("https://x.test/?a=1&b=2"));
            change.setFontUnderline(true);
            break;
        case 4:
            change.setFontWeight(QFont::Bold);
            change.setFontItalic(true);
            break;
        }
        format(document, "word", change);
        QCOMPARE(htmlBody(document), html);
    }

    void lists() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Intro\none\ntwo\nthree\nEnd"));
        // Blocks 1 and 2 share one decimal list and block 3 gets its own disc list, so the HTML
        // holds one <ol> with two items followed by a separate <ul>.
        QTextList* numbered =
            QTextCursor(document.findBlockByNumber(1)).createList(QTextListFormat::ListDecimal);
        numbered->add(document.findBlockByNumber(2));
        QTextCursor bullet(document.findBlockByNumber(3));
        bullet.createList(QTextListFormat::ListDisc);
        QCOMPARE(htmlBody(document), QStringLiteral("<p>Intro</p><ol><li>one</li><li>two</li></ol>"
                                                    "<ul><li>three</li></ul><p>End</p>"));
    }

    // A colour or a font alone is not formatting the message carries.
    void colourAloneStaysPlain() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("a word"));
        QTextCharFormat change;
        change.setForeground(Qt::red);
        format(document, "word", change);
        QCOMPARE(htmlBody(document), QString());
    }
};

QTEST_MAIN(TestBodyText)
#include "test_body_text.moc"
