#include "client/platform/process_windows.h"

#include <QCoreApplication>
#include <QCoroLocalSocket>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarnwick {

QString ProcessWindowHost::currentArgument() {
    if (m_argument)
        return *m_argument;
    m_argument = QString();
    if (QCoreApplication::arguments().contains(QLatin1String(messageWindowFlag))) {
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly))
            m_argument = QString::fromUtf8(input.readAll());
    }
    return *m_argument;
}

QCoro::Task<> ProcessWindowHost::createWindow(QString argument) {
    auto* child = new QProcess(QCoreApplication::instance());
    child->setProgram(QCoreApplication::applicationFilePath());
    child->setArguments({QLatin1String(messageWindowFlag)});
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
    child->start();
    if (child->waitForStarted(5000)) {
        child->write(argument.toUtf8());
        child->closeWriteChannel();
    }
    m_children.append(child);
    co_return;
}

void ProcessWindowHost::hideCurrent() {
    // Message windows are whole processes: hiding the window ends the instance.
    QCoreApplication::quit();
}

LocalSocketChannel::~LocalSocketChannel() = default;

QString LocalSocketChannel::socketName(const QString& name) {
#ifdef Q_OS_UNIX
    return name + QLatin1Char('-') + QString::number(getuid());
#else
    return name + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#endif
}

void LocalSocketChannel::listen(const QString& name, Handler handler) {
    delete m_server;
    m_server = new QLocalServer(QCoreApplication::instance());
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QString socket = socketName(name);
    QLocalServer::removeServer(socket);
    m_server->listen(socket);
    QObject::connect(
        m_server, &QLocalServer::newConnection, m_server, [server = m_server, handler] {
            while (QLocalSocket* peer = server->nextPendingConnection()) {
                QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, handler] {
                    while (peer->canReadLine()) {
                        QJsonObject message = QJsonDocument::fromJson(peer->readLine()).object();
                        handler(message.value(QLatin1String("method")).toString(),
                                message.value(QLatin1String("arguments")).toObject());
                    }
                });
            }
        });
}

QCoro::Task<bool> LocalSocketChannel::send(QString name, QString method, QJsonObject arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketName(name));
    if (!co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(2000)))
        co_return false;
    QJsonObject message{{QStringLiteral("method"), method},
                        {QStringLiteral("arguments"), arguments}};
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    bool written =
        (co_await qCoro(socket).waitForBytesWritten(std::chrono::milliseconds(2000))).has_value();
    socket.disconnectFromServer();
    co_return written || socket.bytesToWrite() == 0;
}

} // namespace tarnwick
