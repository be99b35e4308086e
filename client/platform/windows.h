#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace tarnwick {

// Additional application windows: each is an instance of this program started with a text
// argument, plus a one-way channel from those windows back to the main window.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // The argument this instance was started with; "" for the main window.
    virtual QString currentArgument() = 0;
    virtual QCoro::Task<> createWindow(QString argument) = 0;
    virtual void hideCurrent() = 0;
};

class WindowChannel {
public:
    using Handler = std::function<void(const QString& method, const QJsonObject& arguments)>;
    virtual ~WindowChannel() = default;
    // Main window side: receive messages sent on the named channel.
    virtual void listen(const QString& name, Handler handler) = 0;
    // Message window side: send one message to the main window's channel.
    virtual QCoro::Task<bool> send(QString name, QString method, QJsonObject arguments) = 0;
};

} // namespace tarnwick
