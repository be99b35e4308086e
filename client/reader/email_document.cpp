/*
 * Builds the HTML page the reader shows for a message. A plain body is escaped and its links
 * wrapped as anchors; then any body is placed in a page whose Content-Security-Policy allows no
 * scripts, frames, forms or base changes. The page's style sheet, chosen by the page shade, keeps
 * images and tables within the view width.
 */
#include "client/reader/email_document.h"

#include <QStringList>

namespace tarnwick {

namespace {

// The widths at which newsletters lay out fixed tables; on narrow views they stretch.
QString newsletterTableSelectors() {
    // One attribute selector per width, joined by commas into a single selector list, e.g.
    // table[width="560"],table[width="580"],… and so on.
    QStringList selectors;
    for (int width : {560, 580, 600, 620, 640, 650, 660, 680, 700, 720, 750, 800})
        selectors << QStringLiteral("table[width=\"%1\"]").arg(width);
    return selectors.join(u',');
}

QString styleSheet(PageShade shade) {
    bool dark = shade == PageShade::Dark;
    auto pick = [dark](const char* darkValue, const char* lightValue) {
        return QString::fromLatin1(dark ? darkValue : lightValue);
    };
    // Only the background, the text colour and the link colour depend on the shade. Blockquote and
    // other colours are the same in both. Under 640px wide, the narrow rules force the newsletter
    // widths to full width.
    return QStringLiteral("html,body{margin:0;padding:0;background:") + pick("#1a2328", "#fff") +
           QStringLiteral("}\n"
                          "body{padding:20px 24px 32px;font:14px/1.5 -apple-system,"
                          "BlinkMacSystemFont,\"Segoe UI\",Roboto,\"Helvetica Neue\",Arial,"
                          "sans-serif;color:") +
           pick("#e3e9ec", "#1c2b33") +
           QStringLiteral(";word-wrap:break-word;overflow-wrap:anywhere;"
                          "-webkit-text-size-adjust:100%}\n"
                          "img{max-width:100%;height:auto;background-image:none!important}\n"
                          "[id=header]{background-image:none!important}\n"
                          "table{max-width:100%}\n"
                          "a{color:") +
           pick("#3fb3ba", "#0b6e75") +
           QStringLiteral("}\n"
                          "blockquote{margin:0 0 0 .8ex;border-left:2px solid #cfd7db;"
                          "padding-left:1ex;color:#5a6a73}\n"
                          ".qz-plain{white-space:pre-wrap;font-size:14px;line-height:1.55}\n"
                          "@media (max-width:640px){body{padding:14px 14px 28px}"
                          "table,tbody,tr,td,th{max-width:100%!important}"
                          "table{height:auto!important}") +
           newsletterTableSelectors() +
           QStringLiteral("{width:100%!important}td,th{word-break:break-word}"
                          "img{height:auto!important}}\n");
}

} // namespace

QString internal::escape(const QString& text) {
    QString escaped = text;
    // The ampersand must go first: done later, it would turn the &lt; just written into &amp;lt;.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    return escaped;
}

const QRegularExpression& internal::url() {
    // \s is any Unicode white space, so a no-break space after a link ends it.
    static const QRegularExpression pattern(QStringLiteral("(https?://[^\\s<>\"'\\]\\[]+)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString plainToHtml(const QString& text) {
    QString result;
    qsizetype done = 0;
    for (auto it = internal::url().globalMatch(text); it.hasNext();) {
        QRegularExpressionMatch match = it.next();
        result += internal::escape(text.mid(done, match.capturedStart() - done));
        // Escaped once and used as both the href and the visible text, so an & in a query shows as
        // & and stays valid inside the attribute.
        QString link = internal::escape(match.captured());
        result += QStringLiteral("<a href=\"") + link + QStringLiteral("\">") + link +
                  QStringLiteral("</a>");
        done = match.capturedEnd();
    }
    result += internal::escape(text.mid(done));
    // The qz-plain class sets pre-wrap, so the body's line breaks and runs of spaces still show
    // without being turned into tags.
    return QStringLiteral("<div class=\"qz-plain\">") + result + QStringLiteral("</div>");
}

QString emailDocument(const QString& html, PageShade shade) {
    bool dark = shade == PageShade::Dark;
    // The body html is inserted unescaped. The policy in the head is what stops its scripts and
    // frames, since default-src 'none' with no script-src or frame-src override allows none.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                          "'none'; img-src https: http: data: cid:; style-src 'unsafe-inline' "
                          "https:; font-src https: data:; media-src https:; form-action 'none'; "
                          "frame-src 'none'; base-uri 'none'\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1\">\n"
                          "<meta name=\"color-scheme\" content=\"") +
           QString::fromLatin1(dark ? "dark" : "light") + QStringLiteral("\">\n<style>\n") +
           styleSheet(shade) + QStringLiteral("</style></head><body>") + html +
           QStringLiteral("</body></html>");
}

} // namespace tarnwick
