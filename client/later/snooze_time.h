#pragma once

#include "client/main/record.h"

#include <QDateTime>

#include <optional>

namespace tarnwick::Snoozing {

// The message's "snoozed_until" as a time, nullopt when absent or unreadable.
std::optional<QDateTime> snoozedUntil(const Record& message);

// Snoozed at `at`: the snooze time lies after it.
bool snoozedAt(const Record& message, const QDateTime& at);

} // namespace tarnwick::Snoozing
