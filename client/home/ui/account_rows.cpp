/*
 * Turns the store's mailboxes into the flat row list of the sidebar's accounts section, and flips
 * a group between collapsed and expanded when its heading is toggled. accountRows walks the groups
 * from groupAccounts, adding a heading row per named group and then the group's mailboxes when it
 * is shown. Heading keys are the group name behind a fixed prefix; toggleGroup strips that prefix
 * to get the name it keeps in the collapsed set.
 */
#include "client/home/ui/account_rows.h"

#include "client/accounts/account_groups.h"
#include "client/base/shown_text.h"
#include "client/organize/preferences.h"
#include "client/store/mail_store.h"

namespace tarnwick {
namespace {

// Marks a row key as a group heading; toggleGroup tells headings from mailbox rows by this prefix.
const QString headingKeyPrefix = QStringLiteral("group:");

} // namespace

std::vector<AccountRow> accountRows(const MailStore& store, const QString& filter,
                                    const QSet<QString>& collapsed) {
    const bool filtering = !filter.trimmed().isEmpty();
    std::vector<AccountRow> rows;
    for (const AccountGroup& group :
         groupAccounts(store.boxes, Organizing::accountGrouping(store), filter)) {
        // Text in the filter overrides collapsing, so matching mailboxes are never hidden inside a
        // folded group.
        const bool shown = filtering || !collapsed.contains(group.name);
        // A group with an empty name gets no heading row; its mailboxes are still listed unless
        // the empty name is in the collapsed set.
        if (!group.name.isEmpty()) {
            NavEntry heading;
            heading.key = headingKeyPrefix + group.name;
            heading.icon = shown ? Icon::ExpandMore : Icon::ChevronRight;
            heading.label = shownText(group.name);
            heading.count = int(group.boxes.size());
            heading.countStyle = CountStyle::Quiet;
            heading.expanded = shown;
            // A heading row carries an empty Record in place of a mailbox.
            rows.push_back({heading, Record()});
        }
        if (!shown)
            continue;
        for (const Record& box : group.boxes)
            rows.push_back({std::nullopt, box});
    }
    return rows;
}

bool toggleGroup(QSet<QString>& collapsed, const QString& key) {
    if (!key.startsWith(headingKeyPrefix))
        return false;
    const QString name = key.mid(headingKeyPrefix.size());
    // remove returns false when the name was absent, so one call flips the state: a collapsed
    // group is expanded, an expanded one collapsed.
    if (!collapsed.remove(name))
        collapsed.insert(name);
    return true;
}

} // namespace tarnwick
