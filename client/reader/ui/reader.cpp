/*
 * Shows the selected message, or an empty state when there is none or the folder is Drafts, and
 * brings itself up to date in follow, which runs on store changes, on new hooks and when a resize
 * crosses a width threshold. A message page is built once, then kept. Its toolbar is compared by
 * plan, and its notice, header, summary, conversation and translation are parts, each stored with
 * an inputs text. updatePart swaps in a newly built widget only when that text changes, so
 * unchanged parts keep their widgets. Moving to another message drops the page and starts a new
 * one. Toolbar and menu clicks either change read or flag state through the store or go to the
 * caller's hooks.
 */
#include "client/reader/ui/reader.h"

#include "client/actions/mailbox_api.h"
#include "client/actions/message_state.h"
#include "client/attachments/ui/attachment_bar.h"
#include "client/base/async.h"
#include "client/platform/platform.h"
#include "client/reader/conversation.h"
#include "client/reader/ui/conversation_box.h"
#include "client/reader/ui/message_body.h"
#include "client/reader/ui/message_header.h"
#include "client/reader/ui/summary_bar.h"
#include "client/reader/ui/translation_pane.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/views/visible_list.h"
#include "client/widgets/reader_icons.h"
#include "client/widgets/text_style.h"
#include "client/widgets/tool_button.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// Windows at least 720 px wide put the header's time beside the people; narrower ones put it
// below.
constexpr int wideHeaderWidth = 720;

QLabel* bigIcon(Icon icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, themeColor(tarnwick::palette().placeholder), 64,
                                parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void fill(QWidget* widget, Argb colour) {
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, themeColor(colour));
    widget->setPalette(colours);
}

// A small busy indicator for the toolbar.
QWidget* spinner(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(18, 4);
    busy->setAccessibleName(QCoreApplication::translate("Reader", "Loading"));
    return busy;
}

// The summary bar, set in from the page's edges.
QWidget* summaryRow(MailStore& store, const Record& message, QWidget* page) {
    auto* holder = new QWidget(page);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(16, 4, 16, 6);
    line->addWidget(new Summary(store, message, holder));
    return holder;
}

} // namespace

Reader::Reader(MailStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fill(this, surface());
    connect(&m_store, &MailStore::storeChanged, this, &Reader::follow);
    follow();
}

void Reader::setHooks(ReaderHooks hooks) {
    m_hooks = std::move(hooks);
    follow(); // the header and the toolbar count which hooks are given among their inputs
}

std::optional<Record> Reader::shownMessage() const {
    // Drafts never show a message here, even when one is selected, so the empty state appears.
    if (m_store.folder.kind == ViewKind::Drafts)
        return std::nullopt;
    return selected(m_store);
}

int Reader::windowWidth() const {
    // The top-level window's width decides the layout, not this widget's own width.
    return window()->width();
}

void Reader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int width = windowWidth();
    // Rebuilds only when the width class changes or the width crosses 720, for example going from
    // 700 to 730.
    if (widthClassOf(width) != m_widthClass || (width >= wideHeaderWidth) != m_wideHeader)
        follow();
}

void Reader::follow() {
    std::optional<Record> message = shownMessage();
    std::optional<qint64> id =
        message ? message->integer("id") : std::optional<qint64>(std::nullopt);
    // Only the page of an earlier message is dropped; the first message, or the same one again,
    // keeps the page.
    if (id != m_shownId && m_page) {
        // Another message starts on a fresh page: its body, attachments and conversation.
        delete m_body; // neither runs this: they go at once, as the message they showed
        delete m_attachmentBar;
        m_page->hide();
        m_page->deleteLater(); // a control of the old page may be running this
        m_page = nullptr;
    }
    // A newly shown message, or none, starts with its conversation folded.
    if (id != m_shownId)
        m_conversationExpanded = false;
    m_shownId = id;
    // Stored so resizeEvent can tell when the next width needs a rebuild.
    m_widthClass = widthClassOf(windowWidth());
    m_wideHeader = windowWidth() >= wideHeaderWidth;
    if (message)
        showPage(*message);
    else
        showEmptyState();
}

void Reader::showEmptyState() {
    // Built once; further calls with nothing shown keep the existing empty state.
    if (m_emptyState)
        return;
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(bigIcon(Icon::MailOutline, page));
    auto* title = new QLabel(tr("Select an item to read"), page);
    styleText(title, sub(), 16, TextWeight::Medium);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(tr("Nothing is selected"), page);
    styleText(hint, faint(), 13);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    m_emptyState = page;
    layout()->addWidget(page);
}

