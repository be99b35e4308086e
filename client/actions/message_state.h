#pragma once

#include <QCoroTask>

#include <optional>

namespace tarnwick {

class MailStore;

// The read and flag states to write; an absent value is left as it is.
struct StateChange {
    std::optional<bool> isRead = std::nullopt;
    std::optional<bool> flagged = std::nullopt;
};

// Writes the states at once, then asks the service; on failure puts the old values back and
// says so in `statusMessage`. Never throws.
QCoro::Task<> setMessageState(MailStore& store, qint64 id, StateChange change);

} // namespace tarnwick
