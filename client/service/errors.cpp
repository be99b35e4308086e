#include "client/service/errors.h"

namespace tarnwick {

QString ReconnectNeeded::toString() const {
    // A reply about a mailbox the client does not know carries no address; naming
    // "this account" keeps the sentence whole.
    QString address = m_mailbox.text(u"address");
    if (address.isEmpty())
        address = QStringLiteral("this account");
    return QStringLiteral("Allow Tarnwick to manage mail in ") + address +
           QStringLiteral(" to do this.");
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
