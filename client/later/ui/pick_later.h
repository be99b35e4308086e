#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace tarnwick {

// Asks for a later time over `context`: the fixed choices of the moment, or a date and time
// picked by hand. Yields the chosen local time, or nothing when dismissed or when the picked
// time is not in the future.
QCoro::Task<std::optional<QDateTime>> pickLater(QWidget* context, QString title);

} // namespace tarnwick