void Reader::showPage(const Record& message) {
    if (m_emptyState) {
        m_emptyState->hide();
        m_emptyState->deleteLater();
        m_emptyState = nullptr;
    }
    // A message without an id is treated as id 0.
    const qint64 id = message.integer("id").value_or(0);
    if (!m_page) {
        m_page = new QWidget(this);
        m_column = new QVBoxLayout(m_page);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_toolbar = new QWidget(m_page);
        auto* row = new QHBoxLayout(m_toolbar);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(4);
        // Cleared so the first updateToolbar on a new page fills the empty toolbar, even when the
        // plan equals the old page's.
        m_toolbarPlan.reset();
        m_column->addWidget(m_toolbar);
        // Empty stand-ins hold the places of the parts drawn below.
        for (Part* part : {&m_notice, &m_header, &m_summary}) {
            *part = Part{new QWidget(m_page), QString()};
            m_column->addWidget(part->widget);
        }
        m_attachmentBar = new AttachmentBar(m_store, message, m_hooks.showNotice, m_page);
        m_column->addWidget(m_attachmentBar);
        m_conversation = Part{new QWidget(m_page), QString()};
        m_column->addWidget(m_conversation.widget);
        m_column->addWidget(makeDivider(Qt::Horizontal, m_page));
        m_translation = Part{new QWidget(m_page), QString()};
        m_translation.widget->hide();
        // The translation and the body share the stretch; updateAssistance makes sure only one of
        // them is visible.
        m_column->addWidget(m_translation.widget, 1);
        // Starts empty; updateBody fills it in the same pass.
        m_body = new MessageBody(std::nullopt, QString(), m_page);
        m_column->addWidget(m_body, 1);
        layout()->addWidget(m_page);
    }
    updateToolbar(message, id);
    updatePart(m_notice, restrictedAddress(message),
               [this, &message] { return buildRestrictedNotice(message); });
    updatePart(m_header, headerInputs(message), [this, &message] { return buildHeader(message); });
    updatePart(m_conversation, conversationInputs(message),
               [this, &message] { return buildConversation(message); });
    updateAssistance(message);
    updateBody(message);
}

// Puts a newly drawn part in the old one's place when its inputs changed.
void Reader::updatePart(Part& part, const QString& inputs, const std::function<QWidget*()>& build) {
    // Placeholders start with empty inputs, so any part whose inputs are not empty is built on a
    // page's first pass.
    if (part.widget && part.inputs == inputs)
        return;
    QWidget* next = build();
    // A part that has nothing to show still keeps a hidden widget in its slot, so a later
    // replaceWidget can find it.
    if (!next) {
        next = new QWidget(m_page);
        next->hide();
    }
    if (part.widget) {
        // replaceWidget returns the layout item it held, which is deleted here; the old widget is
        // hidden now and deleted later.
        delete m_column->replaceWidget(part.widget, next);
        part.widget->hide();
        part.widget->deleteLater(); // a control of the old part may be running this
    }
    part.widget = next;
    part.inputs = inputs;
}

void Reader::updateBody(const Record& message) {
    std::optional<QString> html;
    // HTML is passed only when the key holds non-empty text; otherwise the body shows the plain
    // text alone.
    if (message.isText("html") && !message.text("html").isEmpty())
        html = message.text("html");
    m_body->setContents(html, message.text("body")); // nothing happens when they are the same
}

void Reader::updateToolbar(const Record& message, qint64 id) {
    ToolbarPlan plan = planToolbar(m_store, message, *m_widthClass, m_hooks.place,
                                   m_hooks.onBack ? BackButton::Shown : BackButton::Hidden);
    // Responses are removed before the comparison, so a change in offersResponses alone refills
    // the toolbar.
    if (!m_hooks.offersResponses)
        plan = withoutResponses(std::move(plan));
    if (m_toolbarPlan == plan)
        return;
    m_toolbarPlan = plan;
    fillToolbar(plan, id);
}

void Reader::fillToolbar(const ToolbarPlan& plan, qint64 id) {
    auto* row = static_cast<QHBoxLayout*>(m_toolbar->layout());
    // Takes every item, including the stretch and any spinner, so the row is rebuilt from nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater(); // its click may be running this
        }
        delete item;
    }
    for (const ToolEntry& entry : plan.entries) {
        if (entry.kind == ToolEntry::Kind::Divider) {
            row->addWidget(new ToolDivider(m_toolbar));
            continue;
        }
        QWidget* control = toolButton(entry, plan.showLabels, id, m_toolbar);
        if (entry.kind == ToolEntry::Kind::More) {
            // toolButton always creates a ToolButton, so this cast holds. The menu entries are
            // copied so the click handler keeps them.
            auto* more = static_cast<ToolButton*>(control);
            QList<ToolEntry> menu = plan.moreMenu;
            connect(more, &ToolButton::clicked, this,
                    [this, more, menu, id] { showMore(more, menu, id); });
        }
        row->addWidget(control);
    }
    row->addStretch(1);
    if (plan.spinner)
        row->addWidget(spinner(m_toolbar));
}

