#pragma once

#include "client/base/record.h"

#include <simdjson.h>

namespace tarnwick {

// Builds a record from a parsed JSON object: texts are copied as UTF-8, nested maps and lists
// are kept as their compact JSON text.
Record recordFromElement(simdjson::dom::object object);

// Parses a JSON text that must be an object.
std::optional<Record> parseRecord(QByteArrayView json);

// Parses a JSON text that must be a list of objects; throws RowsError otherwise.
RecordList rowsFromElement(simdjson::dom::element list);

} // namespace tarnwick
