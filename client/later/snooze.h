#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <optional>

namespace tarnwick {

class MailStore;

namespace Snoozing {

// Snoozes the message until `until` (any time zone), or brings it back when `until` is
// absent. The message changes at once; completes when the service has answered and the cache
// is saved. On failure the previous snooze time is put back and the failure passed on.
QCoro::Task<> snooze(MailStore& store, qint64 id, std::optional<QDateTime> until);

} // namespace Snoozing
} // namespace tarnwick
