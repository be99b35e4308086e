/*
 * Builds and refreshes the sidebar: a New mail button, a scrolled list of favourite views and
 * account rows with an optional account filter, and a sync status line. refresh() turns the store
 * into NavEntry lists, and place() either updates the existing NavItem widgets or replaces them.
 * Every item click reaches activate() with the entry's key. The key alone decides the outcome: a
 * group heading folds or unfolds, a "mailbox:" key picks that mailbox's inbox, the rules key opens
 * a dialog, and any other key is read back as a view name. The home screen is reached only through
 * the SidebarHandlers passed in.
 */
#include "client/home/ui/sidebar.h"

#include "client/base/shown_text.h"
#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/folders/ui/folder_toggle.h"
#include "client/home/ui/account_rows.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/nav_item.h"
#include "client/home/ui/sidebar_menus.h"
#include "client/organize/ui/rules_dialog.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/views/mail_counts.h"
#include "client/widgets/avatar.h"
#include "client/widgets/icons.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The account filter appears only with six or more mailboxes.
constexpr int findAccountAbove = 5;
// Account rows are keyed as this prefix plus the address. activate() and place() recover the
// address by cutting the prefix's length.
const QString mailboxKeyPrefix = QStringLiteral("mailbox:");

NavEntry view(const View& shown, Icon icon, int count = 0, CountStyle style = CountStyle::Strong,
              const QString& tooltip = {}) {
    NavEntry entry;
    entry.key = shown.name(); // the key stays the English name
    entry.icon = icon;
    entry.label = viewText(shown);
    entry.count = count;
    entry.countStyle = style;
    entry.tooltip = tooltip;
    return entry;
}

QString mailboxTooltip(const Record& box) {
    QString label = box.text("label");
    QString address = box.text("address");
    // Gives "label · address", or the address alone when the mailbox has no label.
    return label.isEmpty() ? address : label + texts::separator + address;
}

} // namespace

int snoozedNow(const MailStore& store) {
    return mailCounts(store).snoozed;
}

Sidebar::Sidebar(MailStore& store, SidebarHandlers handlers, QWidget* parent)
    : QWidget(parent), m_store(store), m_handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    // Both object names get the rail colour, so the scroll area's content widget matches the
    // sidebar. WA_StyledBackground lets this plain QWidget paint its style sheet background.
    setStyleSheet(QStringLiteral("#sidebar, #sidebarContent { background: %1; }")
                      .arg(themeColor(rail()).name()));
    setAccessibleName(tr("Folders and accounts"));
    // buildHeader must run first, because refresh() fills the layouts and reads the filter that it
    // creates.
    buildHeader();
    refresh();
}

void Sidebar::buildHeader() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    auto* newMail =
        new QPushButton(makeIcon(Icon::Edit, themeColor(isDark() ? 0xFF04262A : 0xFFFFFFFF)),
                        shownText(texts::newMail), this);
    setButtonKind(newMail, ButtonKind::Filled);
    connect(newMail, &QPushButton::clicked, this, [this] { m_handlers.compose(); });
    auto* newMailRow = new QHBoxLayout;
    newMailRow->setContentsMargins(12, 0, 12, 4);
    newMailRow->addWidget(newMail);
    column->addLayout(newMailRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the entries themselves; the area scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("sidebarContent"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 8);
    list->setSpacing(0);
    list->addWidget(new SectionLabel(tr("Favourites"), {}, content));
    m_favourites = new QVBoxLayout;
    m_favourites->setSpacing(0);
    list->addLayout(m_favourites);
    list->addSpacing(10);
    list->addWidget(buildAccountsLabel());

    m_filter = new QLineEdit(content);
    m_filter->setPlaceholderText(tr("Find account"));
    m_filter->setAccessibleName(tr("Find account"));
    m_filter->setClearButtonEnabled(true);
    // The built-in clear button is named by its action's text, which Qt leaves empty.
    if (auto* clear = m_filter->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(tr("Clear"));
    QAction* findIcon = m_filter->addAction(makeIcon(Icon::Search, themeColor(faint()), 16),
                                            QLineEdit::LeadingPosition);
    findIcon->setText(tr("Find account"));
    m_filter->setStyleSheet(QStringLiteral("QLineEdit { padding: 3px 6px; }"));
    // Each change to the filter text refilters the account rows.
    connect(m_filter, &QLineEdit::textChanged, this, &Sidebar::refresh);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(12, 4, 12, 6);
    filterRow->addWidget(m_filter);
    list->addLayout(filterRow);

    m_accounts = new QVBoxLayout;
    m_accounts->setSpacing(0);
    list->addLayout(m_accounts);
    m_noMatch = new QLabel(tr("No account matches"), content);
    m_noMatch->setFont(uiFont(12.5));
    m_noMatch->setContentsMargins(16, 6, 12, 6);
    m_noMatch->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(faint()).name()));
    list->addWidget(m_noMatch);
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    column->addWidget(buildStatusLine());
}