QWidget* Reader::toolButton(const ToolEntry& entry, bool showLabel, qint64 id, QWidget* bar) {
    // Only plain buttons show their text beside the icon; Back and More show it as a tooltip only.
    bool labelled = showLabel && entry.kind == ToolEntry::Kind::Button;
    std::optional<Argb> colour;
    if (entry.flagColour)
        colour = flagRed();
    auto* button =
        new ToolButton(entry.icon, entry.label,
                       labelled ? LabelShown::Beside : LabelShown::TooltipOnly, colour, bar);
    if (entry.kind == ToolEntry::Kind::Back) {
        connect(button, &ToolButton::clicked, this, [this] {
            if (m_hooks.onBack)
                m_hooks.onBack();
        });
    } else if (entry.kind == ToolEntry::Kind::Button) {
        connect(button, &ToolButton::clicked, this, [this, entry, id] {
            // A state action takes precedence; only an entry without one goes to the onAction
            // hook, and only when it names an action.
            if (entry.state != StateAction::None)
                runState(id, entry.state);
            else if (m_hooks.onAction && entry.action)
                m_hooks.onAction(*entry.action);
        });
    }
    return button;
}

void Reader::showMore(QWidget* anchor, const QList<ToolEntry>& entries, qint64 id) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ToolEntry& entry : entries) {
        Argb colour = entry.flagColour ? flagRed() : brand();
        QAction* action = menu->addAction(makeIcon(entry.icon, themeColor(colour)), entry.label);
        connect(action, &QAction::triggered, this, [this, entry, id] {
            if (entry.state != StateAction::None)
                runState(id, entry.state);
            else if (m_hooks.onAction && entry.action)
                m_hooks.onAction(*entry.action);
        });
    }
    // The menu opens at the anchor's bottom left corner.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void Reader::runState(qint64 id, StateAction state) {
    StateChange change;
    switch (state) {
    case StateAction::MarkRead:
    case StateAction::MarkUnread:
        // Read and unread share one field: MarkRead sets isRead true and MarkUnread sets it false.
        // The flag cases work the same way, and the field of the other pair is left unset.
        change.isRead = state == StateAction::MarkRead;
        break;
    case StateAction::Flag:
    case StateAction::ClearFlag:
        change.flagged = state == StateAction::Flag;
        break;
    case StateAction::None:
        return;
    }
    detach(setMessageState(m_store, id, change));
}

// The address of the message's mailbox when the service may not change its mail; else empty.
QString Reader::restrictedAddress(const Record& message) const {
    std::optional<Record> box =
        MailboxApi::mailboxById(m_store, message.integer("mailbox_id").value_or(0));
    // An unknown mailbox, or one whose can_modify is not false, gives "-" rather than an empty
    // text. That way the first pass still differs from the placeholder's empty inputs and builds
    // the notice slot.
    if (!box || !box->isFalse("can_modify"))
        return QStringLiteral("-");
    return QStringLiteral("restricted ") + box->text("address");
}

QWidget* Reader::buildRestrictedNotice(const Record& message) {
    std::optional<Record> box =
        MailboxApi::mailboxById(m_store, message.integer("mailbox_id").value_or(0));
    // Uses the same test as restrictedAddress, so the notice exists exactly when the inputs say
    // the mailbox is restricted.
    if (!box || !box->isFalse("can_modify"))
        return nullptr;
    auto* strip = new QWidget(this);
    fill(strip, tarnwick::palette().brandTint);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 12, 6);
    auto* lock = new QLabel(strip);
    lock->setPixmap(
        iconPixmap(reader_icons::lock, themeColor(brand()), 16, strip->devicePixelRatioF()));
    row->addWidget(lock);
    auto* text = new QLabel(
        tr("Archive, delete and read status don't reach %1 yet.").arg(box->text("address")), strip);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    styleText(text, ink(), 12.5);
    row->addWidget(text, 1);
    auto* allow = new QPushButton(tr("Allow"), strip);
    setButtonKind(allow, ButtonKind::Text);
    connect(allow, &QPushButton::clicked, this, [this] {
        if (m_hooks.onAction)
            m_hooks.onAction(MessageAction::Reconnect);
    });
    row->addWidget(allow);
    return strip;
}

