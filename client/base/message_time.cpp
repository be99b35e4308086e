/*
 * Parses ISO 8601 date-times into epoch milliseconds. parseTimeMs first tries a fixed-format
 * reader: IsoReader drives readFixed, readTime and readZone, which fill Fields. toEpochMs then
 * converts zoned times by calendar arithmetic and unzoned ones through Qt's local time. Text the
 * fixed reader rejects goes to Qt's ISODateWithMs parser instead.
 */
#include "client/base/message_time.h"

#include "client/platform/platform.h"

namespace tarnwick {
namespace {

constexpr qint64 kMsPerMinute = 60'000;
constexpr qint64 kMsPerDay = 86'400'000;

// Reads the text left to right; every step fails softly so the caller can fall back.
class IsoReader {
public:
    // Holds raw pointers into the text, so the viewed bytes must outlive the reader.
    explicit IsoReader(QByteArrayView text) : m_at(text.data()), m_end(m_at + text.size()) {}

    bool atEnd() const { return m_at == m_end; }
    bool accept(char c) {
        if (atEnd() || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool acceptOneOf(const char* choices) {
        for (const char* c = choices; *c; ++c)
            if (accept(*c))
                return true;
        return false;
    }
    // Consumes nothing on failure: the position stays put when fewer than count bytes remain or
    // one is not a digit.
    std::optional<int> digits(int count) {
        if (m_end - m_at < count)
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            char c = m_at[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_at += count;
        return value;
    }
    // A decimal fraction of a second, as milliseconds (extra digits are cut, not rounded).
    std::optional<int> fractionMs() {
        int ms = 0;
        // scale steps 100, 10, 1, then 0, so ".123456" gives 123 ms and ".5" gives 500.
        int scale = 100;
        const char* start = m_at;
        while (!atEnd() && *m_at >= '0' && *m_at <= '9') {
            ms += (*m_at - '0') * scale;
            scale /= 10;
            ++m_at;
        }
        if (m_at == start)
            return std::nullopt;
        return ms;
    }

private:
    const char* m_at;
    const char* m_end;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, int month, int day) {
    // Moves January and February to the end of the previous year so a leap day falls last; e.g.
    // 1970-01-01 becomes year 1969 with dayOfYear 306, and the result is 0.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    std::optional<int> offsetMinutes; // absent: local time
};

// An empty zone leaves offsetMinutes unset, which toEpochMs reads as local time.
bool readZone(IsoReader& in, Fields& out) {
    if (in.atEnd())
        return true;
    if (in.acceptOneOf("Zz")) {
        out.offsetMinutes = 0;
        return in.atEnd();
    }
    int sign = in.accept('+') ? 1 : in.accept('-') ? -1 : 0;
    // Without a sign this fails, so trailing text that is neither Z nor an offset rejects the
    // whole time.
    auto hours = sign ? in.digits(2) : std::nullopt;
    if (!hours || *hours > 23)
        return false;
    std::optional<int> minutes = 0;
    // A bare hour offset such as +05 counts zero minutes; e.g. -03:30 gives -210.
    if (!in.atEnd()) {
        in.accept(':'); // both +05:30 and +0530
        minutes = in.digits(2);
    }
    if (!minutes || *minutes > 59)
        return false;
    out.offsetMinutes = sign * (*hours * 60 + *minutes);
    return in.atEnd();
}

// Seconds and fraction are optional; 14:05 alone leaves second and ms at 0.
bool readTime(IsoReader& in, Fields& out) {
    auto hour = in.digits(2);
    auto minute = in.accept(':') ? in.digits(2) : std::nullopt;
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return false;
    out.hour = *hour;
    out.minute = *minute;
    if (in.accept(':')) {
        auto second = in.digits(2);
        if (!second || *second > 59)
            return false;
        out.second = *second;
        if (in.acceptOneOf(".,")) {
            auto ms = in.fractionMs();
            if (!ms)
                return false;
            out.ms = *ms;
        }
    }
    return readZone(in, out);
}

// Month length comes from QDate, so February 29 passes only in leap years.
bool validDate(const Fields& f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= QDate(f.year, f.month, 1).daysInMonth();
}

std::optional<Fields> readFixed(QByteArrayView text) {
    IsoReader in(text);
    Fields f;
    auto year = in.digits(4);
    auto month = in.accept('-') ? in.digits(2) : std::nullopt;
    auto day = in.accept('-') ? in.digits(2) : std::nullopt;
    if (!year || !month || !day)
        return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    if (!validDate(f))
        return std::nullopt;
    // A date alone, e.g. 2025-06-03, returns here at 00:00 with no zone, so it reads as local
    // midnight.
    if (in.atEnd())
        return f;
    // T, t or a space may separate date and time.
    if (!in.acceptOneOf("Tt ") || !readTime(in, f))
        return std::nullopt;
    return f;
}

qint64 toEpochMs(const Fields& f) {
    // With no zone, Qt applies the local offset, including daylight saving.
    if (!f.offsetMinutes) {
        QDateTime local(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.ms),
                        Qt::LocalTime);
        return local.toMSecsSinceEpoch();
    }
    const qint64 days = daysFromCivil(f.year, f.month, f.day);
    // Subtracting the offset reaches UTC: 14:05+02:00 gives 845 - 120 = 725 minutes after midnight
    // UTC.
    const qint64 minutes = qint64(f.hour) * 60 + f.minute - *f.offsetMinutes;
    return days * kMsPerDay + minutes * kMsPerMinute + qint64(f.second) * 1000 + f.ms;
}

std::optional<qint64> parseWithQt(QByteArrayView utf8) {
    QDateTime parsed = QDateTime::fromString(QString::fromUtf8(utf8), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

} // namespace

std::optional<qint64> parseTimeMs(QByteArrayView utf8) {
    // Empty text fails at once without reaching Qt.
    if (utf8.isEmpty())
        return std::nullopt;
    // Anything readFixed rejects, including out-of-range fields, still gets a second try from Qt.
    if (auto fields = readFixed(utf8))
        return toEpochMs(*fields);
    return parseWithQt(utf8);
}

std::optional<QDateTime> parseTime(const QString& text) {
    auto ms = parseTimeMs(text.toUtf8());
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

qint64 nowMs() {
    return now().toMSecsSinceEpoch();
}

} // namespace tarnwick
