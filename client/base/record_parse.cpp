/*
 * Turns JSON text parsed with simdjson into records. Each thread reuses one parser, and
 * recordFromElement copies an object's fields into a RecordBuilder by their JSON type. parseRecord
 * handles one object and answers nullopt on any failure. rowsFromJson and rowsFromElement handle
 * lists of objects and throw RowsError instead.
 */
#include "client/base/record_parse.h"

#include "client/base/record_data.h"

namespace tarnwick {
namespace {

// One parser per thread keeps its buffers between calls, and worker threads can parse at the same
// time without sharing one.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Key::fromUtf8 keeps a thread-local cache, so the same few field names seen again and again
// mostly skip the shared key table's lock.
quint16 keyId(std::string_view name) {
    return Key::fromUtf8(name).id();
}

} // namespace

Record recordFromElement(simdjson::dom::object object) {
    RecordBuilder builder;
    builder.reserve(object.size(), 0);
    for (auto field : object) {
        quint16 key = keyId(field.key);
        simdjson::dom::element value = field.value;
        switch (value.type()) {
        case simdjson::dom::element_type::NULL_VALUE:
            builder.addNull(key);
            break;
        case simdjson::dom::element_type::BOOL:
            builder.addBool(key, bool(value.get_bool()));
            break;
        case simdjson::dom::element_type::INT64:
            builder.addInteger(key, int64_t(value.get_int64()));
            break;
        case simdjson::dom::element_type::UINT64:
            // Beyond qint64: kept as a number, as a JSON reader would.
            builder.addDouble(key, double(uint64_t(value.get_uint64())));
            break;
        case simdjson::dom::element_type::DOUBLE:
            builder.addDouble(key, double(value.get_double()));
            break;
        case simdjson::dom::element_type::STRING:
            builder.addText(key, std::string_view(value.get_string()));
            break;
        case simdjson::dom::element_type::ARRAY:
        case simdjson::dom::element_type::OBJECT:
            // Nested maps and lists are not turned into records; minify gives their compact JSON
            // text, which the record keeps as is.
            builder.addNested(key, simdjson::minify(value));
            break;
        }
    }
    return builder.finish();
}

std::optional<Record> parseRecord(QByteArrayView json) {
    simdjson::dom::element root;
    // The true argument lets simdjson copy the input into a padded buffer when it needs to, since
    // a QByteArrayView carries no padding past its end.
    auto error = threadParser().parse(json.data(), size_t(json.size()), true).get(root);
    if (error)
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object))
        return std::nullopt;
    // Interning a new name throws RowsError once the key table holds 60,000 names; here that gives
    // nullopt, like input that is not an object.
    try {
        return recordFromElement(object);
    } catch (const RowsError&) {
        return std::nullopt;
    }
}

RecordList rowsFromElement(simdjson::dom::element list) {
    simdjson::dom::array array;
    if (list.get_array().get(array))
        throw RowsError("expected a list of maps");
    RecordList records;
    records.reserve(array.size());
    // A single item that is not a map fails the whole list; no partial list is returned.
    for (simdjson::dom::element item : array) {
        simdjson::dom::object object;
        if (item.get_object().get(object))
            throw RowsError("expected a list of maps");
        records.push_back(recordFromElement(object));
    }
    return records;
}

RecordList rowsFromJson(QByteArrayView json) {
    simdjson::dom::element root;
    if (threadParser().parse(json.data(), size_t(json.size()), true).get(root))
        throw RowsError("not JSON");
    return rowsFromElement(root);
}

} // namespace tarnwick
