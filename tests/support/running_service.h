#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarnwick::testing {

// The bundled service's binary (TARNWICK_SERVICE_BIN) run for one test on a free port of
// 127.0.0.1 with a fresh database in a folder of its own. It stops when the object goes away,
// and with the test if the test dies.
class RunningService {
public:
    RunningService() = default;
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;
    ~RunningService();

    // Starts it with these flags besides the port and the database, and waits for the one line
    // it prints once it listens. False when it did not come up or printed anything else first.
    bool start(const QStringList& arguments);
    void stop();
    // Sends SIGTERM and returns the exit code, or -1 when it did not exit within `waitMs`.
    int terminate(int waitMs);
    // Kills it at once (SIGKILL), as a crash or a power cut would, keeping port and database.
    void kill();
    // Starts it again on the same port with the same database and flags; false when it did
    // not come up there.
    bool restart();

    bool isRunning() const { return m_port != 0; }
    int port() const { return m_port; }
    QString origin() const;
    QString databasePath() const;
    QString errorOutput() const;

private:
    bool launch(int port);

    QTemporaryDir m_folder;
    QStringList m_arguments;
    mutable QProcess m_process;
    int m_port = 0;
};

} // namespace tarnwick::testing
