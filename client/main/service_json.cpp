/*
 * Turns service replies into records or typed errors. `_json` accepts only a 200 reply that
 * carries a JSON map. `_liveJson` first checks a 409 for the reconnect flag and, through
 * markNeedsReconnect, updates the stored mailbox before throwing.
 */
#include "client/main/service_json.h"

#include "client/main/errors.h"
#include "client/main/mail_store.h"

namespace tarnwick {

Record MailboxApi::_json(const Reply& reply) {
    std::optional<Record> map = jsonMap(reply);
    // A body that is not a JSON map counts as unreachable, even when the status is 200.
    if (!map)
        throw AccountError(texts::unreachable);
    if (reply.status == 200)
        return *map;
    if (map->contains(u"error"))
        throw AccountError(map->isText(u"error") ? map->text(u"error")
                                                 : QString::fromUtf8(map->nestedJson(u"error")));
    throw AccountError(texts::somethingWrong);
}

std::optional<Record> markNeedsReconnect(MailStore& store, qint64 mailboxId) {
    // The loop works on references, so the flag is changed in the store's own record and not only
    // in the returned one.
    for (Record& box : store.boxes) {
        if (box.integer(u"id") == mailboxId) {
            box.setBool(u"can_modify", false);
            return box;
        }
    }
    return std::nullopt;
}

Record LiveFolders::_liveJson(MailStore& store, const Reply& reply, qint64 mailboxId) {
    if (reply.status == 409) {
        std::optional<Record> map = jsonMap(reply);
        if (map && map->isTrue(u"reconnect")) {
            std::optional<Record> box = markNeedsReconnect(store, mailboxId);
            // When no stored mailbox has that id, the reply's own map travels with the exception
            // instead.
            throw ReconnectNeeded(box ? *box : *map);
        }
    }
    return MailboxApi::_json(reply);
}

} // namespace tarnwick
