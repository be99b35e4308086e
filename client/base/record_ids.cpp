/*
 * Collects the ids of records so that an integer id and its decimal text count as one id.
 * asInteger turns each record's id into an integer where it can; insert and contains then use the
 * integer set, or otherwise the text set, keyed by the id's text.
 */
#include "client/base/record_ids.h"
#include "client/base/json_keys.h"

#include "client/base/message_order.h"

namespace tarnwick {
namespace {

// The integer whose decimal text this id has, so that 5 and "5" count as one id.
std::optional<qint64> asInteger(const Record& record, QString& text) {
    if (auto id = record.integer(jsonKeys::id))
        return id;
    text = idText(record);
    bool ok = false;
    qint64 number = text.toLongLong(&ok);
    // Only texts that print back unchanged count as integers: "007" parses to 7, but
    // QString::number(7) gives "7", so "007" stays a text id.
    if (ok && QString::number(number) == text)
        return number;
    return std::nullopt;
}

} // namespace

bool IdSet::insert(const Record& record) {
    QString text;
    if (auto id = asInteger(record, text)) {
        if (m_integers.contains(*id))
            return false;
        m_integers.insert(*id);
        return true;
    }
    if (m_texts.contains(text))
        return false;
    m_texts.insert(text);
    return true;
}

bool IdSet::contains(const Record& record) const {
    QString text;
    if (auto id = asInteger(record, text))
        return m_integers.contains(*id);
    return m_texts.contains(text);
}

} // namespace tarnwick
