/*
 * Computes the snooze and send-later presets and their short labels in a given zone. laterChoices
 * converts now to that zone and chooses among fixed hours by the local hour and weekday.
 * laterLabel counts the calendar days from now to the time to choose Today, Tomorrow, a weekday
 * name or a full date, then appends the clock time.
 */
#include "client/later/later_times.h"

#include <QCoreApplication>

#include "client/format/date_labels.h"
#include "client/platform/platform.h"

#include <array>

namespace tarnwick {
namespace {

const std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Before 06:00 the list offers this morning and afternoon instead of tomorrow; "Later today"
// appears only from 06:00 until before 17:00.
constexpr int kEarlyBefore = 6;
constexpr int kLaterTodayBefore = 17;
constexpr int kMorning = 8;
constexpr int kAfternoon = 13;
constexpr int kWeekendMorning = 9;
constexpr int kLaterTodayHours = 3;

// Whole hours only; the minutes and seconds are zero.
QDateTime at(const QDate& date, int hour, const QTimeZone& zone) {
    return QDateTime(date, QTime(hour, 0), zone);
}

} // namespace

QList<LaterChoice> laterChoices(const QDateTime& now, const QTimeZone& zone) {
    const QDateTime local = now.toTimeZone(zone);
    const QDate today = local.date();
    // The next calendar date: now + 24 hours would skip a day on the evening before the
    // clocks go forward.
    const QDate tomorrow = today.addDays(1);
    const int hour = local.time().hour();
    const int weekday = today.dayOfWeek();
    const bool early = hour < kEarlyBefore;

    QList<LaterChoice> choices;
    // Example: at 14:25 on a Tuesday, at(today, 14) plus 3 hours gives 17:00, because the minutes
    // are dropped first.
    if (!early && hour < kLaterTodayBefore)
        choices.append({QCoreApplication::translate("LaterTimes", "Later today"),
                        at(today, hour, zone).addSecs(kLaterTodayHours * 3600)});
    if (early) {
        choices.append(
            {QCoreApplication::translate("LaterTimes", "This morning"), at(today, kMorning, zone)});
        choices.append({QCoreApplication::translate("LaterTimes", "This afternoon"),
                        at(today, kAfternoon, zone)});
    } else {
        choices.append({QCoreApplication::translate("LaterTimes", "Tomorrow morning"),
                        at(tomorrow, kMorning, zone)});
        choices.append({QCoreApplication::translate("LaterTimes", "Tomorrow afternoon"),
                        at(tomorrow, kAfternoon, zone)});
    }
    // Monday (1) to Thursday (4) offer the weekend: on Tuesday (2) it is today plus 4 days,
    // Saturday at 09:00. Friday to Sunday leave it out.
    if (weekday <= Qt::Thursday)
        choices.append({QCoreApplication::translate("LaterTimes", "This weekend"),
                        at(today.addDays(Qt::Saturday - weekday), kWeekendMorning, zone)});
    choices.append({QCoreApplication::translate("LaterTimes", "Next week"),
                    at(today.addDays(8 - weekday), kMorning, zone)});
    return choices;
}

QString laterLabel(const QDateTime& time, const QDateTime& now, const QTimeZone& zone) {
    const QDateTime local = time.toTimeZone(zone);
    const QDate date = local.date();
    // A negative count, meaning a past time, and counts of 7 or more fall through to the full date
    // form.
    const qint64 days = now.toTimeZone(zone).date().daysTo(date);
    QString day;
    if (days == 0)
        day = QCoreApplication::translate("LaterTimes", "Today");
    else if (days == 1)
        day = QCoreApplication::translate("LaterTimes", "Tomorrow");
    else if (days >= 2 && days <= 6)
        day = QLatin1String(kWeekdays[date.dayOfWeek() - 1]);
    else
        day = QStringLiteral("%1 %2 %3")
                  .arg(QLatin1String(kWeekdays[date.dayOfWeek() - 1]))
                  .arg(date.day())
                  .arg(QLatin1String(kMonths[date.month() - 1]));
    return day + u' ' + internal::clock(local);
}

QString laterLabel(const QDateTime& time) {
    // Uses the default zone, the system zone.
    return laterLabel(time, now());
}

} // namespace tarnwick
