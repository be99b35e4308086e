#pragma once

#include "client/platform/windows.h"

#include <QList>
#include <QPointer>

class QLocalServer;
class QProcess;

namespace tarnwick {

// Extra windows are instances of this program started with "--message-window". Their
// argument travels through the child's standard input, never the command line: other local
// users can read a command line, and a message with its body can exceed its length limit.
class ProcessWindowHost : public WindowHost {
public:
    static constexpr const char* messageWindowFlag = "--message-window";

    QString currentArgument() override;
    QCoro::Task<> createWindow(QString argument) override;
    void hideCurrent() override;

private:
    QList<QPointer<QProcess>> m_children;
    std::optional<QString> m_argument;
};

// A named channel over a local socket that only the same user can open.
class LocalSocketChannel : public WindowChannel {
public:
    ~LocalSocketChannel() override;
    void listen(const QString& name, Handler handler) override;
    QCoro::Task<bool> send(QString name, QString method, QJsonObject arguments) override;

    // The socket name for a channel name: private to the user who runs the program.
    static QString socketName(const QString& name);

private:
    QLocalServer* m_server = nullptr;
};

} // namespace tarnwick
