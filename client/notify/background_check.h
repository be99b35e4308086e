#pragma once

#include <QCoroTask>

namespace tarnwick {

// Registers the periodic background mail check where the platform runs background tasks.
// The desktop build has no such runner: the open window keeps mail up to date instead.
QCoro::Task<> scheduleBackgroundMailCheck();

} // namespace tarnwick
