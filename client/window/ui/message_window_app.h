#pragma once

#include "client/actions/message_action.h"
#include "client/base/window_arguments.h"
#include "client/theme/palette.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace tarnwick {

class MailStore;
class NoticeBar;
class Reader;
class SystemBrightness;
class WindowLink;

// Opens the compose window over `parent` for a reply, a reply to all or a forward of the
// message.
using ResponseOpener = std::function<void(MailStore& store, QWidget* parent, const Record& message,
                                          MessageAction action)>;

// What the composition root gives a message window.
struct MessageWindowHooks {
    // While unset, the window offers no Reply, Reply all or Forward.
    ResponseOpener openResponse;
};

// A message in a window of its own: one instance of the program with its own store, which
// reads the session and the mail cache of the main window's profile but never writes the
// cache. It shows the message in the reader, acts on it, and keeps the main window's list and
// its own in step over the window channel.
class MessageWindowApp : public QObject {
    Q_OBJECT
public:
    static constexpr int closeDelayMs = 700;

    explicit MessageWindowApp(MessageWindowArguments arguments, MessageWindowHooks hooks = {},
                              QObject* parent = nullptr);
    ~MessageWindowApp() override;

    void show();
    // Carries out a reader action on the message.
    void respond(MessageAction action);

    QWidget* window() const { return m_window; }
    MailStore& store() const { return *m_store; }
    NoticeBar* notices() const { return m_notices; }
    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    QString closingText() const { return m_closingText; }
    // The centred text shown in place of the message: the closing text or the error.
    QString statusText() const;

signals:
    // The window has closed after an action or after its message left.
    void hidden();

private:
    QCoro::Task<> start();
    void follow();
    void tellMain(const QString& method, QJsonObject arguments);
    QCoro::Task<> openLink();
    void hearMain(const QString& method, const QJsonObject& arguments);
    QCoro::Task<> act(MessageAction action, QString done);
    void close(const QString& text);
    std::optional<Record> current() const;
    void buildWindow();
    void buildReader();
    void redraw();
    void rebuildForBrightness(Brightness brightness);

    MessageWindowArguments m_arguments;
    MessageWindowHooks m_hooks;
    const qint64 m_id;
    MailStore* m_store;
    SystemBrightness* m_brightness;
    bool m_ready = false;
    QString m_error;
    QString m_closingText;
    struct Told {
        bool isRead = false;
        bool flagged = false;
        bool removed = false;
    } m_lastTold;

    // The link to the main window, and what waits for it while it opens.
    QPointer<WindowLink> m_link;
    bool m_opening = false;
    QList<std::pair<QString, QJsonObject>> m_outbox;

    QPointer<QWidget> m_window;
    QStackedLayout* m_pages = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_spinner = nullptr;
    QPointer<Reader> m_reader;
    NoticeBar* m_notices = nullptr;
};

// Runs this instance as a message window; returns the exit code.
int runMessageWindow(const MessageWindowArguments& arguments, MessageWindowHooks hooks = {});

} // namespace tarnwick
