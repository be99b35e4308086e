#pragma once

// The bundled service started by a benchmark with a demo account of a given size.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace tarnwick::bench {

inline const char* const demoEmail = "bench@tarnwick.test";
inline const char* const demoPassword = "bench-password";

// Starts `binary` on `port` of 127.0.0.1 (a free one when 0) with database `db` and a demo history
// of `messages`, and returns its origin once it listens ("" when it did not come up). A large demo
// takes minutes to generate, hence the long wait. `extra` adds flags such as
// "--test-controls".
inline QString startService(QProcess& process, const QString& binary, const QString& db,
                            int messages, const QStringList& extra = {}, int port = 0) {
    process.start(binary, QStringList{"--host", "127.0.0.1", "--port", QString::number(port),
                                      "--db", db, "--demo-email", demoEmail, "--demo-password",
                                      demoPassword, "--demo-messages", QString::number(messages)} +
                              extra);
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
