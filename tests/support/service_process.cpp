#include "tests/support/service_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

namespace tarnwick::testing {

ServiceProcess::ServiceProcess(const QStringList& users, const QStringList& extra)
    : m_process(new QProcess) {
    QStringList arguments{"--host", "127.0.0.1", "--port", "0", "--db", databasePath(),
                          "--test-controls"};
    for (const QString& user : users)
        arguments << "--user" << user;
    arguments << extra;
    m_process->start(qEnvironmentVariable("TARNWICK_SERVICE_BIN"), arguments);
    if (!m_process->waitForStarted(10000))
        return;
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QDeadlineTimer deadline(60000);
    QByteArray seen;
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(200))
            continue;
        while (m_process->canReadLine()) {
            QString line = QString::fromUtf8(m_process->readLine());
            auto match = listening.match(line);
            if (match.hasMatch()) {
                m_origin = match.captured(1);
                return;
            }
        }
    }
}

ServiceProcess::~ServiceProcess() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    delete m_process;
}

QString ServiceProcess::databasePath() const { return m_folder.filePath(QStringLiteral("service.db")); }

QString ServiceProcess::errorOutput() const { return QString::fromUtf8(m_process->readAllStandardError()); }

} // namespace tarnwick::testing
