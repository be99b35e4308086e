#pragma once

#include "client/platform/windows.h"

#include <QList>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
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

// A link over a local socket: one compact JSON object per line, {"method", "arguments"}.
class LocalSocketLink : public WindowLink {
    Q_OBJECT
public:
    // Takes over a connected socket.
    LocalSocketLink(QLocalSocket* socket, QObject* parent);

    bool send(const QString& method, const QJsonObject& arguments) override;
    bool isOpen() const override;

private:
    void readLines();

    QLocalSocket* m_socket;
};

// A named channel over a local socket that only the same user can open: the socket's name
// carries the user, it lies in the user's private runtime folder where there is one, and the
// socket itself admits only its owner.
class LocalSocketChannel : public WindowChannel {
public:
    ~LocalSocketChannel() override;
    bool listen(const QString& name, Accepted accepted) override;
    QCoro::Task<WindowLink*> open(QString name, QObject* owner) override;

    // The socket's name (a path on Unix) for a channel name.
    static QString socketName(const QString& name);

private:
    QLocalServer* m_server = nullptr;
};

} // namespace tarnwick
