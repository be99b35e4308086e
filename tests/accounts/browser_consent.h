#pragma once

#include <QString>
#include <QUrl>

namespace tarnwick::testing {

// Answers the service's consent page as a browser would: opens the page (keeping the cookie
// it sets), then submits its form with the given address, ticking full access or not. Returns
// the status of the form's answer, or -1 when the page could not be opened or read.
int agreeInBrowser(const QUrl& page, const QString& address, bool fullAccess);

} // namespace tarnwick::testing
