#pragma once

#include <QDateTime>

namespace tarnwick {

// The current time. Dates are shown in the process's local time zone.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tarnwick
