#include "client/reader/ui/reader.h"

#include "client/attachments/ui/attachment_bar.h"
#include "client/actions/mailbox_api.h"
#include "client/base/async.h"
#include "client/store/mail_store.h"
#include "client/platform/platform.h"
#include "client/reader/ui/conversation_box.h"
#include "client/reader/ui/message_body.h"
#include "client/reader/ui/message_header.h"
#include "client/reader/ui/summary_bar.h"
#include "client/reader/ui/translation_pane.h"
#include "client/widgets/reader_icons.h"
#include "client/widgets/text_style.h"
#include "client/widgets/tool_button.h"
#include "client/theme/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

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
    busy->setAccessibleName(QStringLiteral("Loading"));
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
    connect(&m_store, &MailStore::storeChanged, this, &Reader::rebuild);
    rebuild();
}

void Reader::setHooks(ReaderHooks hooks) {
    m_hooks = std::move(hooks);
    rebuild();
}

std::optional<Record> Reader::shownMessage() const {
    if (m_store.folder == u"Drafts")
        return std::nullopt;
    return m_store.selected();
}

int Reader::windowWidth() const {
    return window()->width();
}

void Reader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int width = windowWidth();
    if (widthClassOf(width) != m_widthClass || (width >= wideHeaderWidth) != m_wideHeader)
        rebuild();
}

void Reader::rebuild() {
    std::optional<Record> message = shownMessage();
    std::optional<qint64> id =
        message ? message->integer("id") : std::optional<qint64>(std::nullopt);
    if (id != m_shownId) {
        // Another message: its body, attachments and conversation start afresh.
        m_shownId = id;
        m_conversationExpanded = false;
        delete m_body;
        delete m_attachmentBar;
    }
    m_widthClass = widthClassOf(windowWidth());
    m_wideHeader = windowWidth() >= wideHeaderWidth;
    if (m_page) {
        // Keep the widgets that live on across rebuilds out of the page going away.
        for (QWidget* kept : {static_cast<QWidget*>(m_body.data()), m_attachmentBar.data()}) {
            if (kept)
                kept->setParent(this);
        }
        m_page->hide();
        m_page->deleteLater(); // a control of the old page may be running this rebuild
    }
    m_page = message ? buildPage(*message) : buildEmptyState();
    layout()->addWidget(m_page);
}

QWidget* Reader::buildEmptyState() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(bigIcon(Icon::MailOutline, page));
    auto* title = new QLabel(QStringLiteral("Select an item to read"), page);
    styleText(title, sub(), 16, TextWeight::Medium);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Nothing is selected"), page);
    styleText(hint, faint(), 13);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
}

QWidget* Reader::buildPage(const Record& message) {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar(message));
    if (QWidget* notice = buildRestrictedNotice(message))
        column->addWidget(notice);
    column->addWidget(buildHeader(message));
    if (!message.isTrue("live"))
        column->addWidget(summaryRow(m_store, message, page));
    if (!m_attachmentBar) {
        m_attachmentBar = new AttachmentBar(m_store, message, m_hooks.showNotice, page);
    }
    column->addWidget(m_attachmentBar);
    column->addWidget(new _Conversation(
        m_store, message, m_conversationExpanded ? Folding::Expanded : Folding::Folded,
        [this] {
            m_conversationExpanded = true;
            rebuild();
        },
        page));
    column->addWidget(makeDivider(Qt::Horizontal, page));
    if (message.isTrue("show_translation")) {
        column->addWidget(new Translation(m_store, message, page), 1);
        return page;
    }
    std::optional<QString> html;
    if (message.isText("html") && !message.text("html").isEmpty())
        html = message.text("html");
    if (m_body)
        m_body->setContents(html, message.text("body"));
    else
        m_body = new MessageBody(html, message.text("body"), page);
    column->addWidget(m_body, 1);
    return page;
}

QWidget* Reader::buildToolbar(const Record& message) {
    ToolbarPlan plan = planToolbar(m_store, message, *m_widthClass, m_hooks.place,
                                   m_hooks.onBack ? BackButton::Shown : BackButton::Hidden);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(4);
    for (const ToolEntry& entry : plan.entries) {
        if (entry.kind == ToolEntry::Kind::Divider) {
            row->addWidget(new _ToolDivider(bar));
            continue;
        }
        QWidget* control = toolButton(entry, plan.showLabels, message);
        if (entry.kind == ToolEntry::Kind::More) {
            auto* more = static_cast<_ToolButton*>(control);
            QList<ToolEntry> menu = plan.moreMenu;
            connect(more, &_ToolButton::clicked, this,
                    [this, more, menu, message] { showMore(more, menu, message); });
        }
        row->addWidget(control);
    }
    row->addStretch(1);
    if (plan.spinner)
        row->addWidget(spinner(bar));
    return bar;
}

