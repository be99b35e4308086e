#pragma once

#include "client/base/record.h"
#include "client/home/ui/nav_item.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tarnwick {

class MailStore;

// One row of the sidebar's accounts: a group's heading, or a mailbox.
struct AccountRow {
    std::optional<NavEntry> heading;
    Record mailbox;
};

// The accounts in the groups of the store's grouping preference, kept by the filter: each
// named group's heading (its expand mark, name and number of mailboxes), then its mailboxes
// unless the group is collapsed. While the filter holds text every group shows its mailboxes.
std::vector<AccountRow> accountRows(const MailStore& store, const QString& filter,
                                    const QSet<QString>& collapsed);

// Collapses or expands the group when `key` is a group heading's; false for any other row.
bool toggleGroup(QSet<QString>& collapsed, const QString& key);

} // namespace tarnwick
