#include "client/reader/conversation.h"

#include "client/base/message_time.h"
#include "client/store/mail_store.h"

#include <algorithm>

namespace tarnwick {

RecordList conversation(const MailStore& store, const Record& message) {
    QString thread = message.text("thread");
    if (thread.isEmpty() || message.isTrue("live"))
        return {};
    std::optional<qint64> id = message.integer("id");
    std::optional<qint64> mailboxId = message.integer("mailbox_id");
    RecordList others;
    for (const Record& candidate : store.messages) {
        if (candidate.integer("id") != id && candidate.integer("mailbox_id") == mailboxId &&
            candidate.text("thread") == thread)
            others.push_back(candidate);
    }
    auto key = [](const Record& record) {
        return std::pair(parseTimeMs(record.utf8("received_at")).value_or(0),
                         record.integer("id").value_or(0));
    };
    std::sort(others.begin(), others.end(),
              [&key](const Record& a, const Record& b) { return key(a) < key(b); });
    return others;
}

} // namespace tarnwick
