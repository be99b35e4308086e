/*
 * Orders records newest first. Each record's time is read once into a SortEntry, using a hand
 * parser for the service's ISO form and falling back to QDateTime for other forms. Entries compare
 * by time, then by integer id, then by id text.
 */
#include "client/main/sync.h"

#include <QDateTime>

#include <algorithm>

namespace tarnwick {
namespace {

// Reads exactly `count` ASCII digits starting at `at`, and gives false when the text is too short
// or a character is not a digit.
bool digits(QByteArrayView text, qsizetype at, int count, int& out) {
    out = 0;
    if (at + count > text.size())
        return false;
    for (int i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Days since 1970-01-01 of a Gregorian date, with March counted as the first month so that the
// leap day ends the year. For 1970-01-01 the year becomes 1969, era 4, yearOfEra 369, dayOfYear
// 306 and dayOfEra 135080, and 4*146097+135080-719468 gives 0.
qint64 daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The service's own form, "2026-01-31T08:00:00.123Z" or with an offset, read without
// QDateTime: sorting a large archive reads one time per message.
std::optional<qint64> fastIsoMillis(QByteArrayView t) {
    int year, month, day, hour, minute, second;
    // digits() checks its own bounds, so the year can be read before the length test; 19
    // characters cover YYYY-MM-DDTHH:MM:SS.
    if (!digits(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digits(t, 5, 2, month) ||
        t[7] != '-' || !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
        !digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' ||
        !digits(t, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    // The fraction's digits are weighted 100, 10, 1: ".123" gives 123 and ".5" gives 500, and
    // digits after the third add nothing because scale reaches 0. A dot with no digits rejects the
    // text.
    if (at < t.size() && t[at] == '.') {
        int scale = 100;
        ++at;
        qsizetype start = at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            millis += (t[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    qint64 offsetMinutes = 0;
    // The zone must end the text, either as "Z" or as a "+HH:MM" or "-HH:MM" offset; for example
    // "+02:00" gives 120 minutes.
    if (at < t.size() && (t[at] == 'Z' || t[at] == 'z') && at + 1 == t.size()) {
        offsetMinutes = 0;
    } else if (at + 6 == t.size() && (t[at] == '+' || t[at] == '-') && t[at + 3] == ':') {
        int hours, minutes;
        if (!digits(t, at + 1, 2, hours) || !digits(t, at + 4, 2, minutes))
            return std::nullopt;
        offsetMinutes = (hours * 60 + minutes) * (t[at] == '-' ? -1 : 1);
    } else {
        return std::nullopt; // no zone (local time) or another form: QDateTime decides
    }
    qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Subtracting the offset converts the time to UTC, so 10:00+02:00 becomes 08:00Z.
    return (seconds - offsetMinutes * 60) * 1000 + millis;
}

struct SortEntry {
    qint64 millis;
    std::optional<qint64> id;
    QString idText;
    Record record;
};

// Negative when `a` sorts first. The later time wins, then the larger integer id when both records
// have one, otherwise the greater id text.
int compareEntries(const SortEntry& a, const SortEntry& b) {
    if (a.millis != b.millis)
        return a.millis > b.millis ? -1 : 1;
    if (a.id && b.id)
        return *a.id == *b.id ? 0 : (*a.id > *b.id ? -1 : 1);
    int order = a.idText.compare(b.idText);
    return order == 0 ? 0 : (order > 0 ? -1 : 1);
}

SortEntry entryOf(const Record& record, Key key) {
    // idText is filled only for records without an integer id.
    SortEntry entry{sortMillis(record, key), record.integer("id"), {}, record};
    if (!entry.id)
        entry.idText = idText(record);
    return entry;
}

} // namespace

// A missing or unparsable time gives 0, so such records sort as the start of 1970, after every
// later time.
qint64 sortMillis(const Record& record, Key key) {
    QByteArrayView utf8 = record.utf8(key);
    if (auto fast = fastIsoMillis(utf8))
        return *fast;
    QString text = record.text(key);
    if (text.isEmpty())
        return 0;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QString idText(const Record& record) {
    switch (record.kind("id")) {
    case ValueKind::Integer:
        return QString::number(*record.integer("id"));
    case ValueKind::Text:
        return record.text("id");
    case ValueKind::Null:
        // A present null id reads as "null", and an absent id reads as an empty string.
        return record.contains("id") ? QStringLiteral("null") : QString();
    default: {
        QJsonValue value = record.value("id");
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // Non-integer numbers use 17 significant digits, so distinct doubles give distinct text.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        return QString::fromUtf8(record.nestedJson("id").toByteArray());
    }
    }
}

qint64 largestId(const RecordList& list) {
    // Only integer ids count, and because the search starts from 0, negative ids never win.
    qint64 largest = 0;
    for (const Record& record : list)
        if (auto id = record.integer("id"); id && *id > largest)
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
    // The sort is stable, so records that compare equal keep their list order. The comparator uses
    // the precomputed entries rather than the records.
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        return compareEntries(a, b) < 0;
    });
    // Records move back into the list's existing slots in sorted order; the list and the entries
    // have the same size.
    for (std::size_t i = 0; i < entries.size(); ++i)
        list[i] = std::move(entries[i].record);
}

} // namespace tarnwick
