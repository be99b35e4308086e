#pragma once

#include <QCoroTask>

namespace tarnwick {

class MailStore;

// Selects the message, marks it read and fetches its HTML body. Never throws.
QCoro::Task<> openMessage(MailStore& store, qint64 id);

// Fetches the HTML body into the record's "html". Never throws; failures are silent.
QCoro::Task<> loadBody(MailStore& store, qint64 id);

// Whether the message's body is being fetched now.
bool isLoadingBody(const MailStore& store, qint64 id);

} // namespace tarnwick
