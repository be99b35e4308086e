#include "client/base/message_facts.h"
#include "client/base/json_keys.h"

#include "client/base/message_time.h"

#include <cstring>

namespace tarnwick {
namespace {

const Key& snoozedUntilKey() {
    const Key& key = jsonKeys::snoozedUntil;
    return key;
}

} // namespace

bool isSnoozedAt(const Record& message, qint64 nowMs) {
    auto until = parseTimeMs(message.utf8(snoozedUntilKey()));
    return until && *until > nowMs;
}

bool isSnoozed(const Record& message, const QDateTime& now) {
    return isSnoozedAt(message, now.toMSecsSinceEpoch());
}

bool isSnoozed(const Record& message) {
    return isSnoozedAt(message, nowMs());
}

namespace {

// Every view tests every message's folder name: a comparison the compiler can inline, where
// comparing with a C string measures the literal and calls out for the bytes.
template <size_t N> bool isName(QByteArrayView name, const char (&literal)[N]) {
    return name.size() == qsizetype(N - 1) && std::memcmp(name.data(), literal, N - 1) == 0;
}

} // namespace

bool isInboxFolder(const Record& message) {
    const Key& folder = jsonKeys::folder;
    const QByteArrayView name = message.utf8(folder);
    // One lookup for the usual case; only an empty name needs to know whether it is absent.
    return name.isEmpty() ? message.kind(folder) == ValueKind::Null : isName(name, "inbox");
}

bool isInboxAt(const Record& message, qint64 nowMs) {
    return isInboxFolder(message) && !isSnoozedAt(message, nowMs);
}

bool isInbox(const Record& message) {
    return isInboxAt(message, nowMs());
}

bool isSent(const Record& message) {
    const Key& folder = jsonKeys::folder;
    return message.isText(folder) && isName(message.utf8(folder), "sent");
}

bool isUnreadAt(const Record& message, qint64 nowMs) {
    const Key& isRead = jsonKeys::isRead;
    return message.isFalse(isRead) && isInboxAt(message, nowMs);
}

bool isUnread(const Record& message) {
    return isUnreadAt(message, nowMs());
}

bool isFlagged(const Record& message) {
    static const Key flagged("flagged");
    return message.isTrue(flagged);
}

qint64 sortTimeMs(const Record& message, qint64 nowMs) {
    const Key& receivedAt = jsonKeys::receivedAt;
    const qint64 received = parseTimeMs(message.utf8(receivedAt)).value_or(0);
    auto until = parseTimeMs(message.utf8(snoozedUntilKey()));
    const bool wokeAfterArrival = until && *until > received && *until <= nowMs;
    return wokeAfterArrival ? *until : received;
}

QDateTime sortTime(const Record& message) {
    return QDateTime::fromMSecsSinceEpoch(sortTimeMs(message, nowMs()), Qt::LocalTime);
}

} // namespace tarnwick
