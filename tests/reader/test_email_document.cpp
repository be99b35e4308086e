// The body texts, byte for byte: escaping, links in plain text and the locked-down page.
#include "client/reader/email_document.h"

#include <QtTest>

using namespace tarnwick;

namespace {

// The light page around "<p>Hi</p>", written out whole.
const char* lightPage =
    "<!doctype html><html><head><meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https: "
    "http: data: cid:; style-src 'unsafe-inline' https:; font-src https: data:; media-src "
    "https:; form-action 'none'; frame-src 'none'; base-uri 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"color-scheme\" content=\"light\">\n"
    "<style>\n"
    "html,body{margin:0;padding:0;background:#fff}\n"
    "body{padding:20px 24px 32px;font:14px/1.5 -apple-system,BlinkMacSystemFont,\"Segoe UI\","
    "Roboto,\"Helvetica Neue\",Arial,sans-serif;color:#1c2b33;word-wrap:break-word;"
    "overflow-wrap:anywhere;-webkit-text-size-adjust:100%}\n"
    "img{max-width:100%;height:auto;background-image:none!important}\n"
    "[id=header]{background-image:none!important}\n"
    "table{max-width:100%}\n"
    "a{color:#0b6e75}\n"
    "blockquote{margin:0 0 0 .8ex;border-left:2px solid #cfd7db;padding-left:1ex;"
    "color:#5a6a73}\n"
    ".qz-plain{white-space:pre-wrap;font-size:14px;line-height:1.55}\n"
    "@media (max-width:640px){body{padding:14px 14px 28px}table,tbody,tr,td,th{max-width:100%"
    "!important}table{height:auto!important}table[width=\"560\"],table[width=\"580\"],"
    "table[width=\"600\"],table[width=\"620\"],table[width=\"640\"],table[width=\"650\"],"
    "table[width=\"660\"],table[width=\"680\"],table[width=\"700\"],table[width=\"720\"],"
    "table[width=\"750\"],table[width=\"800\"]{width:100%!important}td,th{word-break:"
    "break-word}img{height:auto!important}}\n"
    "</style></head><body><p>Hi</p></body></html>";

} // namespace

class TestEmailDocument : public QObject {
    Q_OBJECT
private slots:
    // Escaping covers <, >, & and the double quote, with & handled first so that an existing
    // entity is escaped again; single quotes are left as they are.
    void escape_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("markup") << "<a href=\"x\">"
                                << "&lt;a href=&quot;x&quot;&gt;";
        QTest::newRow("ampersand first") << "&lt;"
                                         << "&amp;lt;";
        QTest::newRow("single quote kept") << "it's"
                                           << "it's";
    }
    void escape() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(internal::escape(text), escaped);
    }

    // The rows pin what the link pattern takes: trailing full stops and closing parentheses stay
    // in the link, angle brackets, quotes and square brackets end it, a no-break space or em space
    // ends it, and only lower-case http and https schemes match.
    void links_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("full stop kept")
            << "See https://a.example/x." << QStringList{"https://a.example/x."};
        QTest::newRow("angle brackets")
            << "<http://a.example/b>" << QStringList{"http://a.example/b"};
        QTest::newRow("quotes and brackets")
            << "\"https://a.example/1\" 'https://a.example/2' [https://a.example/3]"
            << QStringList{"https://a.example/1", "https://a.example/2", "https://a.example/3"};
        // The opening parenthesis is left out but the closing one is kept, so a link wrapped in
        // parentheses ends in ')'.
        QTest::newRow("parenthesis kept")
            << "(https://a.example/p)" << QStringList{"https://a.example/p)"};
        QTest::newRow("no-break space ends a link")
            << QString::fromUtf8("https://a.example/x\u00A0and https://b.example\u2003y")
            << QStringList{"https://a.example/x", "https://b.example"};
        QTest::newRow("case-sensitive scheme")
            << "HTTPS://a.example ftp://a.example" << QStringList{};
    }
    void links() {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QStringList found;
        // globalMatch returns the matches in order without overlap, so the comparison also checks
        // the order of the links.
        for (auto it = internal::url().globalMatch(text); it.hasNext();)
            found << it.next().captured();
        QCOMPARE(found, links);
    }

    // Plain text is escaped and wrapped in a qz-plain div, whose pre-wrap style keeps the line
    // breaks; each detected link becomes an anchor whose href and text are both escaped.
    void plainText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("entity shown as typed")
            << "a &amp; <b>\nline"
            << "<div class=\"qz-plain\">a &amp;amp; &lt;b&gt;\nline</div>";
        // The & in the query appears as &amp; in both the href and the shown text, which shows
        // links are found in the raw text and escaped afterwards.
        QTest::newRow("link with query")
            << "Go to https://a.example/?x=1&y=2 now"
            << "<div class=\"qz-plain\">Go to <a href=\"https://a.example/?x=1&amp;y=2\">"
               "https://a.example/?x=1&amp;y=2</a> now</div>";
        QTest::newRow("two links")
            << "http://a.b http://c.d"
            << "<div class=\"qz-plain\"><a href=\"http://a.b\">http://a.b</a> "
               "<a href=\"http://c.d\">http://c.d</a></div>";
        // Empty text still produces the wrapper div.
        QTest::newRow("empty") << ""
                               << "<div class=\"qz-plain\"></div>";
    }
    void plainText() {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(plainToHtml(text), html);
    }

    // Compares the whole page character for character, so any change to the policy header, the
    // meta tags or the stylesheet must also be made in lightPage.
    void lightPageWhole() {
        QCOMPARE(emailDocument(QStringLiteral("<p>Hi</p>"), PageShade::Light),
                 QString::fromUtf8(lightPage));
    }

    // The dark page is the light one with four swaps: color-scheme, background, text colour and
    // link colour. Any other difference fails the comparison.
    void darkPageDiffersOnlyInItsColours() {
        QString dark = QString::fromUtf8(lightPage);
        dark.replace(QStringLiteral("content=\"light\""), QStringLiteral("content=\"dark\""));
        dark.replace(QStringLiteral("background:#fff"), QStringLiteral("background:#1a2328"));
        dark.replace(QStringLiteral("color:#1c2b33"), QStringLiteral("color:#e3e9ec"));
        dark.replace(QStringLiteral("a{color:#0b6e75}"), QStringLiteral("a{color:#3fb3ba}"));
        QCOMPARE(emailDocument(QStringLiteral("<p>Hi</p>"), PageShade::Dark), dark);
    }
};

QTEST_GUILESS_MAIN(TestEmailDocument)
#include "test_email_document.moc"
