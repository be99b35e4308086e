#pragma once

#include <QCoroTask>
#include <QUrl>

namespace tarnwick {

// Opens a link in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the browser took the link.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// Only web links are ever handed to the browser: a link from outside must never make the app
// open a local file or start a program.
bool isWebLink(const QUrl& url);
QCoro::Task<bool> openWebLink(UrlOpener& opener, QUrl url);

} // namespace tarnwick
