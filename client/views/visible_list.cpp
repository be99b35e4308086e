#include "client/store/mail_store.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/search/search_match.h"

#include <algorithm>

namespace tarnwick {
namespace {

const Key& idKey() {
    static const Key key("id");
    return key;
}

const Key& snoozedUntilKey() {
    static const Key key("snoozed_until");
    return key;
}

std::optional<Record> findById(const RecordList& list, qint64 id) {
    for (const Record& message : list)
        if (message.integer(idKey()) == id)
            return message;
    return std::nullopt;
}

bool liveFolderIs(const std::optional<Record>& liveFolder, QStringView marker) {
    static const Key id("id");
    return liveFolder && liveFolder->text(id) == marker;
}

// The filter of one local view, decided once per list rather than once per message.
class ViewFilter {
public:
    // A server-side view shows every message it loaded.
    static ViewFilter everything(qint64 nowMs) { return ViewFilter(Kind::Everything, nowMs); }

    ViewFilter(const QString& folder, qint64 nowMs) : m_nowMs(nowMs) {
        if (folder == u"All inboxes")
            m_kind = Kind::Inbox;
        else if (folder == u"Unread")
            m_kind = Kind::Unread;
        else if (folder == u"Flagged")
            m_kind = Kind::Flagged;
        else if (folder == u"Sent")
            m_kind = Kind::Sent;
        else if (folder == u"Snoozed")
            m_kind = Kind::Snoozed;
        else
            m_address = folder.toUtf8(); // a mailbox's inbox; other names keep nothing
    }

    // `mayBeSnoozed` is false when the message has no snooze time at all, which spares
    // reading one for every message of a large list.
    bool passes(const Record& message, bool mayBeSnoozed) const {
        static const Key address("address");
        static const Key isRead("is_read");
        const auto inboxNow = [&] {
            return isInboxFolder(message) && !(mayBeSnoozed && isSnoozedAt(message, m_nowMs));
        };
        switch (m_kind) {
        case Kind::Everything:
            return true;
        case Kind::Inbox:
            return inboxNow();
        case Kind::Unread:
            return message.isFalse(isRead) && inboxNow();
        case Kind::Flagged:
            return isFlagged(message) && inboxNow();
        case Kind::Sent:
            return isSent(message);
        case Kind::Snoozed:
            return mayBeSnoozed && isSnoozedAt(message, m_nowMs);
        case Kind::Mailbox:
            return message.isText(address) && message.utf8(address) == m_address && inboxNow();
        }
        return false;
    }

private:
    enum class Kind { Everything, Inbox, Unread, Flagged, Sent, Snoozed, Mailbox };
    ViewFilter(Kind kind, qint64 nowMs) : m_kind(kind), m_nowMs(nowMs) {}

    Kind m_kind = Kind::Mailbox;
    QByteArray m_address;
    qint64 m_nowMs;
};

// Soonest to wake first; the ISO texts compare as plain text.
void sortBySnoozeText(RecordList& list) {
    std::sort(list.begin(), list.end(), [](const Record& a, const Record& b) {
        return a.utf8(snoozedUntilKey()) < b.utf8(snoozedUntilKey());
    });
}

// Latest sort time first. The times are read once into a side list, not on every comparison.
void sortBySortTime(RecordList& list, qint64 nowMs) {
    std::vector<std::pair<qint64, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(sortTimeMs(list[i], nowMs), i);
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    RecordList sorted;
    sorted.reserve(list.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(list[key.second]));
    list = std::move(sorted);
}

} // namespace

RecordList MailStore::visible() const {
    const qint64 now = nowMs();
    const bool live = liveFolder.has_value();
    const RecordList& source = live ? liveMessages : messages;
    const ViewFilter view = live ? ViewFilter::everything(now) : ViewFilter(folder, now);
    // Results of the search in all folders were matched by the service already.
    const bool searched = !liveFolderIs(liveFolder, u"__SEARCH__");
    const SearchQuery query = searched ? searchQuery() : SearchQuery();
    const SearchMatcher matcher(query, now, _searchNarrowing.next(query));

    RecordList shown;
    shown.reserve(source.size());
    bool anySnoozeTime = false;
    for (const Record& message : source) {
        // The search first: its texts sit apart from the record's keys, so a message it rules
        // out never has its keys read.
        if (!matcher.matches(message))
            continue;
        const bool hasSnoozeTime = message.isText(snoozedUntilKey());
        if (!view.passes(message, hasSnoozeTime))
            continue;
        anySnoozeTime = anySnoozeTime || hasSnoozeTime;
        shown.push_back(message);
    }
    if (live)
        return shown;
    if (folder == u"Snoozed")
        sortBySnoozeText(shown);
    else if (anySnoozeTime) // otherwise `messages` is already newest first
        sortBySortTime(shown, now);
    return shown;
}

std::optional<Record> MailStore::selected() const {
    if (!selectedId)
        return std::nullopt;
    return findById(liveFolder ? liveMessages : messages, *selectedId);
}

std::optional<Record> MailStore::_message(qint64 id) const {
    if (auto found = findById(messages, id))
        return found;
    if (liveFolderIs(liveFolder, u"__ARCHIVE__"))
        return findById(liveMessages, id);
    return std::nullopt;
}

void MailStore::chooseFolder(const QString& name) {
    folder = name;
    liveFolder.reset();
    liveMessages.clear();
    selectedId.reset();
    changed();
}

void MailStore::choose(std::optional<qint64> id) {
    selectedId = id;
    changed();
}

int MailStore::unreadCount(const std::optional<QString>& address) const {
    static const Key addressKey("address");
    const qint64 now = nowMs();
    const QByteArray wanted = address ? address->toUtf8() : QByteArray();
    return int(std::count_if(messages.begin(), messages.end(), [&](const Record& message) {
        if (address && !(message.isText(addressKey) && message.utf8(addressKey) == wanted))
            return false;
        return isUnreadAt(message, now);
    }));
}

int MailStore::flaggedCount() const {
    const qint64 now = nowMs();
    return int(std::count_if(messages.begin(), messages.end(), [&](const Record& message) {
        return isFlagged(message) && isInboxAt(message, now);
    }));
}

int MailStore::unsyncedDraftCount() const {
    static const Key local("local");
    return int(std::count_if(drafts.begin(), drafts.end(),
                             [](const Record& draft) { return draft.isTrue(local); }));
}

} // namespace tarnwick
