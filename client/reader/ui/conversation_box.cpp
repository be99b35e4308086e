/*
 * Builds the box of a message's other conversation messages under the reader header. It shows a
 * heading with the count, a "Show all" button when folded, and one clickable row per shown
 * message. The constructor gets the others, oldest first, from conversation() and, when folded,
 * shows only the last foldedCount of them. "Show all" only calls onExpand; the box itself does not
 * change. Each row opens its message through openMessage, detached, on the store held by
 * reference.
 */
#include "client/reader/ui/conversation_box.h"

#include "client/base/async.h"
#include "client/base/message_facts.h"
#include "client/base/message_preview.h"
#include "client/base/person.h"
#include "client/format/date_labels.h"
#include "client/reader/conversation.h"
#include "client/reader/open_message.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/eliding_label.h"
#include "client/widgets/focus_ring.h"
#include "client/widgets/reader_icons.h"
#include "client/widgets/text_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// Rows shown when folded. A conversation with no more than this many others shows them all, with
// no "Show all" button.
constexpr int foldedCount = 3;
// Fixed pixel width of the sender column, so snippets line up across rows.
constexpr int whoWidth = 150;

// A row that opens its message when clicked, or with Space when it has the keyboard focus.
// A button, so a screen reader speaks it as one; its labels draw its face, and it draws only
// its focus ring.
class ClickableRow : public QAbstractButton {
public:
    ClickableRow(std::function<void()> onClick, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, std::move(onClick));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, *this);
    }
};

QLabel* iconLabel(Icon icon, Argb colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, themeColor(colour), size, parent->devicePixelRatioF()));
    return label;
}

} // namespace

QString Conversation::heading(qsizetype count) {
    // A count of 1 gives the singular sentence and any other count the plural, e.g. 5 → "5 more
    // messages in this conversation".
    if (count == 1)
        return tr("1 more message in this conversation");
    return tr("%1 more messages in this conversation").arg(count);
}

Conversation::RowTexts Conversation::rowTexts(const Record& message) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    RowTexts texts;
    // A sent message is named by its first recipient after "You → ". With no parsable recipients,
    // the row shows just "You → ".
    if (isSent(message)) {
        QList<Person> recipients = parsePeople(message.text("recipients"));
        texts.who =
            tr("You → ") + (recipients.isEmpty() ? QString() : recipients.constFirst().label());
    } else {
        texts.who = parsePerson(message.text("sender")).label();
    }
    QString snippet = previewOrBody(message);
    // Collapses every run of white space, line breaks included, to one space, then trims. E.g.
    // "Hi\n\n  there " becomes "Hi there".
    texts.snippet = snippet.replace(whiteSpace, QStringLiteral(" ")).trimmed();
    texts.time = listTime(message.text("received_at"));
    return texts;
}

Conversation::Conversation(MailStore& store, const Record& message, Folding folding,
                           std::function<void()> onExpand, QWidget* parent)
    : QWidget(parent), m_store(store) {
    RecordList others = conversation(store, message);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 8);
    column->setSpacing(4);
    // With no others, the box hides itself and builds no heading; only the empty layout stays.
    if (others.empty()) {
        hide();
        return;
    }
    qsizetype count = qsizetype(others.size());
    bool all = folding == Folding::Expanded || count <= foldedCount;
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(reader_icons::conversation, sub(), 16, this));
    auto* title = new QLabel(heading(count), this);
    styleText(title, sub(), 12.5, TextWeight::Medium);
    head->addWidget(title);
    if (!all) {
        QString showAllText = tr("Show all %1").arg(count);
        auto* showAll = new QPushButton(showAllText, this);
        setButtonKind(showAll, ButtonKind::Text);
        connect(showAll, &QPushButton::clicked, this, [onExpand] { onExpand(); });
        head->addWidget(showAll);
    }
    head->addStretch(1);
    column->addLayout(head);
    // When folded, starts at the last foldedCount entries. Since others is oldest first, these are
    // the newest. E.g. 7 others, folded: rows for entries 4, 5 and 6.
    for (auto it = all ? others.begin() : others.end() - foldedCount; it != others.end(); ++it)
        column->addWidget(buildRow(*it));
}

QWidget* Conversation::buildRow(const Record& message) {
    qint64 id = message.integer("id").value_or(0);
    // Captures only the id, so a click opens whatever the store holds for that id at that moment.
    // The row is this widget's child, so this outlives it.
    auto* row = new ClickableRow([this, id] { detach(openMessage(m_store, id)); }, this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    bool sent = isSent(message);
    line->addWidget(iconLabel(sent ? reader_icons::sentArrow : reader_icons::receivedArrow,
                              sent ? sub() : brand(), 16, row));
    RowTexts texts = rowTexts(message);
    auto* who = new ElidingLabel(texts.who, row);
    who->setFixedWidth(whoWidth);
    // A fixed column: with the label's default policy the layout would place the snippet over it.
    who->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // A bold sender marks an unread message.
    styleText(who, ink(), 13, isUnread(message) ? TextWeight::Bold : TextWeight::Regular);
    line->addWidget(who);
    auto* snippet = new ElidingLabel(texts.snippet, row);
    styleText(snippet, sub(), 13);
    line->addWidget(snippet, 1);
    auto* time = new QLabel(texts.time, row);
    styleText(time, sub(), 12);
    line->addWidget(time);
    // The row button has no text of its own, so screen readers get who, snippet and time joined by
    // commas.
    row->setAccessibleName(
        QStringList{texts.who, texts.snippet, texts.time}.join(QStringLiteral(", ")));
    return row;
}

} // namespace tarnwick
