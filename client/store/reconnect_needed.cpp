/*
 * Recognises the service's reconnect reply for a live folder, marks that mailbox in the store as
 * unmodifiable, and throws ReconnectNeeded. Any other reply goes on to the ordinary JSON reading.
 */
#include "client/store/reconnect_needed.h"

#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

namespace tarnwick {

std::optional<Record> markNeedsReconnect(MailStore& store, qint64 mailboxId) {
    for (Record& box : store.boxes) {
        // The match changes the record inside store.boxes, and a copy is returned.
        if (box.integer(u"id") == mailboxId) {
            box.setBool(u"can_modify", false);
            return box;
        }
    }
    return std::nullopt;
}

Record LiveFolders::liveJson(MailStore& store, const Reply& reply, qint64 mailboxId) {
    if (reply.status == 409) {
        std::optional<Record> map = jsonMap(reply);
        if (map && map->isTrue(u"reconnect")) {
            std::optional<Record> box = markNeedsReconnect(store, mailboxId);
            // Falls back to the reply map when the store has no such mailbox.
            throw ReconnectNeeded(box ? *box : *map);
        }
    }
    return MailboxApi::json(reply);
}

} // namespace tarnwick
