#pragma once

#include "client/base/record.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

// What the service answered: its status, its Content-Type header and the raw body.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// The body as text, decoded by the Content-Type's charset: "application/json" without a
// charset is strict UTF-8; a UTF-8, Latin-1 or ASCII charset decodes strictly as named; no
// Content-Type or an unknown charset is Latin-1. Malformed bytes give nullopt.
std::optional<QString> decodeBody(const Reply& reply);

// The same decoding, giving UTF-8 bytes ready for the JSON parser.
std::optional<QByteArray> utf8Body(const Reply& reply);

// The body as a JSON map, or nullopt when it is not one (bad bytes, bad JSON, another shape).
std::optional<Record> jsonMap(const Reply& reply);

} // namespace tarnwick
