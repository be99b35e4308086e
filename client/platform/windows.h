#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

// Additional application windows: each is an instance of this program started with a text
// argument.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // The argument this instance was started with; "" for the main window.
    virtual QString currentArgument() = 0;
    // Starts a window with the argument; throws std::runtime_error when it cannot start.
    virtual QCoro::Task<> createWindow(QString argument) = 0;
    virtual void hideCurrent() = 0;
};

// One open connection between a message window and the main window. Each message is a method
// name with a JSON map.
class WindowLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Sends one message; false when the link has closed. Nothing else is reported.
    virtual bool send(const QString& method, const QJsonObject& arguments) = 0;
    virtual bool isOpen() const = 0;

signals:
    void received(const QString& method, const QJsonObject& arguments);
    void closed();
};

// The named channel between the main window and its message windows.
class WindowChannel {
public:
    using Accepted = std::function<void(WindowLink* link)>;
    virtual ~WindowChannel() = default;
    // Main window side: takes the links that message windows open on the named channel. Each
    // link belongs to the channel and is deleted after it closes. False when the channel
    // cannot be set up.
    virtual bool listen(const QString& name, Accepted accepted) = 0;
    // Message window side: opens a link to the main window's channel; nullptr when no main
    // window answers. The link belongs to `owner`.
    virtual QCoro::Task<WindowLink*> open(QString name, QObject* owner) = 0;
};

} // namespace tarnwick
