/*
 * Builds the header shown above a message: a wrapped, selectable subject, then a row with the
 * sender's avatar, a block of sender, To and Cc lines, and a time block placed by the
 * HeaderLayout. The people block and each widget inside it send mouse events to the header's
 * eventFilter, so a left click anywhere on them opens the person menu. menuEntries builds that
 * menu from otherPeople, which leaves out the user's own addresses and repeats. personMenu draws
 * the menu, and run passes the chosen entry's address to the hook that matches its kind.
 */
#include "client/reader/ui/message_header.h"

#include "client/format/date_labels.h"
#include "client/store/mail_store.h"
#include "client/widgets/avatar.h"
#include "client/widgets/eliding_label.h"
#include "client/widgets/menu_line.h"
#include "client/widgets/reader_icons.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarnwick {

namespace {

// The menu considers at most the first 8 other people, and only the first 3 of those get write and
// copy entries: with 10 people and a find hook, that is 8 + 3 + 3 = 14 entries.
constexpr int menuPeople = 8;
constexpr int avatarSize = 40;
constexpr int avatarGap = 12;
constexpr int menuWriteAndCopy = 3;

// Joins each person's label with ", "; an empty list gives an empty string.
QString labelsOf(const QList<Person>& people) {
    QStringList labels;
    for (const Person& person : people)
        labels << person.label();
    return labels.join(QStringLiteral(", "));
}

QLabel* wrappedLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    styleText(label, sub(), 12.5);
    // The height is held to two line spacings, so a long recipient list takes at most two lines of
    // room instead of growing the header.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2);
    return label;
}

QWidget* senderLine(const Person& sender, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Falls back from the name to the address to a fixed "(Unknown sender)" text, so the bold line
    // is never blank.
    QString shown = !sender.name.isEmpty() ? sender.name
                    : !sender.address.isEmpty()
                        ? sender.address
                        : QCoreApplication::translate("MessageHeader", "(Unknown sender)");
    auto* name = new ElidingLabel(shown, line);
    styleText(name, ink(), 14, TextWeight::Bold);
    // The name keeps its full width while there is room; the address takes what is left.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(name, 0);
    // The faded address label is added only when both parts exist; otherwise the bold label
    // already shows the one that does. Its stretch of 1 gives it the width the name leaves over.
    if (!sender.name.isEmpty() && !sender.address.isEmpty()) {
        auto* address = new ElidingLabel(QStringLiteral("  <") + sender.address + u'>', line);
        styleText(address, sub(), 12.5);
        row->addWidget(address, 1);
    }
    return line;
}

} // namespace

// Looks at the sender, then the recipients, then cc, and compares lowercased addresses. An address
// without '@', including an empty one, is skipped, as is one in `own` or one already kept, so the
// first occurrence wins. Example: sender a@x, To "A@X, b@y" with own {b@y} gives only the sender.
// `own` is matched against the lowercased address, so mixed-case entries there never match.
QList<Person> MessageHeader::otherPeople(const Record& message, const QSet<QString>& own) {
    QList<Person> candidates{parsePerson(message.text("sender"))};
    candidates << parsePeople(message.text("recipients")) << parsePeople(message.text("cc"));
    QList<Person> people;
    QSet<QString> kept;
    for (const Person& person : candidates) {
        QString address = person.address.toLower();
        if (!address.contains(u'@') || own.contains(address) || kept.contains(address))
            continue;
        kept.insert(address);
        people << person;
    }
    return people;
}

