#include "client/views/mail_counts.h"

#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/store/mail_store.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarnwick {

// The counts and what they were counted from.
struct CountsMemo {
    MailCounts counts;
    quint64 edits = 0;
    quint64 messages = 0;
    quint64 drafts = 0;
};

namespace {

// Counts per mailbox address. A user has a few mailboxes and mail mostly comes in runs of one
// mailbox, so a short list tried from the last match on beats hashing every address.
struct AddressTally {
    std::vector<std::pair<QByteArray, int>> counts;
    size_t last = 0;

    void add(QByteArrayView address) {
        if (last < counts.size() && counts[last].first == address) {
            ++counts[last].second;
            return;
        }
        for (last = 0; last < counts.size(); ++last) {
            if (counts[last].first == address) {
                ++counts[last].second;
                return;
            }
        }
        counts.emplace_back(address.toByteArray(), 1);
    }
};

} // namespace

int MailCounts::unreadOf(const QString& address) const {
    return unreadByAddress.value(address.toUtf8());
}

MailCounts countMail(const RecordList& messages, const RecordList& drafts, qint64 nowMs) {
    const Key& addressKey = jsonKeys::address;
    const Key& isRead = jsonKeys::isRead;
    const Key& snoozedUntil = jsonKeys::snoozedUntil;
    MailCounts counts;
    counts.drafts = int(drafts.size());
    AddressTally tally;
    for (const Record& message : messages) {
        bool snoozed = false;
        if (message.isText(snoozedUntil)) {
            if (auto until = parseTimeMs(message.utf8(snoozedUntil))) {
                snoozed = *until > nowMs;
                if (snoozed)
                    counts.heldUntilMs = std::min(counts.heldUntilMs, *until);
                else
                    counts.heldFromMs = std::max(counts.heldFromMs, *until);
            }
        }
        counts.snoozed += snoozed ? 1 : 0;
        if (snoozed || !isInboxFolder(message))
            continue;
        if (isFlagged(message))
            ++counts.flagged;
        if (message.isFalse(isRead)) {
            ++counts.unread;
            if (message.isText(addressKey))
                tally.add(message.utf8(addressKey));
        }
    }
    for (const auto& [address, count] : tally.counts)
        counts.unreadByAddress.insert(address, count);
    return counts;
}

quint64 listIdentity(const RecordList& list) {
    quint64 hash = 1469598103934665603ULL ^ list.size();
    for (const Record& record : list)
        hash = (hash ^ quint64(quintptr(record.identity()))) * 1099511628211ULL;
    return hash;
}

const MailCounts& mailCounts(const MailStore& store) {
    std::shared_ptr<CountsMemo>& memo = store.viewCaches().counts;
    const qint64 now = nowMs();
    const quint64 edits = recordEdits();
    const quint64 messages = listIdentity(store.messages);
    const quint64 drafts = listIdentity(store.drafts);
    if (memo && memo->edits == edits && memo->messages == messages && memo->drafts == drafts &&
        memo->counts.holdsAt(now))
        return memo->counts;
    if (!memo)
        memo = std::make_shared<CountsMemo>();
    memo->counts = countMail(store.messages, store.drafts, now);
    memo->edits = edits;
    memo->messages = messages;
    memo->drafts = drafts;
    return memo->counts;
}

} // namespace tarnwick
