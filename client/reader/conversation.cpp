#include "client/reader/conversation.h"
#include "client/base/json_keys.h"

#include "client/base/message_time.h"
#include "client/store/mail_store.h"
#include "client/views/list_follower.h"

#include <algorithm>

namespace tarnwick {
namespace {

// More changed messages than this look through the whole list again.
constexpr size_t changesApplied = 256;

} // namespace

// The last message whose conversation was asked for, and the other messages of it. The reader
// asks again after every store change, and a pass over every message for each would cost more
// than the rest of the redraw; so the list is followed and only the changed messages are tested.
struct ConversationMemo {
    Record message; // held, so that no other record object can take its identity
    std::optional<qint64> id;
    std::optional<qint64> mailboxId;
    QByteArray thread;
    ListFollower follower;
    RecordList others; // in list order

    bool isFor(const Record& candidate) const {
        return candidate.sameObject(message) && candidate.integer(jsonKeys::id) == id &&
               candidate.integer(jsonKeys::mailboxId) == mailboxId &&
               candidate.utf8(jsonKeys::thread) == thread;
    }
    bool belongs(const Record& candidate) const {
        // The mailbox first: an integer read rules most messages out.
        return candidate.integer(jsonKeys::mailboxId) == mailboxId &&
               candidate.utf8(jsonKeys::thread) == thread && candidate.integer(jsonKeys::id) != id;
    }
    void lookThrough(const RecordList& messages) {
        others.clear();
        for (const Record& candidate : messages)
            if (belongs(candidate))
                others.push_back(candidate);
    }
    void apply(const ListChange& change) {
        for (const RecordList* leaving : {&change.removed, &change.edited})
            for (const Record& record : *leaving)
                std::erase_if(others,
                              [&](const Record& other) { return other.sameObject(record); });
        for (const RecordList* coming : {&change.edited, &change.added})
            for (const Record& record : *coming)
                if (belongs(record))
                    others.push_back(record);
    }
};

RecordList conversation(const MailStore& store, const Record& message) {
    const QByteArrayView thread = message.utf8(jsonKeys::thread);
    if (thread.isEmpty() || message.isTrue(jsonKeys::live))
        return {};
    std::shared_ptr<ConversationMemo>& memo = store.viewCaches().conversation;
    if (!memo)
        memo = std::make_shared<ConversationMemo>();
    const bool same = memo->isFor(message);
    const ListChange change = memo->follower.follow(store.messages, changesApplied);
    if (same && !change.startOver) {
        memo->apply(change);
    } else {
        memo->message = message;
        memo->id = message.integer(jsonKeys::id);
        memo->mailboxId = message.integer(jsonKeys::mailboxId);
        memo->thread = thread.toByteArray();
        memo->lookThrough(store.messages);
    }
    RecordList others = memo->others;
    auto key = [](const Record& record) {
        return std::pair(parseTimeMs(record.utf8(jsonKeys::receivedAt)).value_or(0),
                         record.integer(jsonKeys::id).value_or(0));
    };
    std::sort(others.begin(), others.end(),
              [&key](const Record& a, const Record& b) { return key(a) < key(b); });
    return others;
}

} // namespace tarnwick
