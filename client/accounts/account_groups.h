#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QStringList>

#include <vector>

namespace tarnwick {

class MailStore;

namespace texts {
inline const QString tarnwickGroup = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Tarnwick"));
inline const QString microsoftGroup = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Microsoft"));
inline const QString googleGroup = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Google"));
inline const QString imapGroup = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Other (IMAP)"));
inline const QString ungrouped = QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Ungrouped"));
} // namespace texts

// The preference that holds the grouping mode, and its values; anything else groups nothing.
inline const QString groupingPreference = QStringLiteral("account_grouping");
namespace groupingMode {
inline const QString none = QStringLiteral("none");
inline const QString provider = QStringLiteral("provider");
inline const QString custom = QStringLiteral("custom");
} // namespace groupingMode

// One heading of the sidebar's accounts and its mailboxes, in the store's order. A name of ""
// is the single group shown without a heading.
struct AccountGroup {
    QString name;
    RecordList boxes;
};

// The mailboxes whose address, label or group contains the filter, trimmed, in any letter case.
RecordList filterMailboxes(const RecordList& mailboxes, const QString& filter);

// The groups to show for a grouping mode: by provider (Tarnwick, Microsoft, Google, Other
// (IMAP)), by the user's groups (sorted without regard to case, then "Ungrouped"), leaving
// out groups with no mailbox; for any other mode one unnamed group, even when it is empty.
std::vector<AccountGroup> groupAccounts(const RecordList& mailboxes, const QString& grouping,
                                        const QString& filter);

namespace Organizing {

// The distinct group names the user's mailboxes carry, sorted without regard to case.
QStringList accountGroups(const MailStore& store);

// Puts a mailbox in a group ("" for none) at once, then at the service; the service's answer
// is kept and cached. A failure puts the old group back and goes to the caller.
QCoro::Task<> setAccountGroup(MailStore& store, Record mailbox, QString name);

} // namespace Organizing

} // namespace tarnwick
