#pragma once

#include "tests/support/running_service.h"

#include <QString>
#include <QStringList>

namespace tarnwick::testing {

// The bundled mail service, started for one test on a free port with a fresh database and
// its test controls. Stopped when the object goes away.
class ServiceProcess {
public:
    // `users` are "email:password" accounts to create (empty mailboxes); `extra` more flags.
    explicit ServiceProcess(const QStringList& users = {}, const QStringList& extra = {});

    bool isRunning() const { return m_service.isRunning(); }
    QString origin() const { return isRunning() ? m_service.origin() : QString(); }
    QString databasePath() const { return m_service.databasePath(); }
    QString errorOutput() const { return m_service.errorOutput(); }

private:
    RunningService m_service;
};

} // namespace tarnwick::testing
