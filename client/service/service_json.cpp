#include "client/service/service_json.h"

#include "client/service/errors.h"

namespace tarnwick {

Record MailboxApi::json(const Reply& reply) {
    std::optional<Record> map = jsonMap(reply);
    if (!map)
        throw AccountError(texts::unreachable);
    if (reply.status == 200)
        return *map;
    if (map->contains(u"error"))
        throw AccountError(map->isText(u"error") ? map->text(u"error")
                                                 : QString::fromUtf8(map->nestedJson(u"error")));
    throw AccountError(texts::somethingWrong);
}

} // namespace tarnwick
