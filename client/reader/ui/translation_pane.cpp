/*
 * Shows a message's translation in place of its body. It has a header line naming the target
 * language with a "Show original" button, the translated subject when there is one, and a
 * MessageBody fed with translated HTML and plain text. The record's translation keys are read once
 * at construction, and the static bodyHtml chooses which HTML, if any, the body gets. The subject
 * and body take their direction from the translation language.
 */
#include "client/reader/ui/translation_pane.h"

#include "client/organize/summaries.h"
#include "client/organize/ui/organize_icons.h"
#include "client/reader/email_document.h"
#include "client/reader/ui/message_body.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

QString plainText(const Record& message) {
    // "translation_text" is preferred whenever the key exists, even when empty; otherwise
    // "translation" is used.
    return message.contains("translation_text") ? message.text("translation_text")
                                                : message.text("translation");
}

} // namespace

std::optional<QString> Translation::bodyHtml(const Record& message) {
    const QString html = message.text("translation_html");
    // Supplied HTML wins. Right-to-left plain text is wrapped in an rtl div, and left-to-right
    // text without HTML gets nullopt, leaving the body to the plain text.
    if (!html.isEmpty())
        return html;
    if (languageDirection(message.text("translation_language")) == Qt::RightToLeft)
        return QStringLiteral("<div dir=\"rtl\">") + plainToHtml(plainText(message)) +
               QStringLiteral("</div>");
    return std::nullopt;
}

Translation::Translation(MailStore& store, Record message, QWidget* parent) : QWidget(parent) {
    const QString language = message.text("translation_language");
    const Qt::LayoutDirection direction = languageDirection(language);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 12, 0);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        iconPixmap(organize_icons::translate, themeColor(sub()), 16, devicePixelRatioF()));
    header->addWidget(icon);
    // The service translates with a rule-based engine: the line says it was done by machine
    // without naming a kind of model.
    auto* who = new QLabel(QCoreApplication::translate("Translation", "Translated to ") + language +
                               QStringLiteral(" automatically"),
                           this);
    styleText(who, sub(), 12.5);
    header->addWidget(who, 1);
    auto* original =
        new QPushButton(QCoreApplication::translate("Translation", "Show original"), this);
    setButtonKind(original, ButtonKind::Text);
    const qint64 id = message.integer("id").value_or(0);
    connect(original, &QPushButton::clicked, this,
            [&store, id] { Organizing::showOriginal(store, id); });
    header->addWidget(original);
    column->addLayout(header);

    const QString subject = message.text("translation_subject");
    // With no translated subject the line is left out entirely.
    if (!subject.isEmpty()) {
        auto* title = new QLabel(subject, this);
        // Plain text format keeps a translated subject from being read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        title->setLayoutDirection(direction);
        title->setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        title->setContentsMargins(16, 0, 16, 0);
        styleText(title, ink(), 16, TextWeight::Bold);
        column->addWidget(title);
    }
    auto* body = new MessageBody(bodyHtml(message), plainText(message), this);
    body->setLayoutDirection(direction);
    // Stretch 1 gives the body all the height the header and subject leave.
    column->addWidget(body, 1);
}

} // namespace tarnwick
