/*
 * Turns a service reply into its JSON map, or into an AccountError whose sentence comes from the
 * map's "error" value.
 */
#include "client/service/service_json.h"

#include "client/service/errors.h"

#include <QLocale>

namespace tarnwick {

QString errorText(const Record& reply, const QString& fallback) {
    const Key error(u"error");
    QString text;
    // Each kind is written as text. A double is written in the shortest form that reads back the
    // same, so 0.1 stays "0.1". Null leaves the text empty, which selects the fallback.
    switch (reply.kind(error)) {
    case ValueKind::Null:
        break;
    case ValueKind::False:
        text = QStringLiteral("false");
        break;
    case ValueKind::True:
        text = QStringLiteral("true");
        break;
    case ValueKind::Integer:
        text = QString::number(*reply.integer(error));
        break;
    case ValueKind::Double:
        text = QString::number(reply.number(error), 'g', QLocale::FloatingPointShortest);
        break;
    case ValueKind::Text:
        text = reply.text(error);
        break;
    case ValueKind::Nested:
        text = QString::fromUtf8(reply.nestedJson(error));
        break;
    }
    return text.isEmpty() ? fallback : text;
}

Record MailboxApi::json(const Reply& reply) {
    std::optional<Record> map = jsonMap(reply);
    // A body that is not a JSON map gives the unreachable sentence whatever its status. A map with
    // any status other than 200, including other 2xx codes, gives its error sentence.
    if (!map)
        throw AccountError(texts::unreachable);
    if (reply.status == 200)
        return *map;
    throw AccountError(errorText(*map, texts::somethingWrong));
}

} // namespace tarnwick