MessageHeader::MessageHeader(Record message, QSet<QString> own, Hooks hooks, HeaderLayout layout,
                             QWidget* parent)
    : QWidget(parent), m_message(std::move(message)), m_own(std::move(own)),
      m_hooks(std::move(hooks)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(12);
    QString subjectText = m_message.text("subject").trimmed();
    // A subject that is empty or only whitespace shows "(No subject)".
    auto* subject = new QLabel(subjectText.isEmpty() ? tr("(No subject)") : subjectText, this);
    subject->setTextFormat(Qt::PlainText);
    subject->setWordWrap(true);
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    styleText(subject, ink(), 20, TextWeight::Bold);
    column->addWidget(subject);

    m_peopleBlock = buildPeopleBlock();
    Person sender = parsePerson(m_message.text("sender"));
    auto* row = new QHBoxLayout;
    row->setSpacing(avatarGap);
    row->addWidget(new Avatar(sender.name, sender.address, avatarSize, this), 0, Qt::AlignTop);
    row->addWidget(m_peopleBlock, 1);
    QWidget* time = buildTimeBlock(layout);
    // TimeBeside ends the avatar row with the time block. Otherwise the block goes under the row,
    // indented by avatarSize + avatarGap = 52 px to line up with the people text.
    if (layout == HeaderLayout::TimeBeside) {
        row->addWidget(time, 0, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addLayout(row);
        time->setContentsMargins(avatarSize + avatarGap, 0, 0, 0); // lines up with the text
        column->addWidget(time);
    }
}

QWidget* MessageHeader::buildPeopleBlock() {
    auto* block = new QWidget(this);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(senderLine(parsePerson(m_message.text("sender")), block));
    QList<Person> recipients = parsePeople(m_message.text("recipients"));
    // When the recipients field parses to no people, its raw text is shown, so an unparsable field
    // still appears.
    QString to = recipients.isEmpty() ? m_message.text("recipients") : labelsOf(recipients);
    lines->addWidget(wrappedLine(tr("To: ") + to, block));
    QList<Person> cc = parsePeople(m_message.text("cc"));
    if (!cc.isEmpty())
        lines->addWidget(wrappedLine(tr("Cc: ") + labelsOf(cc), block));
    block->setCursor(Qt::PointingHandCursor);
    // The filter goes on the block and on every descendant that exists now. A widget added to the
    // block later would not open the menu.
    block->installEventFilter(this);
    for (QWidget* child : block->findChildren<QWidget*>())
        child->installEventFilter(this);
    return block;
}

QWidget* MessageHeader::buildTimeBlock(HeaderLayout layout) {
    auto* block = new QWidget(this);
    // Beside the people, the time and chip stack in a column aligned right. Below them, they sit
    // in a row aligned left, with a trailing stretch that keeps them at the left.
    QBoxLayout* line = layout == HeaderLayout::TimeBeside
                           ? static_cast<QBoxLayout*>(new QVBoxLayout(block))
                           : static_cast<QBoxLayout*>(new QHBoxLayout(block));
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    Qt::Alignment side = layout == HeaderLayout::TimeBeside ? Qt::AlignRight : Qt::AlignLeft;
    auto* time = new QLabel(fullTime(m_message.text("received_at")), block);
    styleText(time, sub(), 12.5);
    line->addWidget(time, 0, side);
    QString address = m_message.text("address");
    if (!address.isEmpty())
        line->addWidget(new AccountChip(address, block), 0, side);
    if (layout == HeaderLayout::TimeBelow)
        line->addStretch(1);
    return block;
}

bool MessageHeader::eventFilter(QObject* watched, QEvent* event) {
    // Only the people block and its children are watched. A left release opens the menu and
    // returns true so the label underneath does not handle it; every other event goes to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton) {
            personMenu(click->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<MessageHeader::MenuEntry> MessageHeader::menuEntries() const {
    QList<Person> people = otherPeople().mid(0, menuPeople);
    QList<MenuEntry> entries;
    // Find entries exist only with a findMailWith hook; write and copy entries are added whether
    // or not their hooks are set, and run ignores a missing hook.
    if (m_hooks.findMailWith) {
        for (const Person& person : people) {
            // The address goes in the subtitle only when the title's label equals the person's
            // name.
            QString subtitle = person.label() == person.name ? person.address : QString();
            entries << MenuEntry{MenuEntry::Kind::Find, tr("All mail with %1").arg(person.label()),
                                 subtitle, person.address};
        }
    }
    for (const Person& person : people.mid(0, menuWriteAndCopy))
        entries << MenuEntry{
            MenuEntry::Kind::Write, tr("New mail to %1").arg(person.label()), {}, person.address};
    for (const Person& person : people.mid(0, menuWriteAndCopy))
        entries << MenuEntry{
            MenuEntry::Kind::Copy, tr("Copy %1").arg(person.address), {}, person.address};
    return entries;
}

void MessageHeader::personMenu(QPoint globalPosition) {
    QList<MenuEntry> entries = menuEntries();
    // With no other people there is nothing to offer, so no menu opens.
    if (entries.isEmpty())
        return;
    auto* menu = new QMenu(this);
    // popup does not block, so the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The divider goes before the first non-find entry, and only when find entries can be present.
    bool dividerDue = m_hooks.findMailWith != nullptr;
    for (const MenuEntry& entry : entries) {
        if (dividerDue && entry.kind != MenuEntry::Kind::Find) {
            menu->addSeparator();
            dividerDue = false;
        }
        Icon icon = entry.kind == MenuEntry::Kind::Find    ? Icon::Search
                    : entry.kind == MenuEntry::Kind::Write ? Icon::Edit
                                                           : reader_icons::copy;
        QAction* action = addMenuLine(menu, icon, entry.title, entry.subtitle);
        // The entry is captured by value, so the action keeps its own copy after the local list is
        // gone.
        connect(action, &QAction::triggered, this, [this, entry] { run(entry); });
    }
    menu->popup(globalPosition);
}

void MessageHeader::run(const MenuEntry& entry) {
    using Kind = MenuEntry::Kind;
    // Copy is the remaining case. A kind whose hook is empty makes the click do nothing.
    const auto& hook = entry.kind == Kind::Find    ? m_hooks.findMailWith
                       : entry.kind == Kind::Write ? m_hooks.writeTo
                                                   : m_hooks.copy;
    if (hook)
        hook(entry.address);
}

} // namespace tarnwick