QWidget* Sidebar::buildAccountsLabel() {
    auto iconButton = [this](Icon icon, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setIcon(makeIcon(icon, themeColor(sub()), 18));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setFixedSize(26, 26);
        return button;
    };
    QToolButton* grouping = iconButton(Icon::Workspaces, tr("Group accounts"));
    grouping->setPopupMode(QToolButton::InstantPopup);
    // The grouping menu opens on the first click. editGroups and addAccount are optional, so they
    // are checked before being called.
    grouping->setMenu(groupingMenu(m_store, grouping, [this] {
        if (m_handlers.editGroups)
            m_handlers.editGroups();
    }));
    QToolButton* add = iconButton(Icon::Add, tr("Connect another account"));
    connect(add, &QToolButton::clicked, this, [this] {
        if (m_handlers.addAccount)
            m_handlers.addAccount();
    });
    return new SectionLabel(tr("Accounts"), {grouping, add}, this);
}

QWidget* Sidebar::buildStatusLine() {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(14, 8, 12, 10);
    row->setSpacing(8);
    m_statusIcon = new QLabel(line);
    m_statusText = new QLabel(line);
    m_statusText->setFont(uiFont(12));
    m_statusText->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(sub()).name()));
    row->addWidget(m_statusIcon);
    row->addWidget(m_statusText, 1);
    return line;
}

std::vector<NavEntry> Sidebar::favouriteEntries() const {
    const MailCounts& counts = mailCounts(m_store);
    // The Flagged entry must stay at index 2: its selected icon is set by position on the next
    // line.
    std::vector<NavEntry> entries{
        view(ViewKind::AllInboxes, Icon::Inbox, counts.unread),
        view(ViewKind::Unread, Icon::MarkUnread, counts.unread),
        view(ViewKind::Flagged, Icon::OutlinedFlag, counts.flagged, CountStyle::Quiet),
        view(ViewKind::Sent, Icon::Send),
    };
    entries[2].selectedIcon = Icon::Flag;
    // Snoozed appears only while something is snoozed, between Sent and Drafts.
    if (counts.snoozed > 0)
        entries.push_back(view(ViewKind::Snoozed, Icon::Snooze, counts.snoozed, CountStyle::Quiet));
    entries.push_back(view(ViewKind::Drafts, Icon::Drafts, counts.drafts, CountStyle::Quiet));
    entries.push_back(view(ViewKind::Trash, Icon::DeleteOutline));
    entries.push_back(view(ViewKind::Junk, Icon::Report, LiveFolders::junkUnread(m_store),
                           CountStyle::Strong, tr("Mail your providers filtered as junk or spam")));
    entries.push_back(view(ViewKind::Archive, Icon::Archive, 0, CountStyle::Strong,
                           tr("Mail archived by you, your rules or your AI assistant")));
    // An entry is selected when the store's current folder equals the view its key names.
    for (NavEntry& entry : entries)
        entry.selected = m_store.folder == View::fromName(entry.key);
    // Built from a view only for its defaults, then given the rules key and label. It is added
    // after the selection loop, so it is never marked selected.
    NavEntry rules = view(ViewKind::AllInboxes, Icon::Rule, 0, CountStyle::Strong,
                          tr("Sort, flag or file new mail automatically"));
    rules.key = texts::rulesEntry;
    rules.label = shownText(texts::rulesEntry);
    entries.push_back(rules); // a dialog, never a view
    return entries;
}

std::vector<NavEntry> Sidebar::accountEntries() const {
    const MailCounts& counts = mailCounts(m_store);
    std::vector<NavEntry> entries;
    // accountRows applies the filter text and the folded groups. A row is either a group heading,
    // passed through as built, or a mailbox.
    for (const AccountRow& row : accountRows(m_store, m_filter->text(), m_collapsedGroups)) {
        if (row.heading) {
            entries.push_back(*row.heading);
            continue;
        }
        const Record& box = row.mailbox;
        const QString address = box.text("address");
        NavEntry entry;
        entry.key = mailboxKeyPrefix + address;
        entry.leadingDot = accountColor(address);
        entry.label = address;
        entry.tooltip = mailboxTooltip(box);
        entry.error = box.text("last_error");
        entry.count = counts.unreadOf(address);
        entry.selected = m_store.folder == View::mailboxInbox(address);
        entries.push_back(entry);
        // A mailbox without an id gets 0. Its folders are listed only when the mailbox is expanded
        // and its folder list is already in the store.
        const qint64 id = box.integer("id").value_or(0);
        if (!m_store.expandedMailboxes.contains(id))
            continue;
        auto folders = m_store.folderLists.find(id);
        if (folders == m_store.folderLists.end())
            continue;
        for (const Record& folder : folders->second) {
            NavEntry row;
            // Each folder row is keyed by its server-folder view's name, so activate() can turn
            // the key back into that view.
            const View shown = View::serverFolder(id, LiveFolders::folderIdOf(folder));
            row.key = shown.name();
            row.icon = Icon::Folder;
            row.label = folder.text("name");
            row.indent = 22;
            row.selected = m_store.folder == shown;
            entries.push_back(row);
        }
    }
    return entries;
}

