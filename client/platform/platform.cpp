/*
 * Holds the one Platform instance, reads the time through its clock and opens only web links.
 */
#include "client/platform/platform.h"

namespace tarnwick {

Platform& platform() {
    static Platform instance;
    return instance;
}

QDateTime now() {
    auto& clock = platform().clock;
    // The first call without a clock installs the system clock, and later calls keep using it.
    if (!clock)
        clock = std::make_shared<SystemClock>();
    return clock->now();
}

bool isWebLink(const QUrl& url) {
    QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QCoro::Task<bool> openWebLink(UrlOpener& opener, QUrl url) {
    // Returns false without asking the opener when the link is not a web link.
    if (!isWebLink(url))
        co_return false;
    co_return co_await opener.open(url);
}

} // namespace tarnwick