QWidget* Reader::toolButton(const ToolEntry& entry, bool showLabel, const Record& message) {
    bool labelled = showLabel && entry.kind == ToolEntry::Kind::Button;
    std::optional<Argb> colour;
    if (entry.flagColour)
        colour = flagRed();
    auto* button =
        new _ToolButton(entry.icon, entry.label,
                        labelled ? LabelShown::Beside : LabelShown::TooltipOnly, colour, this);
    if (entry.kind == ToolEntry::Kind::Back) {
        connect(button, &_ToolButton::clicked, this, [this] {
            if (m_hooks.onBack)
                m_hooks.onBack();
        });
    } else if (entry.kind == ToolEntry::Kind::Button) {
        connect(button, &_ToolButton::clicked, this, [this, entry, message] {
            if (entry.state != StateAction::None)
                runState(message, entry.state);
            else if (m_hooks.onAction)
                m_hooks.onAction(entry.action);
        });
    }
    return button;
}

void Reader::showMore(QWidget* anchor, const QList<ToolEntry>& entries, const Record& message) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ToolEntry& entry : entries) {
        Argb colour = entry.flagColour ? flagRed() : brand();
        QAction* action = menu->addAction(makeIcon(entry.icon, themeColor(colour)), entry.label);
        connect(action, &QAction::triggered, this, [this, entry, message] {
            if (entry.state != StateAction::None)
                runState(message, entry.state);
            else if (m_hooks.onAction)
                m_hooks.onAction(entry.action);
        });
    }
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void Reader::runState(const Record& message, StateAction state) {
    MailStore::StateChange change;
    switch (state) {
    case StateAction::MarkRead:
    case StateAction::MarkUnread:
        change.isRead = state == StateAction::MarkRead;
        break;
    case StateAction::Flag:
    case StateAction::ClearFlag:
        change.flagged = state == StateAction::Flag;
        break;
    case StateAction::None:
        return;
    }
    detach(m_store.setMessageState(message.integer("id").value_or(0), change));
}

QWidget* Reader::buildRestrictedNotice(const Record& message) {
    std::optional<Record> box =
        MailboxApi::mailboxById(m_store, message.integer("mailbox_id").value_or(0));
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
    auto* text = new QLabel(QStringLiteral("Archive, delete and read status don't reach ") +
                                box->text("address") + QStringLiteral(" yet."),
                            strip);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    styleText(text, ink(), 12.5);
    row->addWidget(text, 1);
    auto* allow = new QPushButton(QStringLiteral("Allow"), strip);
    setButtonKind(allow, ButtonKind::Text);
    connect(allow, &QPushButton::clicked, this, [this] {
        if (m_hooks.onAction)
            m_hooks.onAction(QStringLiteral("reconnect"));
    });
    row->addWidget(allow);
    return strip;
}

QWidget* Reader::buildHeader(const Record& message) {
    _Header::Hooks hooks;
    if (m_hooks.onFindMailWith && m_hooks.place == ReaderPlace::Pane)
        hooks.findMailWith = m_hooks.onFindMailWith;
    hooks.writeTo = [this](const QString& address) { onRespondTo(address); };
    hooks.copy = [this](const QString& address) { copyAddress(address); };
    return new _Header(message, ownAddresses(m_store), hooks,
                       m_wideHeader ? HeaderLayout::TimeBeside : HeaderLayout::TimeBelow, this);
}

void Reader::onRespondTo(const QString& address) {
    Record preset;
    preset.setText("title", QStringLiteral("New message"));
    if (std::optional<Record> selected = m_store.selected())
        preset.set("mailbox_id", selected->value("mailbox_id"));
    preset.setText("recipient", address);
    preset.setText("subject", QString());
    preset.setText("body", QString());
    if (m_hooks.onCompose)
        m_hooks.onCompose(preset);
}

void Reader::copyAddress(const QString& address) {
    if (auto& clipboard = platform().clipboard)
        clipboard->setText(address);
    if (m_hooks.showNotice) {
        m_hooks.showNotice(Notice{QStringLiteral("Copied ") + address,
                                  NoticeLength::Confirmation,
                                  NoticeOrder::AfterCurrent,
                                  {}});
    }
}

} // namespace tarnwick
