/*
 * Turns the store's mailbox records into the sidebar's account headings and moves a mailbox
 * between the user's groups. groupAccounts first narrows the list with filterMailboxes. It then
 * splits the list by provider, by user group, or not at all, depending on the grouping mode.
 * Inside each heading the mailboxes keep the list's order. setAccountGroup changes the record
 * before the service is asked and announces it through store.changed(). It then either takes the
 * group the service sends back or puts the old value back, announcing each change.
 */
#include "client/accounts/account_groups.h"

#include "client/base/json_keys.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tarnwick {
namespace {

// Field names read from each mailbox record; groupKey also names the single field of the update
// request's body.
const Key groupKey{"group"};
const Key providerKey{"provider"};
const Key labelKey{"label"};

// Group names sort without regard to case; equal lower-case forms keep their order.
void sortNames(QStringList& names) {
    // The lower-case forms compare with QString's operator<, so {"work", "Family", "Art"} becomes
    // Art, Family, work.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
}

// Each non-empty name is kept once, compared exactly. "Work" and "work" stay two names, and the
// stable sort keeps them in the order they were first seen.
QStringList distinctGroups(const RecordList& mailboxes) {
    QStringList names;
    for (const Record& box : mailboxes) {
        const QString name = box.text(groupKey);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    sortNames(names);
    return names;
}

// Headings that ended up with no mailbox are dropped here, so neither grouped view shows an empty
// heading.
void addUnlessEmpty(std::vector<AccountGroup>& groups, AccountGroup group) {
    if (!group.boxes.empty())
        groups.push_back(std::move(group));
}

std::vector<AccountGroup> byProvider(const RecordList& kept) {
    // Headings come out in this fixed order. A mailbox joins one only when its provider text is
    // exactly the lower-case value: "Google" or a missing provider matches none of them.
    const std::pair<QString, const char*> kinds[] = {
        {texts::tarnwickGroup, "tarnwick"},
        {texts::microsoftGroup, "microsoft"},
        {texts::googleGroup, "google"},
    };
    std::vector<AccountGroup> groups;
    // Built last and appended last, so Other (IMAP) always follows the named providers.
    AccountGroup other{texts::imapGroup, {}};
    for (const auto& [name, provider] : kinds) {
        AccountGroup group{name, {}};
        for (const Record& box : kept) {
            if (box.text(providerKey) == QLatin1String(provider))
                group.boxes.push_back(box);
        }
        addUnlessEmpty(groups, std::move(group));
    }
    // A second pass picks up every mailbox the three matches above left out, including those with
    // no provider, so each mailbox lands in exactly one heading.
    for (const Record& box : kept) {
        const QString provider = box.text(providerKey);
        const bool known = std::any_of(std::begin(kinds), std::end(kinds), [&](const auto& kind) {
            return provider == QLatin1String(kind.second);
        });
        if (!known)
            other.boxes.push_back(box);
    }
    addUnlessEmpty(groups, std::move(other));
    return groups;
}

std::vector<AccountGroup> byUserGroup(const RecordList& kept) {
    std::vector<AccountGroup> groups;
    for (const QString& name : distinctGroups(kept)) {
        AccountGroup group{name, {}};
        for (const Record& box : kept) {
            if (box.text(groupKey) == name)
                group.boxes.push_back(box);
        }
        // No emptiness check is needed: each name came from a mailbox in kept, so the group holds
        // at least that one.
        groups.push_back(std::move(group));
    }
    // Mailboxes with no group, or an empty one, form the trailing Ungrouped heading, which is left
    // out when empty.
    AccountGroup rest{texts::ungrouped, {}};
    for (const Record& box : kept) {
        if (box.text(groupKey).isEmpty())
            rest.boxes.push_back(box);
    }
    addUnlessEmpty(groups, std::move(rest));
    return groups;
}

// The request's body; built outside the coroutine, where braced JSON trips g++ 12.
QByteArray groupChange(const QString& name) {
    return QJsonDocument(QJsonObject{{groupKey.name(), name}}).toJson(QJsonDocument::Compact);
}

} // namespace

RecordList filterMailboxes(const RecordList& mailboxes, const QString& filter) {
    // An all-space filter trims to empty and returns the whole list unchanged.
    const QString wanted = filter.trimmed().toLower();
    if (wanted.isEmpty())
        return mailboxes;
    RecordList kept;
    for (const Record& box : mailboxes) {
        for (const Key& key : {jsonKeys::address, labelKey, groupKey}) {
            if (box.text(key).toLower().contains(wanted)) {
                kept.push_back(box);
                break;
            }
        }
    }
    return kept;
}

std::vector<AccountGroup> groupAccounts(const RecordList& mailboxes, const QString& grouping,
                                        const QString& filter) {
    RecordList kept = filterMailboxes(mailboxes, filter);
    if (grouping == groupingMode::provider)
        return byProvider(kept);
    if (grouping == groupingMode::custom)
        return byUserGroup(kept);
    // Any other mode, including none or an unknown value, gives one heading with every kept
    // mailbox, even when none matched the filter.
    return {AccountGroup{QString(), std::move(kept)}};
}

namespace Organizing {

QStringList accountGroups(const MailStore& store) {
    // Reads every mailbox in the store, unfiltered, so a group hidden by the sidebar's filter is
    // still offered.
    return distinctGroups(store.boxes);
}

QCoro::Task<> setAccountGroup(MailStore& store, Record mailbox, QString name) {
    // The value is undefined when the mailbox had no group key, which lets the rollback remove the
    // key instead of writing an empty group.
    const QJsonValue before = mailbox.value(groupKey);
    mailbox.setText(groupKey, name.trimmed());
    // Announced before the request, so views show the new group while the service is still
    // answering.
    store.changed();
    try {
        Request request;
        request.pathValues =
            QStringList{QString::number(mailbox.integer(jsonKeys::id).value_or(0))};
        request.body = groupChange(name);
        Record reply = MailboxApi::json(co_await store.call(endpoints::updateMailbox, request));
        const std::optional<Record> saved = reply.map("mailbox");
        const QJsonValue group = saved ? saved->value(groupKey) : QJsonValue();
        // The service's answer replaces the local value. A reply with no mailbox object, or one
        // with no group, removes the key.
        if (group.isUndefined())
            mailbox.remove(groupKey);
        else
            mailbox.set(groupKey, group);
    } catch (...) {
        if (before.isUndefined())
            mailbox.remove(groupKey);
        else
            mailbox.set(groupKey, before);
        // Announced again so views drop the group that was shown early, before the exception
        // reaches the caller.
        store.changed();
        throw;
    }
    store.changed();
    // The cache is saved only after the service has accepted the change.
    co_await store.saveCache();
}

} // namespace Organizing

} // namespace tarnwick
