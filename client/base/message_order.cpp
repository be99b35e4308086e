/*
 * Orders records newest first by a time field, with ties broken by id. Each record becomes a
 * SortEntry holding its parsed time and id. sortNewest builds these once per record before a
 * stable sort; compareNewest builds two entries on every call.
 */
#include "client/base/message_order.h"
#include "client/base/json_keys.h"

#include "client/base/message_time.h"

#include <algorithm>

namespace tarnwick {
namespace {

// id holds an integer id; idText holds the text form only when the id is present but not an
// integer.
struct SortEntry {
    qint64 millis;
    std::optional<qint64> id;
    QString idText;
    Record record;
};

// The text form in which an id is ordered against an id of another kind: an integer by its
// decimal text (so 3 and "3" are equal), a missing or null id as "".
QString orderText(const SortEntry& entry) {
    return entry.id ? QString::number(*entry.id) : entry.idText;
}

// Negative means a sorts first: larger millis first, then larger integer id, then larger text;
// e.g. text id "10" against integer 9 compares "10" with "9", so 9 sorts first.
int compareEntries(const SortEntry& a, const SortEntry& b) {
    if (a.millis != b.millis)
        return a.millis > b.millis ? -1 : 1;
    if (a.id && b.id)
        return *a.id == *b.id ? 0 : (*a.id > *b.id ? -1 : 1);
    int order = orderText(a).compare(orderText(b));
    return order == 0 ? 0 : (order > 0 ? -1 : 1);
}

SortEntry entryOf(const Record& record, Key key) {
    // A missing id and an explicit null id both leave idText empty, so they order as equal.
    SortEntry entry{sortMillis(record, key), record.integer(jsonKeys::id), {}, record};
    if (!entry.id && record.kind(jsonKeys::id) != ValueKind::Null)
        entry.idText = idText(record);
    return entry;
}

} // namespace

qint64 sortMillis(const Record& record, Key key) {
    return parseTimeMs(record.utf8(key)).value_or(0);
}

QString idText(const Record& record) {
    // An explicit null reads "null" but an absent id reads as an empty string; booleans, doubles
    // and nested values take the default branch.
    switch (record.kind("id")) {
    case ValueKind::Integer:
        return QString::number(*record.integer(jsonKeys::id));
    case ValueKind::Text:
        return record.text(jsonKeys::id);
    case ValueKind::Null:
        return record.contains(jsonKeys::id) ? QStringLiteral("null") : QString();
    default: {
        QJsonValue value = record.value(jsonKeys::id);
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        return QString::fromUtf8(record.nestedJson("id").toByteArray());
    }
    }
}

// Starts at 0, so a list with no integer ids, or only negative ones, yields 0.
qint64 largestId(const RecordList& list) {
    qint64 largest = 0;
    for (const Record& record : list)
        if (auto id = record.integer(jsonKeys::id); id && *id > largest)
            largest = *id;
    return largest;
}

int compareNewest(const Record& a, const Record& b, Key key) {
    return compareEntries(entryOf(a, key), entryOf(b, key));
}

void sortNewest(RecordList& list, Key key) {
    std::vector<SortEntry> entries;
    entries.reserve(list.size());
    for (const Record& record : list)
        entries.push_back(entryOf(record, key));
    // Stable, so records that compare equal keep their list order.
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        return compareEntries(a, b) < 0;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        list[i] = std::move(entries[i].record);
}

} // namespace tarnwick
