/*
 * Polls the message window every 25 ms and appends a line to the report file whenever its status
 * text, the read and flagged state of its selected message, or the sorted names of its visible
 * toolbar buttons change. It also writes "hidden" when the window hides. Once a visible button's
 * accessible name matches the press name, it clicks that button.
 */
#include "tests/window/window_report.h"

#include "client/store/mail_store.h"
#include "client/views/visible_list.h"
#include "client/widgets/tool_button.h"
#include "client/window/ui/message_window_app.h"

#include <QFile>

namespace tarnwick::testing {

WindowReport::WindowReport(MessageWindowApp& window, QString path, QString press)
    : m_window(window), m_path(std::move(path)), m_press(std::move(press)) {
    connect(&window, &MessageWindowApp::hidden, this, [this] { write(QStringLiteral("hidden")); });
    // The window's state changes on store notifications, link messages and timers alike, so
    // it is looked at often rather than on one signal.
    connect(&m_poll, &QTimer::timeout, this, &WindowReport::look);
    m_poll.start(25);
}

void WindowReport::write(const QString& line) {
    QFile file(m_path);
    // The file is reopened in append mode for each line, so earlier lines stay and the test can
    // read it while it grows. A line whose open fails is dropped.
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}

void WindowReport::look() {
    if (const QString status = QStringLiteral("status ") + m_window.statusText();
        status != m_lastStatus)
        write(m_lastStatus = status);
    std::optional<Record> message = selected(m_window.store());
    // State and toolbar lines wait until the window is ready and has a selected message, but
    // status is reported before that.
    if (!m_window.ready() || !message)
        return;
    const QString state = QStringLiteral("state read=%1 flagged=%2")
                              .arg(int(message->isTrue("is_read")))
                              .arg(int(message->isTrue("flagged")));
    if (state != m_lastState)
        write(m_lastState = state);
    QStringList names;
    ToolButton* wanted = nullptr;
    for (ToolButton* button : m_window.window()->findChildren<ToolButton*>()) {
        if (!button->isVisibleTo(m_window.window()))
            continue;
        names << button->accessibleName();
        if (button->accessibleName() == m_press)
            wanted = button;
    }
    // Sorting makes the line depend only on which names are visible, not on the order of the
    // children.
    names.sort();
    if (const QString toolbar = QStringLiteral("toolbar ") + names.join(u',');
        toolbar != m_lastToolbar)
        write(m_lastToolbar = toolbar);
    if (wanted) {
        // The press name is cleared before the click, so later polls never press again.
        m_press.clear();
        wanted->click();
    }
}

} // namespace tarnwick::testing
