#include "client/reader/conversation.h"
#include "client/base/json_keys.h"

#include "client/base/message_time.h"
#include "client/store/mail_store.h"

#include <algorithm>

namespace tarnwick {

RecordList conversation(const MailStore& store, const Record& message) {
    QString thread = message.text(jsonKeys::thread);
    if (thread.isEmpty() || message.isTrue(jsonKeys::live))
        return {};
    std::optional<qint64> id = message.integer(jsonKeys::id);
    std::optional<qint64> mailboxId = message.integer(jsonKeys::mailboxId);
    RecordList others;
    for (const Record& candidate : store.messages) {
        if (candidate.integer(jsonKeys::id) != id &&
            candidate.integer(jsonKeys::mailboxId) == mailboxId &&
            candidate.text(jsonKeys::thread) == thread)
            others.push_back(candidate);
    }
    auto key = [](const Record& record) {
        return std::pair(parseTimeMs(record.utf8(jsonKeys::receivedAt)).value_or(0),
                         record.integer(jsonKeys::id).value_or(0));
    };
    std::sort(others.begin(), others.end(),
              [&key](const Record& a, const Record& b) { return key(a) < key(b); });
    return others;
}

} // namespace tarnwick
