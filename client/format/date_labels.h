#pragma once

#include <QDateTime>
#include <QString>

namespace tarnwick {

// Date and time labels of the lists and headers: local time, fixed texts in the installed
// translation (English by default).

// Hours and minutes on the 24-hour clock, both with two digits (09:05).
namespace internal {
QString clock(const QDateTime& dateTime);
} // namespace internal

// The short time at the right of a list row: 14:05, Yesterday, Tue 14:05, Tue 3/6 or 3/6/2023.
QString listTime(const QString& value);

// The long date of a header: Today at 14:05, Yesterday at 14:05 or Tue 3 Jun 2025 at 14:05.
QString fullTime(const QString& value);

// The heading of a day's group in the message list, from "Today" to "Older".
QString dayGroup(const QString& text);

} // namespace tarnwick
