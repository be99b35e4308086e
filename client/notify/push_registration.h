#pragma once

#include <QCoroTask>

namespace tarnwick {

class MailStore;

// Gives the service the platform's push token once per session, after a full sync. The
// desktop has no token, so this ends without a request there.
QCoro::Task<> registerPush(MailStore& store);

} // namespace tarnwick
