#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick {

// An ISO-8601 date-time as milliseconds since the Unix epoch, or nullopt when the text does
// not parse. A text without a zone is local time. The service's own form
// (2025-06-03T14:05:00Z) is read by a fixed-format parser; unusual forms go to Qt's parser.
std::optional<qint64> parseTimeMs(QByteArrayView utf8);

// The same, as a local date-time (every label of the client shows local time).
std::optional<QDateTime> parseTime(const QString& text);

// The current time from the clock seam, in milliseconds since the Unix epoch.
qint64 nowMs();

} // namespace tarnwick
