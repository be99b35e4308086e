#include "client/service/errors.h"

#include <QCoreApplication>

namespace tarnwick {

QString ReconnectNeeded::toString() const {
    // A reply about a mailbox the client does not know carries no address; naming
    // "this account" keeps the sentence whole.
    QString address = m_mailbox.text(u"address");
    if (address.isEmpty())
        address = QCoreApplication::translate("ServiceErrors", "this account");
    return QCoreApplication::translate("ServiceErrors",
                                       "Allow Tarnwick to manage mail in %1 to do this.")
        .arg(address);
}

const char* RequestFailed::what() const noexcept {
    switch (m_reason) {
    case Reason::TimedOut:
        return "the request timed out";
    case Reason::Cancelled:
        return "the request was cancelled";
    case Reason::Network:
        break;
    }
    return "the service could not be reached";
}

} // namespace tarnwick
