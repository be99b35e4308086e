#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tarnwick {

// One fixed "later" time offered for snoozing and for sending later.
struct LaterChoice {
    QString label;
    QDateTime when; // in the zone the choices were made for
};

// The fixed later times for the moment `now`, in the user's zone: later today, this or
// tomorrow morning and afternoon, this weekend, next week. Days are calendar dates of the
// zone, so a daylight-saving change overnight still makes "tomorrow" the next date.
QList<LaterChoice> laterChoices(const QDateTime& now,
                                const QTimeZone& zone = QTimeZone::systemTimeZone());

// A short label for `time` as seen from `now`: "Today 17:00", "Tomorrow 08:00", "Sat 09:00"
// within the week, "Mon 12 Jan 08:00" beyond it or in the past. Days are counted between
// calendar dates, as the list's date labels count them.
QString laterLabel(const QDateTime& time, const QDateTime& now,
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// The same label as seen from the current time.
QString laterLabel(const QDateTime& time);

} // namespace tarnwick
