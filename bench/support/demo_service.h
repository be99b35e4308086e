#pragma once

// The bundled service started by a benchmark with a demo account of a given size.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace tarnwick::bench {

inline const char* const demoEmail = "bench@tarnwick.test";
inline const char* const demoPassword = "bench-password";

// Starts `binary` on a free port of 127.0.0.1 with database `db` and a demo history of
// `messages`, and returns its origin once it listens ("" when it did not come up). A large
// demo takes minutes to generate, hence the long wait.
inline QString startService(QProcess& process, const QString& binary, const QString& db,
                            int messages) {
    process.start(binary,
                  {"--host", "127.0.0.1", "--port", "0", "--db", db, "--demo-email", demoEmail,
                   "--demo-password", demoPassword, "--demo-messages", QString::number(messages)});
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QDeadlineTimer deadline(30 * 60 * 1000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (!process.canReadLine() && !process.waitForReadyRead(500))
            continue;
        auto match = listening.match(QString::fromUtf8(process.readLine()));
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

} // namespace tarnwick::bench
