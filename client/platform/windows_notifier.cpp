/*
 * Adapts the Notifier interface to the notification-area icon: each call converts its Qt strings
 * to wide strings and passes them to the icon, ignoring whether it worked.
 */
#include "client/platform/windows_notifier.h"

#include <string>

namespace tarnwick {

QCoro::Task<> WindowsNotifier::initialize(QString appName, QString appId) {
    const std::wstring id = appId.toStdWString();
    const std::wstring tooltip = appName.toStdWString();
    m_icon.initialize(id, tooltip);
    co_return;
}

// Always grants: nothing is asked of the user before a balloon.
QCoro::Task<bool> WindowsNotifier::requestPermission() {
    co_return true;
}

QCoro::Task<> WindowsNotifier::show(int, QString title, QString body) {
    const std::wstring titleText = title.toStdWString();
    const std::wstring bodyText = body.toStdWString();
    m_icon.show(titleText, bodyText);
    co_return;
}

} // namespace tarnwick
