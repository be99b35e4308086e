#include "client/format/date_labels.h"

#include "client/base/message_time.h"
#include "client/platform/platform.h"

#include <array>

namespace tarnwick {
namespace {

const std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString weekday(const QDate& date) {
    return QLatin1String(kWeekdays[date.dayOfWeek() - 1]);
}
QString month(const QDate& date) {
    return QLatin1String(kMonths[date.month() - 1]);
}

QDate today() {
    return now().toLocalTime().date();
}

// Calendar days from the date's local day to today: 0 today, 1 yesterday, negative ahead.
// Counting dates rather than hours keeps 23- and 25-hour days at one day each.
qint64 daysBack(const QDateTime& local, const QDate& today) {
    return local.date().daysTo(today);
}

QString numericDate(const QDate& date) {
    return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

} // namespace

QString internal::clock(const QDateTime& dateTime) {
    const QTime time = dateTime.time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString listTime(const QString& value) {
    auto date = parseTime(value);
    if (!date)
        return {};
    const QDate now = today();
    const qint64 back = daysBack(*date, now);
    if (back < 1)
        return internal::clock(*date);
    if (back == 1)
        return QStringLiteral("Yesterday");
    if (back <= 6)
        return weekday(date->date()) + u' ' + internal::clock(*date);
    if (date->date().year() == now.year())
        return weekday(date->date()) + u' ' + numericDate(date->date());
    return numericDate(date->date()) + u'/' + QString::number(date->date().year());
}

QString fullTime(const QString& value) {
    auto date = parseTime(value);
    if (!date)
        return {};
    const qint64 back = daysBack(*date, today());
    if (back < 1)
        return QStringLiteral("Today at ") + internal::clock(*date);
    if (back == 1)
        return QStringLiteral("Yesterday at ") + internal::clock(*date);
    const QDate day = date->date();
    return QStringLiteral("%1 %2 %3 %4 at %5")
        .arg(weekday(day))
        .arg(day.day())
        .arg(month(day))
        .arg(day.year())
        .arg(internal::clock(*date));
}

QString dayGroup(const QString& text) {
    auto date = parseTime(text);
    if (!date)
        return QStringLiteral("Older");
    const QDate now = today();
    const QDate day = date->date();
    const qint64 back = daysBack(*date, now);
    const QDate thisMonday = now.addDays(1 - now.dayOfWeek());
    const QDate lastMonth = now.addMonths(-1);
    if (back < 1)
        return QStringLiteral("Today");
    if (back == 1)
        return QStringLiteral("Yesterday");
    if (day >= thisMonday)
        return QStringLiteral("This week");
    if (day >= thisMonday.addDays(-7))
        return QStringLiteral("Last week");
    if (day.year() == now.year() && day.month() == now.month())
        return QStringLiteral("Earlier this month");
    if (day.year() == lastMonth.year() && day.month() == lastMonth.month())
        return QStringLiteral("Last month");
    return QStringLiteral("Older");
}

} // namespace tarnwick
