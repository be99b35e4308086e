#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tarnwick {
class MessageWindowApp;
}

namespace tarnwick::testing {

// Inside a message window started by a test: writes what the window shows to a file, one
// line each time it changes ("status <text>", "state read=<0|1> flagged=<0|1>", "toolbar
// <names>", "hidden"), and presses one toolbar button once the message is shown.
class WindowReport : public QObject {
public:
    WindowReport(MessageWindowApp& window, QString path, QString press);

    void write(const QString& line);

private:
    void look();

    MessageWindowApp& m_window;
    QString m_path;
    QString m_press;
    QString m_lastStatus, m_lastState, m_lastToolbar;
    QTimer m_poll;
};

} // namespace tarnwick::testing
