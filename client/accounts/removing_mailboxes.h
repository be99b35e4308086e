#pragma once

#include <QCoroTask>

namespace tarnwick {

class MailStore;

namespace MailboxApi {

// Removes a mailbox from the account at the service, returns to "All inboxes" (the removed
// mailbox's own view would be empty) and synchronises so that its mail leaves the device.
QCoro::Task<> removeMailbox(MailStore& store, qint64 id);

} // namespace MailboxApi

} // namespace tarnwick
