#pragma once

#include <QDateTime>

namespace tarnwick {

class MailStore;
class Record;

namespace Snoozing {

// Marks messages whose snooze time has passed as woken and unread, once each. Nothing goes to
// the service: the user sees the message come back, the service already knows the time.
void wakeSnoozed(MailStore& store);

// How many messages are snoozed now.
int snoozedCount(const MailStore& store);

// Lets every store wake snoozed mail before each refresh. Idempotent.
void registerStoreHooks();

} // namespace Snoozing
} // namespace tarnwick