// What the header shows and offers, as one text to compare.
QString Reader::headerInputs(const Record& message) const {
    QStringList own = ownAddresses(m_store).values();
    // Sorted so that the set's iteration order cannot change the text while the addresses stay the
    // same.
    own.sort();
    QStringList inputs;
    for (const char* key : {"subject", "sender", "recipients", "cc", "received_at", "address"})
        inputs << message.text(key);
    inputs << own.join(u',') << QString::number(m_wideHeader)
           << QString::number(m_hooks.onFindMailWith && m_hooks.place == ReaderPlace::Pane);
    // Joined with the 0x1f unit separator, so values cannot run together: "ab" and "c" give a
    // different text from "a" and "bc".
    return inputs.join(QChar(0x1f));
}

// The conversation's rows as shown, and whether all of them are.
QString Reader::conversationInputs(const Record& message) const {
    // The folding comes first, so expanding alone changes the inputs and redraws the conversation.
    QStringList inputs{QString::number(m_conversationExpanded)};
    for (const Record& other : conversation(m_store, message)) {
        Conversation::RowTexts texts = Conversation::rowTexts(other);
        inputs << QString::number(other.integer("id").value_or(0)) << texts.who << texts.snippet
               << texts.time;
    }
    return inputs.join(QChar(0x1f));
}

QWidget* Reader::buildConversation(const Record& message) {
    return new Conversation(
        m_store, message, m_conversationExpanded ? Folding::Expanded : Folding::Folded,
        [this] {
            // Expanding sets the flag and runs follow, whose changed inputs rebuild the
            // conversation unfolded.
            m_conversationExpanded = true;
            follow();
        },
        this);
}

QWidget* Reader::buildHeader(const Record& message) {
    MessageHeader::Hooks hooks;
    if (m_hooks.onFindMailWith && m_hooks.place == ReaderPlace::Pane)
        hooks.findMailWith = [this](const QString& address) {
            if (m_hooks.onFindMailWith) // the hooks in force when the menu is used
                m_hooks.onFindMailWith(address);
        };
    hooks.writeTo = [this](const QString& address) { onRespondTo(address); };
    hooks.copy = [this](const QString& address) { copyAddress(address); };
    return new MessageHeader(message, ownAddresses(m_store), hooks,
                             m_wideHeader ? HeaderLayout::TimeBeside : HeaderLayout::TimeBelow,
                             this);
}

void Reader::onRespondTo(const QString& address) {
    Record preset;
    preset.setText("title", tr("New message"));
    // The new mail's mailbox is taken from the message currently selected in the store, when there
    // is one.
    if (std::optional<Record> selected = tarnwick::selected(m_store))
        preset.set("mailbox_id", selected->value("mailbox_id"));
    preset.setText("recipient", address);
    preset.setText("subject", QString());
    preset.setText("body", QString());
    if (m_hooks.onCompose)
        m_hooks.onCompose(preset);
}

void Reader::copyAddress(const QString& address) {
    // With no clipboard available the copy is skipped, but the notice below is still shown when
    // its hook is set.
    if (auto& clipboard = platform().clipboard)
        clipboard->setText(address);
    if (m_hooks.showNotice) {
        m_hooks.showNotice(Notice{tr("Copied %1").arg(address),
                                  NoticeLength::Confirmation,
                                  NoticeOrder::AfterCurrent,
                                  {}});
    }
}

// The summary bar and the translation pane are drawn from the message's keys (its summary,
// translation and their states), the folding and the language preferences.
QString Reader::assistanceInputs(const Record& message) const {
    // The whole message is part of the text, so a change to any of its keys rebuilds both the
    // summary and the translation.
    return QString::fromUtf8(message.toJsonText()) + QString::number(m_store.summaryFolded) +
           QString::fromUtf8(m_store.preferences.toJsonText());
}

void Reader::updateAssistance(const Record& message) {
    const QString inputs = assistanceInputs(message);
    // Live messages get empty inputs, matching the placeholder's, so no summary is built. A live
    // message that follows one with a summary gets a hidden empty widget in its place.
    updatePart(m_summary, message.isTrue("live") ? QString() : inputs,
               [this, &message]() -> QWidget* {
                   return message.isTrue("live") ? nullptr : summaryRow(m_store, message, m_page);
               });
    const bool translated = message.isTrue("show_translation");
    updatePart(m_translation, translated ? inputs : QString(), [this, &message]() -> QWidget* {
        return message.isTrue("show_translation") ? new Translation(m_store, message, m_page)
                                                  : nullptr;
    });
    // The body is hidden while the translation pane stands in its place.
    m_body->setVisible(!translated);
}

} // namespace tarnwick