void Sidebar::place(QVBoxLayout* layout, std::vector<NavItem*>& items,
                    const std::vector<NavEntry>& entries) {
    // Fast path: when the counts and every key match in order, each widget just takes its new
    // entry and keeps its focus.
    bool sameRows = items.size() == entries.size();
    for (size_t i = 0; sameRows && i < entries.size(); ++i)
        sameRows = items[i]->entry().key == entries[i].key;
    if (sameRows) {
        for (size_t i = 0; i < entries.size(); ++i)
            items[i]->setEntry(entries[i]);
        return;
    }
    // Any difference in count or order deletes and recreates the whole section. Each click handler
    // captures its own key by value.
    for (NavItem* item : items)
        delete item;
    items.clear();
    for (const NavEntry& entry : entries) {
        auto* item = new NavItem(entry, layout->parentWidget());
        connect(item, &NavItem::clicked, this, [this, key = entry.key] { activate(key); });
        // Mailbox rows get a folder toggle for the address after the prefix.
        if (entry.key.startsWith(mailboxKeyPrefix))
            item->setTrailing(new FolderToggle(m_store, entry.key.mid(mailboxKeyPrefix.size())));
        layout->addWidget(item);
        items.push_back(item);
    }
}

void Sidebar::refresh() {
    place(m_favourites, m_favouriteItems, favouriteEntries());
    std::vector<NavEntry> accounts = accountEntries();
    place(m_accounts, m_accountItems, accounts);
    // The filter shows only above five mailboxes. The no-match label shows only when the filter
    // holds non-blank text and no account row survives it.
    m_filter->setVisible(int(m_store.boxes.size()) > findAccountAbove);
    m_noMatch->setVisible(!m_filter->text().trimmed().isEmpty() && accounts.empty());
    refreshStatus();
}

void Sidebar::refreshStatus() {
    const bool offline = m_store.offline;
    m_statusText->setText(statusText());
    // m_statusOffline starts empty, so the first call always draws the icon.
    if (m_statusOffline == offline)
        return; // the icon is drawn again only when it changes
    m_statusOffline = offline;
    Argb iconColor = offline ? tarnwick::palette().noticeIcon : sub();
    m_statusIcon->setPixmap(iconPixmap(offline ? Icon::CloudOff : Icon::CloudDone,
                                       themeColor(iconColor), 16, devicePixelRatioF()));
}

QString Sidebar::statusText() const {
    // Offline wins over syncing. Otherwise the line reports the number of mailboxes.
    if (m_store.offline)
        return tr("Offline · saved mail");
    if (m_store.syncing)
        return tr("Updating…");
    return tr("Up to date · %1 accounts").arg(m_store.boxes.size());
}

void Sidebar::activate(const QString& key) {
    // A key that toggleGroup accepts as a group heading flips its entry in m_collapsedGroups. The
    // rows are then rebuilt on a later pass of the event loop.
    if (toggleGroup(m_collapsedGroups, key)) {
        // Not now: the rows are rebuilt, and the one clicked is still in its click.
        QMetaObject::invokeMethod(this, &Sidebar::refresh, Qt::QueuedConnection);
        return;
    }
    if (key.startsWith(mailboxKeyPrefix)) {
        m_handlers.pick(View::mailboxInbox(key.mid(mailboxKeyPrefix.size())));
        return;
    }
    if (key == texts::rulesEntry) {
        // The dialog belongs to the window and is deleted when it closes. open() returns at once.
        auto* rules = new RulesDialog(m_store, window());
        rules->setAttribute(Qt::WA_DeleteOnClose);
        rules->open();
        return;
    }
    m_handlers.pick(View::fromName(key)); // a server folder's key is its view's name
}

NavItem* Sidebar::item(const QString& key) const {
    // Searches the favourites first, then the accounts, and returns the first item with that key,
    // or null.
    for (const auto* items : {&m_favouriteItems, &m_accountItems}) {
        for (NavItem* item : *items) {
            if (item->entry().key == key)
                return item;
        }
    }
    return nullptr;
}

QStringList Sidebar::itemKeys() const {
    QStringList keys;
    for (const auto* items : {&m_favouriteItems, &m_accountItems}) {
        for (NavItem* item : *items)
            keys << item->entry().key;
    }
    return keys;
}

bool Sidebar::showsNoMatch() const {
    // Uses isHidden, so the answer reflects the label's own state even while the sidebar itself is
    // not shown.
    return !m_noMatch->isHidden();
}

} // namespace tarnwick
