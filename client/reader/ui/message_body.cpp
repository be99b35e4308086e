/*
 * Shows a message body in a read-only, selectable text view. The plain body becomes the document
 * text, with page margins and taller lines. The HTML page, built from the html part or else from
 * the plain text, is only kept in m_lastDocument. setContents redoes only what its changed inputs
 * need.
 */
#include "client/reader/ui/message_body.h"

#include "client/reader/email_document.h"
#include "client/theme/palette.h"
#include "client/theme/ui/theme.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

namespace tarnwick {

namespace {

constexpr qreal textSize = 14;
constexpr int lineHeightPercent = 155;

} // namespace

MessageBody::MessageBody(std::optional<QString> html, QString body, QWidget* parent)
    : QTextEdit(parent), m_html(std::move(html)), m_body(std::move(body)) {
    setReadOnly(true);
    // The body is read as a document; its name tells a screen reader what it is.
    setAccessibleName(tr("Message body"));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(uiFont(textSize));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, themeColor(ink()));
    colours.setColor(QPalette::Base, themeColor(surface()));
    setPalette(colours);
    showText();
    load();
}

void MessageBody::setContents(std::optional<QString> html, QString body) {
    // Nothing is done when both parts are unchanged. A new html alone rebuilds only the page; the
    // text view shows just the plain body.
    if (html == m_html && body == m_body)
        return;
    bool textChanged = body != m_body;
    m_html = std::move(html);
    m_body = std::move(body);
    if (textChanged)
        showText();
    load();
}

bool MessageBody::darkPage() const {
    // Only a page built from plain text follows the dark theme; a sender's own HTML always gets
    // the light page.
    return !m_html && isDark();
}

QString MessageBody::htmlDocument() const {
    return emailDocument(m_html ? *m_html : plainToHtml(m_body),
                         darkPage() ? PageShade::Dark : PageShade::Light);
}

void MessageBody::load() {
    QString page = htmlDocument();
    if (page != m_lastDocument)
        m_lastDocument = page; // no embedded view to load it into on the desktop
}

void MessageBody::showText() {
    document()->setPlainText(m_body);
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(24);
    frame.setRightMargin(24);
    frame.setTopMargin(18);
    frame.setBottomMargin(32);
    document()->rootFrame()->setFrameFormat(frame);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat lines;
    // Sets 155 percent of the normal line height on every block. It is reapplied after each
    // setPlainText, which replaces all blocks.
    lines.setLineHeight(lineHeightPercent, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(lines);
}

} // namespace tarnwick
