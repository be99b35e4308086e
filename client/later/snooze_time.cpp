/*
 * Reads a message's snoozed_until text as an ISO time and tests whether it lies after a given
 * moment. A missing, non-text or unparsable value counts as not snoozed.
 */
#include "client/later/snooze_time.h"

namespace tarnwick::Snoozing {

std::optional<QDateTime> snoozedUntil(const Record& message) {
    if (!message.isText("snoozed_until"))
        return std::nullopt;
    QDateTime until = QDateTime::fromString(message.text("snoozed_until"), Qt::ISODateWithMs);
    if (!until.isValid())
        return std::nullopt;
    return until;
}

bool snoozedAt(const Record& message, const QDateTime& at) {
    std::optional<QDateTime> until = snoozedUntil(message);
    // Strictly after: a snooze time equal to at no longer counts as snoozed.
    return until && *until > at;
}

} // namespace tarnwick::Snoozing
