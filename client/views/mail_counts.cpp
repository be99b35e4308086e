#include "client/views/mail_counts.h"

#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/store/mail_store.h"
#include "client/views/list_follower.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// What one message adds to the counts.
struct MailShare {
    bool snoozed = false;
    bool flagged = false;
    bool unread = false;
    QByteArray address; // of unread mail that names its mailbox
    bool none() const { return !snoozed && !flagged && !unread; }
};

// More changed messages than this are counted again from scratch.
constexpr size_t changesFollowed = 2048;

} // namespace

// The counts kept current, with each message's share of them, so that a change is applied as
// the difference of the changed messages' shares. Messages that add nothing (read, unflagged,
// awake: most of a mailbox) have no entry.
struct CountsMemo {
    MailCounts counts;
    ListFollower follower;
    std::unordered_map<const void*, MailShare> shares;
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

namespace {

// The message's share at `nowMs`; its snooze time narrows the span over which the counts hold.
MailShare shareOf(const Record& message, qint64 nowMs, MailCounts& counts) {
    const Key& addressKey = jsonKeys::address;
    const Key& snoozedUntil = jsonKeys::snoozedUntil;
    MailShare share;
    if (message.isText(snoozedUntil)) {
        if (auto until = parseTimeMs(message.utf8(snoozedUntil))) {
            share.snoozed = *until > nowMs;
            if (share.snoozed)
                counts.heldUntilMs = std::min(counts.heldUntilMs, *until);
            else
                counts.heldFromMs = std::max(counts.heldFromMs, *until);
        }
    }
    if (share.snoozed || !isInboxFolder(message))
        return share;
    share.flagged = isFlagged(message);
    share.unread = message.isFalse(jsonKeys::isRead);
    if (share.unread && message.isText(addressKey))
        share.address = message.utf8(addressKey).toByteArray();
    return share;
}

void addShare(MailCounts& counts, const MailShare& share, int sign) {
    counts.snoozed += share.snoozed ? sign : 0;
    counts.flagged += share.flagged ? sign : 0;
    counts.unread += share.unread ? sign : 0;
    if (!share.unread || share.address.isNull())
        return;
    int& unread = counts.unreadByAddress[share.address];
    unread += sign;
    if (unread == 0) // as a fresh count has it: an address without unread mail is absent
        counts.unreadByAddress.remove(share.address);
}

void countAgain(CountsMemo& memo, const RecordList& messages, const RecordList& drafts,
                qint64 nowMs) {
    memo.counts = countMail(messages, drafts, nowMs);
    memo.shares.clear();
    MailCounts spans;
    for (const Record& message : messages)
        if (MailShare share = shareOf(message, nowMs, spans); !share.none())
            memo.shares.emplace(message.identity(), std::move(share));
}

void dropShare(CountsMemo& memo, const Record& message) {
    auto found = memo.shares.find(message.identity());
    if (found == memo.shares.end())
        return;
    addShare(memo.counts, found->second, -1);
    memo.shares.erase(found);
}

void takeShare(CountsMemo& memo, const Record& message, qint64 nowMs) {
    MailShare share = shareOf(message, nowMs, memo.counts);
    if (share.none())
        return;
    addShare(memo.counts, share, +1);
    memo.shares.emplace(message.identity(), std::move(share));
}

} // namespace

quint64 listIdentity(const RecordList& list) {
    quint64 hash = 1469598103934665603ULL ^ list.size();
    for (const Record& record : list)
        hash = (hash ^ quint64(quintptr(record.identity()))) * 1099511628211ULL;
    return hash;
}

const MailCounts& mailCounts(const MailStore& store) {
    std::shared_ptr<CountsMemo>& memo = store.viewCaches().counts;
    const qint64 now = nowMs();
    if (!memo)
        memo = std::make_shared<CountsMemo>();
    const ListChange change = memo->follower.follow(store.messages, changesFollowed);
    // A snooze that ended, or a clock set back, changes shares no record change shows.
    if (change.startOver || !memo->counts.holdsAt(now)) {
        countAgain(*memo, store.messages, store.drafts, now);
        return memo->counts;
    }
    for (const Record& message : change.removed)
        dropShare(*memo, message);
    for (const Record& message : change.edited) {
        dropShare(*memo, message);
        takeShare(*memo, message, now);
    }
    for (const Record& message : change.added)
        takeShare(*memo, message, now);
    memo->counts.drafts = int(store.drafts.size());
    return memo->counts;
}

} // namespace tarnwick
