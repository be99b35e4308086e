/*
 * Runs the service binary named by TARNWICK_SERVICE_BIN as a child process, with its database in
 * the object's own folder, and learns its port from the first line it prints.
 */
#include "tests/support/running_service.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#endif

namespace tarnwick::testing {

RunningService::~RunningService() {
    stop();
}

// Port 0 lets the service choose its own port, which launch then reads back.
bool RunningService::start(const QStringList& arguments) {
    m_arguments = arguments;
    return launch(0);
}

// Reuses the port found by an earlier launch, and only once the process has stopped.
bool RunningService::restart() {
    return m_port != 0 && m_process.state() == QProcess::NotRunning && launch(m_port);
}

void RunningService::kill() {
    m_process.kill();
    m_process.waitForFinished();
}

bool RunningService::launch(int port) {
    const QString binary = qEnvironmentVariable("TARNWICK_SERVICE_BIN");
    if (binary.isEmpty() || !m_folder.isValid())
        return false;
    m_process.setProgram(binary);
    m_process.setArguments(QStringList{"--port", QString::number(port), "--db", databasePath()} +
                           m_arguments);
#ifdef Q_OS_LINUX
    // If the test dies, the service goes with it instead of holding the test's output open.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start();
    static const QRegularExpression listening(
        QStringLiteral(R"(^listening on http://127\.0\.0\.1:(\d+)\s*$)"));
    QDeadlineTimer deadline(60000);
    // Waits up to 60 s; only the first complete line is examined, and any line other than the
    // listening one leaves m_port at 0.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        if (!m_process.canReadLine()) {
            m_process.waitForReadyRead(100);
            continue;
        }
        const auto match = listening.match(QString::fromUtf8(m_process.readLine()));
        m_port = match.hasMatch() ? match.captured(1).toInt() : 0;
        return isRunning();
    }
    return false;
}

void RunningService::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks the process to stop and kills it if it is still running after 10 s.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

int RunningService::terminate(int waitMs) {
    m_process.terminate();
    // Returns -1 when the process is still running after waitMs or ended abnormally, otherwise its
    // exit code.
    if (!m_process.waitForFinished(waitMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString RunningService::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString RunningService::databasePath() const {
    return m_folder.filePath(QStringLiteral("service.db"));
}

QString RunningService::errorOutput() const {
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace tarnwick::testing
