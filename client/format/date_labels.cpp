/*
 * Turns service timestamps into list, header and group labels by comparing a message's local
 * calendar date with today's. Each public function parses with `parseTime`, counts days back with
 * `daysBack`, and picks a form from that count. Weekday and month names come from tables marked
 * for translation and are translated when used. A timestamp that fails to parse gives an empty
 * label, or "Older" for groups.
 */
#include "client/format/date_labels.h"

#include "client/base/message_time.h"
#include "client/platform/platform.h"

#include <QCoreApplication>

#include <array>

namespace tarnwick {
namespace {

// Names marked below for translation, translated where shown.
QString translated(const char* text) {
    return QCoreApplication::translate("DateLabels", text);
}

// Monday comes first to match QDate::dayOfWeek, which runs 1–7, hence the -1 below.
const std::array<const char*, 7> kWeekdays{
    QT_TRANSLATE_NOOP("DateLabels", "Mon"), QT_TRANSLATE_NOOP("DateLabels", "Tue"),
    QT_TRANSLATE_NOOP("DateLabels", "Wed"), QT_TRANSLATE_NOOP("DateLabels", "Thu"),
    QT_TRANSLATE_NOOP("DateLabels", "Fri"), QT_TRANSLATE_NOOP("DateLabels", "Sat"),
    QT_TRANSLATE_NOOP("DateLabels", "Sun")};
const std::array<const char*, 12> kMonths{
    QT_TRANSLATE_NOOP("DateLabels", "Jan"), QT_TRANSLATE_NOOP("DateLabels", "Feb"),
    QT_TRANSLATE_NOOP("DateLabels", "Mar"), QT_TRANSLATE_NOOP("DateLabels", "Apr"),
    QT_TRANSLATE_NOOP("DateLabels", "May"), QT_TRANSLATE_NOOP("DateLabels", "Jun"),
    QT_TRANSLATE_NOOP("DateLabels", "Jul"), QT_TRANSLATE_NOOP("DateLabels", "Aug"),
    QT_TRANSLATE_NOOP("DateLabels", "Sep"), QT_TRANSLATE_NOOP("DateLabels", "Oct"),
    QT_TRANSLATE_NOOP("DateLabels", "Nov"), QT_TRANSLATE_NOOP("DateLabels", "Dec")};

QString weekday(const QDate& date) {
    return translated(kWeekdays[date.dayOfWeek() - 1]);
}
QString month(const QDate& date) {
    return translated(kMonths[date.month() - 1]);
}

QDate today() {
    // Today is the local calendar date of `now()`.
    return now().toLocalTime().date();
}

// Calendar days from the date's local day to today: 0 today, 1 yesterday, negative ahead.
// Counting dates rather than hours keeps 23- and 25-hour days at one day each.
qint64 daysBack(const QDateTime& local, const QDate& today) {
    return local.date().daysTo(today);
}

QString numericDate(const QDate& date) {
    // Day before month, unpadded: 3 June gives "3/6".
    return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

} // namespace

QString internal::clock(const QDateTime& dateTime) {
    const QTime time = dateTime.time();
    // Each field is padded to two decimal digits: 9:05 gives "09:05".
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
    // Below 1 also covers future dates, which show only the clock.
    if (back < 1)
        return internal::clock(*date);
    if (back == 1)
        return QCoreApplication::translate("DateLabels", "Yesterday");
    // From 2 to 6 days back shows weekday and time. Older dates in this year show weekday and
    // day/month, and dates from earlier years show day/month/year.
    if (back <= 6)
        return QCoreApplication::translate("DateLabels", "%1 %2", "weekday and time")
            .arg(weekday(date->date()), internal::clock(*date));
    if (date->date().year() == now.year())
        return QCoreApplication::translate("DateLabels", "%1 %2", "weekday and day/month")
            .arg(weekday(date->date()), numericDate(date->date()));
    return numericDate(date->date()) + u'/' + QString::number(date->date().year());
}

QString fullTime(const QString& value) {
    auto date = parseTime(value);
    if (!date)
        return {};
    const qint64 back = daysBack(*date, today());
    if (back < 1)
        return QCoreApplication::translate("DateLabels", "Today at %1").arg(internal::clock(*date));
    if (back == 1)
        return QCoreApplication::translate("DateLabels", "Yesterday at %1")
            .arg(internal::clock(*date));
    const QDate day = date->date();
    return QCoreApplication::translate("DateLabels", "%1 %2 %3 %4 at %5",
                                       "weekday, day, month, year and time")
        .arg(weekday(day), QString::number(day.day()), month(day), QString::number(day.year()),
             internal::clock(*date));
}

QString dayGroup(const QString& text) {
    auto date = parseTime(text);
    if (!date)
        return QCoreApplication::translate("DateLabels", "Older");
    const QDate now = today();
    const QDate day = date->date();
    const qint64 back = daysBack(*date, now);
    // Monday of this week: on a Wednesday (3), this steps back 2 days.
    const QDate thisMonday = now.addDays(1 - now.dayOfWeek());
    const QDate lastMonth = now.addMonths(-1);
    if (back < 1)
        return QCoreApplication::translate("DateLabels", "Today");
    if (back == 1)
        return QCoreApplication::translate("DateLabels", "Yesterday");
    // Today and Yesterday are tested first, so "This week" covers Monday up to the day before
    // yesterday.
    if (day >= thisMonday)
        return QCoreApplication::translate("DateLabels", "This week");
    // The seven days before this Monday, from last Monday through Sunday.
    if (day >= thisMonday.addDays(-7))
        return QCoreApplication::translate("DateLabels", "Last week");
    // Checked after the weeks, so it covers only this month's days older than last Monday.
    if (day.year() == now.year() && day.month() == now.month())
        return QCoreApplication::translate("DateLabels", "Earlier this month");
    // `addMonths(-1)` also crosses the year, so in January this matches December of the year
    // before.
    if (day.year() == lastMonth.year() && day.month() == lastMonth.month())
        return QCoreApplication::translate("DateLabels", "Last month");
    return QCoreApplication::translate("DateLabels", "Older");
}

} // namespace tarnwick
