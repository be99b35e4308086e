/*
 * A sidebar toggle that looks up its mailbox by address each time it needs it. A click starts
 * `toggleFolders` without waiting, and the control redraws on every store change. Because nothing
 * is cached but the address, a reloaded mailbox list is picked up.
 */
#include "client/folders/ui/folder_toggle.h"

#include "client/base/async.h"
#include "client/base/json_keys.h"
#include "client/folders/live_folders.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/busy_spinner.h"
#include "client/widgets/icons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tarnwick {

FolderToggle::FolderToggle(MailStore& store, QString address, QWidget* parent)
    : QWidget(parent), m_store(store), m_address(std::move(address)),
      m_button(new QToolButton(this)), m_spinner(new BusySpinner(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The toggle has a fixed size, so swapping button and spinner never shifts the row.
    setFixedSize(22, 22);
    m_button->setFixedSize(22, 22);
    m_spinner->setFixedSize(14, 14);
    m_spinner->setColour(themeColor(sub()));
    connect(m_button, &QToolButton::clicked, this, [this] {
        // A click does nothing once no mailbox has this address.
        if (std::optional<Record> box = mailbox())
            detach(LiveFolders::toggleFolders(m_store, *box));
    });
    // The constructor refreshes once for the initial state; after that, every store change
    // refreshes the control.
    connect(&m_store, &MailStore::storeChanged, this, &FolderToggle::refresh);
    refresh();
}

std::optional<Record> FolderToggle::mailbox() const {
    for (const Record& box : m_store.boxes) {
        if (box.text(jsonKeys::address) == m_address)
            return box;
    }
    return std::nullopt;
}

bool FolderToggle::isLoading() const {
    std::optional<Record> box = mailbox();
    return box && m_store.loadingFolders.contains(box->integer(jsonKeys::id).value_or(0));
}

void FolderToggle::refresh() {
    std::optional<Record> box = mailbox();
    // Without a mailbox, id 0 is used for the lookups below.
    const qint64 id = box ? box->integer(jsonKeys::id).value_or(0) : 0;
    const bool loading = m_store.loadingFolders.contains(id);
    const bool shown = m_store.expandedMailboxes.contains(id);
    // Exactly one of spinner and button is visible at a time.
    m_spinner->setVisible(loading);
    m_button->setVisible(!loading);
    m_button->setToolTip(shown ? tr("Hide folders") : tr("Show folders"));
    // Every account has one: the name says whose folders.
    m_button->setAccessibleName(shown ? tr("Hide folders of %1").arg(m_address)
                                      : tr("Show folders of %1").arg(m_address));
    m_button->setIcon(makeIcon(shown ? Icon::ArrowUp : Icon::ArrowDown, themeColor(sub()), 18));
}

} // namespace tarnwick
