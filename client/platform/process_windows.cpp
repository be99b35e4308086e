/*
 * Runs message windows as separate processes of the same executable and links windows through
 * local sockets. createWindow starts a child with messageWindowFlag and writes its argument to the
 * child's stdin, which the child reads once through currentArgument. LocalSocketChannel::listen
 * serves a per-user socket name and wraps each incoming connection in a LocalSocketLink. open
 * connects to it as a client. Links exchange compact JSON objects with "method" and "arguments",
 * one per line.
 */
#include "client/platform/process_windows.h"

#include <QCoreApplication>
#include <QCoroLocalSocket>
#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

// A peer that sends this much without ending a line is not one of ours; the link closes.
constexpr qint64 longestLine = 64 << 20;
// How long open waits for the server before giving up and yielding null.
constexpr auto connectTimeout = std::chrono::milliseconds(2000);

const QString methodKey = QStringLiteral("method");
const QString argumentsKey = QStringLiteral("arguments");

} // namespace

// The argument is read once and cached, because stdin is used up by the first read. A process
// started without the flag gets an empty string.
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
    // Parented to the application so it outlives this call; it deletes itself when the process
    // finishes.
    auto* child = new QProcess(QCoreApplication::instance());
    child->setProgram(QCoreApplication::applicationFilePath());
    child->setArguments({QLatin1String(messageWindowFlag)});
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(child, &QProcess::finished, child, &QObject::deleteLater);
    if (!co_await qCoro(child).start()) {
        child->deleteLater();
        throw std::runtime_error("the window's process did not start");
    }
    child->write(argument.toUtf8());
    // Closing stdin ends the child's input, so its readAll in currentArgument returns.
    child->closeWriteChannel();
    m_children.append(child);
}

void ProcessWindowHost::hideCurrent() {
    // Message windows are whole processes: hiding the window ends the instance.
    QCoreApplication::quit();
}

LocalSocketLink::LocalSocketLink(QLocalSocket* socket, QObject* parent)
    : WindowLink(parent), m_socket(socket) {
    // The link takes ownership of the socket by adopting it as a child.
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &LocalSocketLink::readLines);
    connect(socket, &QLocalSocket::disconnected, this, &WindowLink::closed);
    readLines(); // anything that arrived before the link took the socket over
}

bool LocalSocketLink::isOpen() const {
    return m_socket->state() == QLocalSocket::ConnectedState;
}

bool LocalSocketLink::send(const QString& method, const QJsonObject& arguments) {
    // Returns false and writes nothing when the socket is not connected.
    if (!isOpen())
        return false;
    QJsonObject message{{methodKey, method}, {argumentsKey, arguments}};
    // Compact JSON holds no raw newline, so the '\n' marks the end of each message.
    m_socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    m_socket->flush();
    return true;
}

void LocalSocketLink::readLines() {
    while (m_socket->canReadLine()) {
        // A line that is not a JSON object, or has no "method", gives an empty method and is
        // dropped.
        const QJsonObject message = QJsonDocument::fromJson(m_socket->readLine()).object();
        const QString method = message.value(methodKey).toString();
        if (!method.isEmpty())
            emit received(method, message.value(argumentsKey).toObject());
    }
    // Only the unfinished tail is left at this point, so this measures one line that has not ended
    // yet.
    if (m_socket->bytesAvailable() > longestLine)
        m_socket->abort();
}

LocalSocketChannel::~LocalSocketChannel() = default;

// On Unix the name gets the user id and sits in the runtime folder when there is one: "mail" with
// uid 1000 gives "mail-1000". Elsewhere it gets the USERNAME variable.
QString LocalSocketChannel::socketName(const QString& name) {
#ifdef Q_OS_UNIX
    const QString own = name + QLatin1Char('-') + QString::number(getuid());
    // The runtime folder belongs to the user alone, so no one else can take the name first.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? own : QDir(folder).filePath(own);
#else
    return name + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#endif
}

bool LocalSocketChannel::listen(const QString& name, Accepted accepted) {
    // A second listen replaces the earlier server.
    delete m_server;
    m_server = new QLocalServer(QCoreApplication::instance());
    // UserAccessOption limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = socketName(name);
    QLocalServer::removeServer(socket); // left behind by a main window that ended abruptly
    if (!m_server->listen(socket))
        return false;
    QObject::connect(m_server, &QLocalServer::newConnection, m_server,
                     [server = m_server, accepted = std::move(accepted)] {
                         while (QLocalSocket* peer = server->nextPendingConnection()) {
                             // Each link is parented to the server and deletes itself when its
                             // peer disconnects.
                             auto* link = new LocalSocketLink(peer, server);
                             QObject::connect(link, &WindowLink::closed, link,
                                              &QObject::deleteLater);
                             accepted(link);
                         }
                     });
    return true;
}

QCoro::Task<WindowLink*> LocalSocketChannel::open(QString name, QObject* owner) {
    // Tracks whether the owner is destroyed during the wait.
    QPointer<QObject> keeper = owner;
    auto* socket = new QLocalSocket();
    socket->connectToServer(socketName(name));
    // After a timeout or a lost owner, the unowned socket is deleted and no link is made.
    if (!co_await qCoro(socket).waitForConnected(connectTimeout) || !keeper) {
        delete socket;
        co_return nullptr;
    }
    co_return new LocalSocketLink(socket, owner);
}

} // namespace tarnwick
