#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace tarnwick {

class MailStore;

// Shows a brief failure notice at the bottom of the calling screen.
using FailureNotice = std::function<void(const QString&)>;

// Asks before moving a device on a legacy server to the production profile, then switches
// while `screen` is still shown. A failure shows as a notice on that screen.
QCoro::Task<> confirmSwitchToProduction(QWidget* screen, MailStore& store, FailureNotice notify);

// The failure's sentence for a notice, without the "Bad state: " of a generic state error.
QString noticeText(const std::exception& failure);

} // namespace tarnwick
