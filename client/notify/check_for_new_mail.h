#pragma once

#include <QCoroTask>

namespace tarnwick {

class MailStore;

// The background check's work, in a fresh store: reads the saved session, fetches the mail
// above the announcement mark, announces it and moves the mark.
QCoro::Task<> checkForNewMail(MailStore& store);

} // namespace tarnwick
