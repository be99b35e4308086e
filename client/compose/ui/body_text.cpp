/*
 * Turns the compose editor's document into a message's two bodies: plain text with the trailing
 * white space cut, and an HTML fragment only when some text or paragraph is formatted. htmlBody
 * walks the blocks in order, wrapping each in p or li. It opens or closes ol/ul whenever the list
 * changes between consecutive blocks. Within a block, each run of equally formatted text is
 * escaped and wrapped in tags from its character format.
 */
#include "client/compose/ui/body_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace tarnwick {
namespace {

bool isFormatted(const QTextCharFormat& format) {
    // Any weight above Normal counts, so medium and semibold text also produce HTML.
    return format.fontWeight() > QFont::Normal || format.fontItalic() || format.fontUnderline() ||
           format.fontStrikeOut() || (format.isAnchor() && !format.anchorHref().isEmpty());
}

QString escapedText(const QString& text) {
    QString html = text.toHtmlEscaped();
    // LineSeparator is the soft break inside one paragraph, so it becomes br rather than a new p.
    html.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    html.replace(QChar::Nbsp, QStringLiteral("&nbsp;"));
    return html;
}

// One run of equally formatted text, wrapped innermost first so the tags nest cleanly.
QString fragmentHtml(const QTextFragment& fragment) {
    const QTextCharFormat format = fragment.charFormat();
    QString html = escapedText(fragment.text());
    if (format.fontStrikeOut())
        html = QStringLiteral("<s>") + html + QStringLiteral("</s>");
    // An anchor's underline is not written as u; the a tag alone carries it.
    if (format.fontUnderline() && !format.isAnchor())
        html = QStringLiteral("<u>") + html + QStringLiteral("</u>");
    if (format.fontItalic())
        html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    if (format.fontWeight() > QFont::Normal)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        html = QStringLiteral("<a href=\"%1\" target=\"_blank\" rel=\"noopener noreferrer\">%2</a>")
                   .arg(format.anchorHref().toHtmlEscaped(), html);
    return html;
}

QString blockHtml(const QTextBlock& block) {
    QString html;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid())
            html += fragmentHtml(it.fragment());
    // An empty paragraph still gets a br, so a blank line keeps its height in the HTML.
    return html.isEmpty() ? QStringLiteral("<br>") : html;
}

bool isNumbered(const QTextList* list) {
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    default:
        return false;
    }
}

} // namespace

QString plainBody(const QTextDocument& document) {
    QString text = document.toPlainText();
    qsizetype end = text.size();
    // Only the end is trimmed; leading blank lines and indentation stay.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

bool hasFormatting(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && isFormatted(it.fragment().charFormat()))
                return true;
    }
    return false;
}

QString htmlBody(const QTextDocument& document) {
    // An unformatted document yields "", so the message goes out as plain text only.
    if (!hasFormatting(document))
        return {};
    QString html;
    const QTextList* openList = nullptr;
    auto closeList = [&] {
        if (openList)
            html += isNumbered(openList) ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
        openList = nullptr;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // Blocks of the same list share one QTextList pointer. Two adjacent, different lists close
        // the first and open the second.
        if (list != openList) {
            closeList();
            if (list)
                html += isNumbered(list) ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
            openList = list;
        }
        if (list)
            html += QStringLiteral("<li>") + blockHtml(block) + QStringLiteral("</li>");
        else
            html += QStringLiteral("<p>") + blockHtml(block) + QStringLiteral("</p>");
    }
    // Closes a list that runs to the document's last block.
    closeList();
    return html;
}

} // namespace tarnwick
