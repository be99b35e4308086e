#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

namespace tarnwick::testing {

// The bundled mail service, started for one test on a free port with a fresh database and
// its test controls. Stopped when the object goes away.
class ServiceProcess {
public:
    // `users` are "email:password" accounts to create (empty mailboxes); `extra` more flags.
    explicit ServiceProcess(const QStringList& users = {}, const QStringList& extra = {});
    ~ServiceProcess();

    bool isRunning() const { return !m_origin.isEmpty(); }
    QString origin() const { return m_origin; }
    QString databasePath() const;
    QString errorOutput() const;

private:
    QTemporaryDir m_folder;
    QProcess* m_process;
    QString m_origin;
};

} // namespace tarnwick::testing
